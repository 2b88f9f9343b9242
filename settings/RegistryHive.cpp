/*
 * Parses registry text into a preamble and an ordered list of sections, and writes it back with as
 * little change as possible. An entry keeps its source lines in raw beside the decoded value;
 * setValue() marks the entry for rewriting, and serialize() then chooses between raw and
 * formatValue(). Lookups run from the end of the text to its start, so that reading and setting
 * agree on which duplicate counts. The helpers first in line work on byte views and report bad
 * syntax as an empty optional, which parse() turns into a Malformed value.
 */
#include "settings/RegistryHive.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace {

const QByteArray kHeader = QByteArrayLiteral("REGEDIT4");

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Gives 0 to 15, or -1 for a character that is no hex digit.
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

// Also drops a carriage return, so lines that end in CR LF parse like those that end in LF.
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
    // Looks back for the byte that starts the last sequence. With e2 82 at the end, back is 2 when
    // e2 is found; it announces 3 bytes, so both are dropped. With e2 82 ac, back is 3 and the
    // text stays whole.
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
            // The cut fell between a backslash and the character it escapes; half an escape stands
            // for nothing and is dropped.
            if (cut && i + 1 == v.size())
                break;
            if (i + 1 >= v.size() || (v[i + 1] != '\\' && v[i + 1] != '"'))
                return std::nullopt;
            // Steps onto the escaped character, which is then added as plain text, so \" does not
            // close the string.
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
    // Tells an empty list, which is valid, from an empty item between commas, which the loop
    // rejects. A trailing comma as in "01," therefore fails too.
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

// Takes one to eight digits, so the result fits 32 bits without overflow: "0000000c" gives 12.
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
std::optional<RegistryHive::Value> readData(QByteArrayView v, bool cut)
{
    RegistryHive::Value value;
    // Blanks before a cut may belong to the string, so they stay.
    if (!cut)
        v = trimmedRight(v);
    if (!v.isEmpty() && v.front() == '"') {
        QByteArrayView rest;
        const auto text = readQuoted(v, &rest, cut);
        // Nothing but blanks may follow the closing quote.
        if (!text || !trimmed(rest).isEmpty())
            return std::nullopt;
        value.type = RegistryHive::RegSz;
        value.data = *text + '\0';
        return value;
    }
    if (cut)
        return std::nullopt;
    if (startsWithNoCase(v, "dword:")) {
        const auto n = readHexNumber(v.sliced(6));
        if (!n)
            return std::nullopt;
        value.type = RegistryHive::RegDword;
        // Stored with the lowest byte first: dword:0000000c becomes 0c 00 00 00. formatValue()
        // reads the bytes back in the same order.
        for (int i = 0; i < 4; ++i)
            value.data += char((*n >> (8 * i)) & 0xff);
        return value;
    }
    if (!startsWithNoCase(v, "hex"))
        return std::nullopt;
    v = v.sliced(3);
    // Plain "hex:" means binary; a type in parentheses, itself in hex, replaces it.
    value.type = RegistryHive::RegBinary;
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
        // The unnamed value has the empty name, which formatValue() turns back into @.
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

// The reverse of what readQuoted() undoes: a\b is written as a\\b.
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
    // A zero byte inside the text fails this test as well, being below 0x20. Such data would not
    // survive as a quoted line and is written as hex(1): instead.
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return false;
    }
    // Stateless makes a sequence cut short at the end count as an error. The decoding runs when
    // the result is turned into a QString, so hasError() has its answer after that line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(text);
    return !decoder.hasError();
}

// Serves for key paths and value names alike.
bool sameKey(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}

RegistryHive::Value RegistryHive::stringValue(const QString &text)
{
    return {RegSz, text.toUtf8() + '\0'};
}

void RegistryHive::addVerbatim(QList<Entry> &entries, const QByteArray &line)
{
    // Runs of lines that hold no value are kept as one entry.
    if (!entries.isEmpty() && !entries.back().isValue) {
        // The break goes between the lines; serialize() adds the one after the last.
        entries.back().raw += '\n';
        entries.back().raw += line;
        return;
    }
    Entry e;
    e.raw = line;
    entries.append(std::move(e));
}

void RegistryHive::parse(const QByteArray &text, const QList<qsizetype> &cutLines)
{
    m_hadHeader = false;
    m_preamble.clear();
    m_sections.clear();

    // Views into text, without their line breaks. A break at the very end opens no further line:
    // "a\nb\n" gives two.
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
        // A byte order mark is skipped for the comparison with the header. A first line that is no
        // header stays in the loop below and is kept as it stands.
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
        // The length test keeps a lone "[" from passing as a header. The path is what stands
        // between the outer brackets, so it may hold brackets itself.
        if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') {
            Section s;
            s.header = line.toByteArray();
            s.path = QString::fromUtf8(bare.sliced(1, bare.size() - 2));
            m_sections.append(std::move(s));
            continue;
        }
        // Fetched anew for each line, since appending a section can move the others in memory.
        QList<Entry> &entries = m_sections.isEmpty() ? m_preamble : m_sections.back().entries;
        QByteArrayView rest;
        // Before the first section a value has no key to belong to, so its line is kept verbatim.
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
        // Looked up before any joining moves i on. The search relies on cutLines being in
        // ascending order, counted from the first line of the text, header included.
        const bool cut = std::binary_search(cutLines.cbegin(), cutLines.cend(), i);
        if (!rest.isEmpty() && rest.front() == '=') {
            QByteArray data = trimmedLeft(rest.sliced(1)).toByteArray();
            if (!cut && startsWithNoCase(data, "hex")) {
                // Joins continued lines: "hex:01,\" and "  02" become "hex:01,02" in data, while
                // raw keeps both lines as read. Moving i on inside the loop keeps a joined line
                // from being parsed again as an entry.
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
        // A name without "=" ends up here too. The entry is not marked for rewriting, so
        // serialize() gives its line back unchanged.
        e.value = value ? *value : Value{Malformed, e.raw};
        entries.append(std::move(e));
    }
}

QByteArray RegistryHive::formatValue(const QString &name, const Value &value)
{
    QByteArray out = name.isEmpty() ? QByteArray("@") : '"' + escaped(name.toUtf8()) + '"';
    out += '=';
    if (value.type == RegSz && isQuotable(value.data))
        return out + '"' + escaped(value.data.chopped(1)) + '"';
    // A number that is not exactly four bytes long cannot be written as dword: and falls through
    // to hex(4):.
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
        // No comma after the last byte, as readHexList() would take it for an empty item.
        if (i + 1 < value.data.size())
            piece += ',';
        // Breaks only after a comma, so the first byte stays on the line of the name, however long
        // that is. A continuation line holds 2 blanks and 25 bytes of 3 characters, 77 in all, and
        // the backslash makes 78.
        if (out.size() + piece.size() > 77 && out.endsWith(',')) {
            result += out + "\\\n";
            out = "  ";
        }
        out += piece;
    }
    return result + out;
}

QByteArray RegistryHive::serialize() const
{
    QByteArray out = kHeader + '\n';
    // Text that came without a header gets a blank line between the new header and what follows.
    if (!m_hadHeader)
        out += '\n';
    for (const Entry &e : m_preamble)
        out += e.raw + '\n';
    for (const Section &s : m_sections) {
        // Sets a new section apart with one blank line. In an empty hive the header already ends
        // with one, so none is added.
        if (s.created && !out.endsWith("\n\n"))
            out += '\n';
        out += s.header + '\n';
        for (const Entry &e : s.entries)
            out += (e.isValue && e.rewrite ? formatValue(e.name, e.value) : e.raw) + '\n';
    }
    return out;
}

bool RegistryHive::keyExists(const QString &key) const
{
    // The backslash keeps "A\Bc" from counting as a subkey of "A\B".
    const QString below = key + QLatin1Char('\\');
    for (const Section &s : m_sections) {
        if (sameKey(s.path, key) || s.path.startsWith(below, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void RegistryHive::createKey(const QString &key)
{
    // A subkey's section is enough to make this do nothing, so the key need not have a section of
    // its own afterwards.
    if (keyExists(key))
        return;
    Section s;
    s.header = '[' + key.toUtf8() + ']';
    s.path = key;
    s.created = true;
    m_sections.append(std::move(s));
}

std::optional<RegistryHive::Value> RegistryHive::value(const QString &key,
                                                         const QString &name) const
{
    // As on import, a later line of the same name wins.
    for (auto s = m_sections.crbegin(); s != m_sections.crend(); ++s) {
        // A key may have several sections; when the later one lacks the name, the search goes on
        // in the earlier ones.
        if (!sameKey(s->path, key))
            continue;
        for (auto e = s->entries.crbegin(); e != s->entries.crend(); ++e) {
            if (e->isValue && sameKey(e->name, name))
                return e->value;
        }
    }
    return std::nullopt;
}

void RegistryHive::setValue(const QString &key, const QString &name, const Value &value)
{
    Section *last = nullptr;
    for (auto s = m_sections.rbegin(); s != m_sections.rend(); ++s) {
        if (!sameKey(s->path, key))
            continue;
        // The search runs backwards, so the first match is the key's last section, where a new
        // value will go.
        if (!last)
            last = &*s;
        for (auto e = s->entries.rbegin(); e != s->entries.rend(); ++e) {
            if (e->isValue && sameKey(e->name, name)) {
                // Changes the very entry that value() finds. Earlier duplicates stay as they are
                // and remain hidden behind it.
                e->value = value;
                e->rewrite = true;
                return;
            }
        }
    }
    // Reached as well for a key that exists only through its subkeys.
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
    // With two values and then a blank line, at becomes 2 and the new value goes before the blank.
    // Without any value it stays 0, right below the section's header.
    for (qsizetype k = 0; k < last->entries.size(); ++k) {
        if (last->entries[k].isValue)
            at = k + 1;
    }
    Entry e;
    e.isValue = true;
    e.name = name;
    e.value = value;
    // The entry has no raw text, so without this mark serialize() would write an empty line.
    e.rewrite = true;
    last->entries.insert(at, std::move(e));
}
