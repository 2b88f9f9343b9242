#include "settings/SettingsFile.h"

#include "settings/RegistryHive.h"
#include "text/WriteWhole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

SettingsFile::SettingsFile(QString path)
    : m_path(std::move(path))
{
}

SettingsFile::LoadResult SettingsFile::load(RegistryHive &hive)
{
    hive.parse(QByteArray());
    m_partial = false;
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
    hive.parse(kept, cutLines);
    m_partial = partial || !cutLines.isEmpty();
    return m_partial ? LoadResult::Partial : LoadResult::Loaded;
}

QString SettingsFile::asidePath() const
{
    const QString base = m_path + QStringLiteral(".unread");
    QString candidate = base;
    struct stat st;
    for (int n = 2; ::lstat(QFile::encodeName(candidate).constData(), &st) == 0 && n < 1000; ++n)
        candidate = base + QLatin1Char('.') + QString::number(n);
    return candidate;
}

bool SettingsFile::moveAside() const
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

bool SettingsFile::save(const RegistryHive &hive) const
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

    const QByteArray bytes = hive.serialize();
    QByteArray temp = QFile::encodeName(dir + QStringLiteral("/.") + targetInfo.fileName()
                                        + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    if (exists && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
    bool ok = writeWhole(fd, bytes.constData(), std::size_t(bytes.size())) && ::fsync(fd) == 0;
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
