#include "FontFileCheck.h"

#include <QFile>
#include <QFileInfo>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

unsigned long readAt(FT_Stream stream, unsigned long offset, unsigned char *buffer, unsigned long count)
{
    const int fd = int(stream->descriptor.value);
    // A seek (count 0) only says whether the offset lies in the file.
    if (count == 0)
        return offset <= stream->size ? 0 : 1;
    unsigned long done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, buffer + done, count - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<unsigned long>(got);
    }
    return done;
}

QString errnoText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied");
    case ENOENT:
        return QStringLiteral("no such file");
    case ENOTDIR:
        return QStringLiteral("no such file");
    case ELOOP:
        return QStringLiteral("too many symbolic links");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Whether FreeType finds a face in the open file (index 0 of however many).
bool freeTypeOpens(int fd, qint64 size)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_StreamRec stream{};
    stream.size = static_cast<unsigned long>(size);
    stream.descriptor.value = fd;
    stream.read = readAt;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream;
    FT_Face face = nullptr;
    const bool opened = FT_Open_Face(library, &args, 0, &face) == 0;
    if (opened)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return opened;
}

// Whether the file starts as a font file of a kind FreeType reads does: then
// one it cannot open is damaged (cut short, say), not some other file.
bool looksLikeFont(int fd)
{
    unsigned char head[9] = {};
    ssize_t got;
    do
        got = ::pread(fd, head, sizeof head, 0);
    while (got < 0 && errno == EINTR);
    if (got < 4)
        return false;
    static const char *const tags[] = {"\x00\x01\x00\x00", "OTTO", "true", "typ1", "ttcf", "wOFF", "wOF2", "\x01" "fcp"};
    for (const char *tag : tags)
        if (std::memcmp(head, tag, 4) == 0)
            return true;
    // Type 1 (text or PFB segments) and BDF.
    return (head[0] == '%' && head[1] == '!') || (head[0] == 0x80 && head[1] == 0x01)
        || (got == sizeof head && std::memcmp(head, "STARTFONT", 9) == 0);
}

} // namespace

QString FontFileCheck::problem(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("no such file");
    // O_NONBLOCK: opening a FIFO with no writer would wait for one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errnoText(errno);
    struct stat st {};
    QString why;
    if (::fstat(fd, &st) != 0)
        why = errnoText(errno);
    else if (S_ISDIR(st.st_mode))
        why = QStringLiteral("a folder, not a font file");
    else if (!S_ISREG(st.st_mode))
        why = QStringLiteral("not a regular file");
    else if (st.st_size == 0)
        why = QStringLiteral("an empty file");
    else if (st.st_size > MaxBytes)
        why = QStringLiteral("too large for a font file");
    else if (!freeTypeOpens(fd, st.st_size))
        why = looksLikeFont(fd) ? QStringLiteral("a damaged font file") : QStringLiteral("not a font file");
    ::close(fd);
    return why;
}

QString FontFileCheck::message(const QString &path, const QString &problem)
{
    const QString name = QFileInfo(path).fileName();
    return QStringLiteral("Cannot open '%1': %2").arg(name.isEmpty() ? path : name, problem);
}
