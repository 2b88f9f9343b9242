#include "app/RegistryStore.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const QByteArray kHeader = QByteArrayLiteral("REGEDIT4");

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArrayView trimmedLeft(QByteArrayView v)
{
    while (!v.isEmpty() && isBlank(v.front()))
        v = v.sliced(1);
    return v;
}

QByteArrayView trimmedRight(QByteArrayView v)
{
    while (!v.isEmpty() && (isBlank(v.back()) || v.back() == '\r'))
        v.chop(1);
    return v;
}

QByteArrayView trimmed(QByteArrayView v)
{
    return trimmedRight(trimmedLeft(v));
}

bool startsWithNoCase(QByteArrayView v, QByteArrayView prefix)
{
    return v.size() >= prefix.size()
        && v.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// Drops a UTF-8 sequence that the end of text cuts short.
void chopCutSequence(QByteArray &text)
{
    for (qsizetype back = 1; back <= 4 && back <= text.size(); ++back) {
        const auto c = static_cast<unsigned char>(text[text.size() - back]);
        if ((c & 0xc0) == 0x80)
            continue;   // a continuation byte: look further back
        const int length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        if (length > back)
            text.chop(back);
        return;
    }
}

// A quoted text at the start of v, with \\ and \" as its only escapes. On
// success *rest is what follows the closing quote. With cut, v was cut off
// inside the text: the text before the cut is the text.
std::optional<QByteArray> readQuoted(QByteArrayView v, QByteArrayView *rest, bool cut = false)
{
    if (v.isEmpty() || v.front() != '"')
        return std::nullopt;
    QByteArray text;
    for (qsizetype i = 1; i < v.size(); ++i) {
        const char c = v[i];
        if (c == '"') {
            *rest = v.sliced(i + 1);
            return text;
        }
        if (c == '\\') {
            if (cut && i + 1 == v.size())
                break;
            if (i + 1 >= v.size() || (v[i + 1] != '\\' && v[i + 1] != '"'))
                return std::nullopt;
            ++i;
        }
        text += v[i];
    }
    if (!cut)
        return std::nullopt;
    chopCutSequence(text);
    *rest = QByteArrayView();
    return text;
}

// "01,ab, 7" -> bytes; an empty list is no bytes.
std::optional<QByteArray> readHexList(QByteArrayView v)
{
    QByteArray bytes;
    if (trimmed(v).isEmpty())
        return bytes;
    while (true) {
        const qsizetype comma = v.indexOf(',');
        const QByteArrayView token = trimmed(comma < 0 ? v : v.first(comma));
        if (token.isEmpty() || token.size() > 2)
            return std::nullopt;
        int byte = 0;
        for (char c : token) {
            const int d = hexDigit(c);
            if (d < 0)
                return std::nullopt;
            byte = byte * 16 + d;
        }
        bytes += char(byte);
        if (comma < 0)
            return bytes;
        v = v.sliced(comma + 1);
    }
}

std::optional<std::uint32_t> readHexNumber(QByteArrayView v)
{
    if (v.isEmpty() || v.size() > 8)
        return std::nullopt;
    std::uint32_t n = 0;
    for (char c : v) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        n = n * 16 + std::uint32_t(d);
    }
    return n;
}

// The data of a value line after "=": a quoted string, dword:, hex: or hex(N):.
// A line that was cut is only read as a string.
std::optional<RegistryStore::Value> readData(QByteArrayView v, bool cut)
{
    RegistryStore::Value value;
    if (!cut)
        v = trimmedRight(v);
    if (!v.isEmpty() && v.front() == '"') {
        QByteArrayView rest;
        const auto text = readQuoted(v, &rest, cut);
        if (!text || !trimmed(rest).isEmpty())
            return std::nullopt;
        value.type = RegistryStore::RegSz;
        value.data = *text + '\0';
        return value;
    }
    if (cut)
        return std::nullopt;
    if (startsWithNoCase(v, "dword:")) {
        const auto n = readHexNumber(v.sliced(6));
        if (!n)
            return std::nullopt;
        value.type = RegistryStore::RegDword;
        for (int i = 0; i < 4; ++i)
            value.data += char((*n >> (8 * i)) & 0xff);
        return value;
    }
    if (!startsWithNoCase(v, "hex"))
        return std::nullopt;
    v = v.sliced(3);
    value.type = RegistryStore::RegBinary;
    if (!v.isEmpty() && v.front() == '(') {
        const qsizetype close = v.indexOf(')');
        if (close < 0)
            return std::nullopt;
        const auto type = readHexNumber(v.sliced(1, close - 1));
        if (!type)
            return std::nullopt;
        value.type = *type;
        v = v.sliced(close + 1);
    }
    if (v.isEmpty() || v.front() != ':')
        return std::nullopt;
    const auto bytes = readHexList(v.sliced(1));
    if (!bytes)
        return std::nullopt;
    value.data = *bytes;
    return value;
}

// The name at the start of a value line ("Name" or @, then "="); what follows
// is left in *rest. No name: the line is not a value line.
std::optional<QString> readName(QByteArrayView line, QByteArrayView *rest)
{
    const QByteArrayView v = trimmedLeft(line);
    if (!v.isEmpty() && v.front() == '@') {
        *rest = v.sliced(1);
        return QString();
    }
    const auto name = readQuoted(v, rest);
    if (!name)
        return std::nullopt;
    return QString::fromUtf8(*name);
}

// Whether a line may be joined to a hex line that ends in a backslash: never
// a blank line or one that starts a section or another value, so that a
// cut-off line cannot swallow them.
bool isContinuation(QByteArrayView line)
{
    const QByteArrayView v = trimmed(line);
    return !v.isEmpty() && v.front() != '[' && v.front() != '"' && v.front() != '@';
}

QByteArray escaped(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

// Whether REG_SZ data can be written as "text": one zero byte at its end and
// none before, a single line of valid UTF-8 without control characters.
bool isQuotable(const QByteArray &data)
{
    if (data.isEmpty() || data.back() != '\0')
        return false;
    const QByteArray text = data.chopped(1);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(text);
    return !decoder.hasError();
}

bool sameKey(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

}

RegistryStore::RegistryStore(QString filePath)
    : m_path(std::move(filePath))
{
}

QString RegistryStore::homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && !QDir::isRelativePath(home))
        return home;
    // No usable HOME (a service, a stripped environment): the account's own.
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_dir && found->pw_dir[0] == '/')
        return QFile::decodeName(found->pw_dir);
    return QString();
}

QString RegistryStore::defaultPath()
{
    // A relative XDG_CONFIG_HOME is to be ignored, like an unset one.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        const QString home = homeFolder();
        if (home.isEmpty())
            return QString();   // nowhere to keep settings: nothing is written
        base = home + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/Ostrakane/Quorvel.reg");
}

RegistryStore::Value RegistryStore::stringValue(const QString &text)
{
    return {RegSz, text.toUtf8() + '\0'};
}

RegistryStore::LoadResult RegistryStore::load()
{
    parse(QByteArray());
    m_unreadable = false;
    const QByteArray path = QFile::encodeName(m_path);
    // Non-blocking, so that a FIFO in the file's place cannot hang the start.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return LoadResult::Missing;
        // A shortage of the moment (descriptors, memory) says nothing of the file.
        m_unreadable = errno != EMFILE && errno != ENFILE && errno != ENOMEM && errno != EINTR;
        return LoadResult::Unreadable;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        m_unreadable = true;
        return LoadResult::Unreadable;
    }
    // Line by line, each kept up to MaxLineLength bytes, so that one huge
    // value neither fills the memory nor hides the lines after it.
    QByteArray kept;
    QList<qsizetype> cutLines;
    qsizetype line = 0;
    qsizetype lineStart = 0;
    bool cutting = false;    // the rest of the current line is skipped
    bool partial = false;
    qint64 scanned = 0;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            m_unreadable = errno != ENOMEM;
            return LoadResult::Unreadable;
        }
        if (n == 0)
            break;
        for (const char *p = buffer, *end = buffer + n; p < end;) {
            const char *newline = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            const char *stop = newline ? newline : end;
            if (!cutting) {
                const qsizetype room = MaxLineLength - (kept.size() - lineStart);
                const qsizetype take = std::min<qsizetype>(stop - p, room);
                kept.append(p, take);
                if (take < stop - p) {
                    cutting = true;
                    cutLines.append(line);
                }
            }
            if (newline) {
                kept += '\n';
                lineStart = kept.size();
                cutting = false;
                ++line;
            }
            p = stop + (newline ? 1 : 0);
        }
        scanned += n;
        if (kept.size() > MaxKeptSize || scanned >= MaxScanSize) {
            // The file goes on: the lines read whole are kept, the last
            // one, which may be cut anywhere, is not.
            char probe;
            if (::read(fd, &probe, 1) != 0 || lineStart != kept.size()) {
                partial = true;
                kept.truncate(lineStart);
                if (!cutLines.isEmpty() && cutLines.back() == line)
                    cutLines.removeLast();
            }
            break;
        }
    }
    ::close(fd);
    parseLines(kept, cutLines);
    m_partial = partial || !cutLines.isEmpty();
    return m_partial ? LoadResult::Partial : LoadResult::Loaded;
}

void RegistryStore::addVerbatim(QList<Entry> &entries, const QByteArray &line)
{
    // Runs of lines that hold no value are kept as one entry.
    if (!entries.isEmpty() && !entries.back().isValue) {
        entries.back().raw += '\n';
        entries.back().raw += line;
        return;
    }
    Entry e;
    e.raw = line;
    entries.append(std::move(e));
}

void RegistryStore::parse(const QByteArray &text)
{
    parseLines(text, {});
}

void RegistryStore::parseLines(const QByteArray &text, const QList<qsizetype> &cutLines)
{
    m_partial = false;
    m_hadHeader = false;
    m_preamble.clear();
    m_sections.clear();

    QList<QByteArrayView> lines;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        lines.append(QByteArrayView(text).sliced(start, end - start));
        start = end + 1;
    }

    qsizetype i = 0;
    if (!lines.isEmpty()) {
        QByteArrayView first = lines.front();
        if (first.startsWith("\xef\xbb\xbf"))
            first = first.sliced(3);
        if (trimmed(first) == QByteArrayView(kHeader)) {
            m_hadHeader = true;
            i = 1;
        }
    }

    for (; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        const QByteArrayView bare = trimmed(line);
        if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') {
            Section s;
            s.header = line.toByteArray();
            s.path = QString::fromUtf8(bare.sliced(1, bare.size() - 2));
            m_sections.append(std::move(s));
            continue;
        }
        QList<Entry> &entries = m_sections.isEmpty() ? m_preamble : m_sections.back().entries;
        QByteArrayView rest;
        const auto name = m_sections.isEmpty() ? std::nullopt : readName(line, &rest);
        if (!name) {
            addVerbatim(entries, line.toByteArray());
            continue;
        }
        Entry e;
        e.isValue = true;
        e.name = *name;
        e.raw = line.toByteArray();
        rest = trimmedLeft(rest);
        std::optional<Value> value;
        const bool cut = std::binary_search(cutLines.cbegin(), cutLines.cend(), i);
        if (!rest.isEmpty() && rest.front() == '=') {
            QByteArray data = trimmedLeft(rest.sliced(1)).toByteArray();
            if (!cut && startsWithNoCase(data, "hex")) {
                while (trimmedRight(data).endsWith('\\') && i + 1 < lines.size()
                       && isContinuation(lines[i + 1])) {
                    data = trimmedRight(data).chopped(1).toByteArray();
                    data += trimmedLeft(lines[++i]).toByteArray();
                    e.raw += '\n';
                    e.raw += lines[i].toByteArray();
                }
            }
            value = readData(data, cut);
        }
        e.value = value ? *value : Value{Malformed, e.raw};
        entries.append(std::move(e));
    }
}

QByteArray RegistryStore::formatValue(const QString &name, const Value &value)
{
    QByteArray out = name.isEmpty() ? QByteArray("@") : '"' + escaped(name.toUtf8()) + '"';
    out += '=';
    if (value.type == RegSz && isQuotable(value.data))
        return out + '"' + escaped(value.data.chopped(1)) + '"';
    if (value.type == RegDword && value.data.size() == 4) {
        std::uint32_t n = 0;
        for (int i = 3; i >= 0; --i)
            n = (n << 8) | static_cast<unsigned char>(value.data[i]);
        return out + "dword:" + QByteArray::number(n, 16).rightJustified(8, '0');
    }
    out += value.type == RegBinary ? QByteArray("hex:")
                                   : "hex(" + QByteArray::number(value.type, 16) + "):";
    // Lines of at most 80 characters, continued after a backslash.
    QByteArray result;
    for (qsizetype i = 0; i < value.data.size(); ++i) {
        QByteArray piece = QByteArray::number(static_cast<unsigned char>(value.data[i]), 16)
                               .rightJustified(2, '0');
        if (i + 1 < value.data.size())
            piece += ',';
        if (out.size() + piece.size() > 77 && out.endsWith(',')) {
            result += out + "\\\n";
            out = "  ";
        }
        out += piece;
    }
    return result + out;
}

QByteArray RegistryStore::serialize() const
{
    QByteArray out = kHeader + '\n';
    if (!m_hadHeader)
        out += '\n';
    for (const Entry &e : m_preamble)
        out += e.raw + '\n';
    for (const Section &s : m_sections) {
        if (s.created && !out.endsWith("\n\n"))
            out += '\n';
        out += s.header + '\n';
        for (const Entry &e : s.entries)
            out += (e.isValue && e.rewrite ? formatValue(e.name, e.value) : e.raw) + '\n';
    }
    return out;
}

bool RegistryStore::keyExists(const QString &key) const
{
    const QString below = key + QLatin1Char('\\');
    for (const Section &s : m_sections) {
        if (sameKey(s.path, key) || s.path.startsWith(below, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void RegistryStore::createKey(const QString &key)
{
    if (keyExists(key))
        return;
    Section s;
    s.header = '[' + key.toUtf8() + ']';
    s.path = key;
    s.created = true;
    m_sections.append(std::move(s));
}

std::optional<RegistryStore::Value> RegistryStore::value(const QString &key,
                                                         const QString &name) const
{
    // As on import, a later line of the same name wins.
    for (auto s = m_sections.crbegin(); s != m_sections.crend(); ++s) {
        if (!sameKey(s->path, key))
            continue;
        for (auto e = s->entries.crbegin(); e != s->entries.crend(); ++e) {
            if (e->isValue && sameKey(e->name, name))
                return e->value;
        }
    }
    return std::nullopt;
}

void RegistryStore::setValue(const QString &key, const QString &name, const Value &value)
{
    Section *last = nullptr;
    for (auto s = m_sections.rbegin(); s != m_sections.rend(); ++s) {
        if (!sameKey(s->path, key))
            continue;
        if (!last)
            last = &*s;
        for (auto e = s->entries.rbegin(); e != s->entries.rend(); ++e) {
            if (e->isValue && sameKey(e->name, name)) {
                e->value = value;
                e->rewrite = true;
                return;
            }
        }
    }
    if (!last) {
        Section s;
        s.header = '[' + key.toUtf8() + ']';
        s.path = key;
        s.created = true;
        m_sections.append(std::move(s));
        last = &m_sections.back();
    }
    // After the section's last value, before the blank lines that end it.
    qsizetype at = 0;
    for (qsizetype k = 0; k < last->entries.size(); ++k) {
        if (last->entries[k].isValue)
            at = k + 1;
    }
    Entry e;
    e.isValue = true;
    e.name = name;
    e.value = value;
    e.rewrite = true;
    last->entries.insert(at, std::move(e));
}

namespace {

// Where a symbolic link at path leads, followed to its end even when that
// does not exist yet; path itself when it is no link.
QString linkTarget(const QString &path)
{
    QString target = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            return target;
        const QString next = info.symLinkTarget();
        if (next.isEmpty())
            return target;
        target = next;
    }
    return path;   // a loop: the rename replaces the link, as nothing else can
}

}

QString RegistryStore::asidePath() const
{
    const QString base = m_path + QStringLiteral(".unread");
    QString candidate = base;
    struct stat st;
    for (int n = 2; ::lstat(QFile::encodeName(candidate).constData(), &st) == 0 && n < 1000; ++n)
        candidate = base + QLatin1Char('.') + QString::number(n);
    return candidate;
}

bool RegistryStore::moveAside() const
{
    if (m_path.isEmpty() || !m_unreadable)
        return false;
    const QByteArray from = QFile::encodeName(m_path);
    struct stat st;
    if (::lstat(from.constData(), &st) != 0)
        return false;
    // Never over another file, even one that appears meanwhile.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QByteArray to = QFile::encodeName(asidePath());
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool RegistryStore::save() const
{
    if (m_path.isEmpty())
        return false;
    const QString target = linkTarget(m_path);
    const QFileInfo targetInfo(target);
    const QString dir = targetInfo.absolutePath();
    const QByteArray targetName = QFile::encodeName(targetInfo.absoluteFilePath());
    struct stat st;
    const bool exists = ::stat(targetName.constData(), &st) == 0;
    if (exists && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
        return false;   // its owner made it read-only
    if (!QDir().mkpath(dir))
        return false;
    // What a partial load did not read is kept in the file as it was.
    if (m_partial && exists && S_ISREG(st.st_mode)
        && ::link(targetName.constData(), QFile::encodeName(asidePath()).constData()) != 0)
        return false;

    const QByteArray bytes = serialize();
    QByteArray temp = QFile::encodeName(dir + QStringLiteral("/.") + targetInfo.fileName()
                                        + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    if (exists && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), targetName.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    // The rename reaches the disk with its directory.
    const int dirFd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}
