#pragma once

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <vector>

#include <fcntl.h>
#include <unistd.h>

// The script that makes a font set: $QUORVEL_MAKE_FONTSET, else the one
// beside the benchmarks' sources.
inline QString makeFontsetScript()
{
    const QString env = qEnvironmentVariable("QUORVEL_MAKE_FONTSET");
    return env.isEmpty() ? QStringLiteral(QUORVEL_BENCH_DIR "/make-fontset") : env;
}

// Puts one file in the kernel's page cache (read whole), or with `cold`
// drops it from there.
inline void settleFile(const QString &path, bool cold)
{
    static std::vector<char> buffer(std::size_t(1) << 20);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (cold)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    else
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
    ::close(fd);
}

// Puts the font files of the set that `fontsConf` belongs to (its fonts
// folder) in the state every run of a benchmark starts from: all read into
// the kernel's page cache, or with `cold` none of them. This machine's
// kernel drops file pages not read for a minute (DAMON), so without this a
// figure depends on how long ago the set was last read.
inline void settleFontFiles(const QString &fontsConf, bool cold)
{
    QDirIterator it(QFileInfo(fontsConf).absolutePath() + QStringLiteral("/fonts"), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        settleFile(it.next(), cold);
}
