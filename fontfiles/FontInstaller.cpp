/*
 * Turns fonts opened for the run into installed ones by copying their files. install() first asks
 * refusal(), then warns about copies installed elsewhere, then passes each file to copy(), which
 * settles name clashes through the questions object before copyInto() writes any bytes. Once a
 * file is in the folder it is dropped from OpenedFonts, and the fonts are read again once at the
 * end with the files still left there. Failures travel as QuorvelError, and a cancelled question
 * is no error.
 */
#include "FontInstaller.h"

#include "OpenedFonts.h"
#include "UserFolders.h"
#include "platform/Errors.h"
#include "text/FontSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace {

QString failure(const QString &file, const QString &why)
{
    return QStringLiteral("Cannot install '%1': %2").arg(QFileInfo(file).fileName(), why);
}

// "name-2.ttf", "name-3.ttf" ... : the first name free in the folder.
QString freeName(const QString &folder, const QString &fileName)
{
    const QFileInfo info(fileName);
    // The number goes before the last suffix only: "Sans.Bold.ttf" becomes "Sans.Bold-2.ttf", and
    // a name without a suffix gets no trailing dot.
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString path = folder + QStringLiteral("/%1-%2%3").arg(info.completeBaseName()).arg(n).arg(suffix);
        if (!QFileInfo::exists(path))
            return path;
    }
}

void copyInto(const QString &file, const QString &target)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw QuorvelError(failure(file, in.errorString()));
    // The target keeps its old bytes until commit(). Leaving early by an exception destroys the
    // QSaveFile, which discards the temporary file.
    QSaveFile out(target);
    // Unbuffered, so that a short write (a full disk, a file size limit)
    // shows at the write: a buffered one is lost at the flush unseen.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw QuorvelError(failure(file, out.errorString()));
    char buffer[1 << 16];
    for (;;) {
        const qint64 got = in.read(buffer, sizeof buffer);
        if (got < 0)
            throw QuorvelError(failure(file, in.errorString()));
        if (got == 0)
            break;
        // Cleared so that an errno left by an earlier call is not taken for the cause of a short
        // write. One that leaves it at 0 is reported as a full disk.
        errno = 0;
        if (out.write(buffer, got) != got) {
            // Saved first, because cancelWriting() may change errno.
            const int error = errno;
            out.cancelWriting();
            throw QuorvelError(failure(file, error == 0 || error == EFBIG || error == ENOSPC
                                                 ? QStringLiteral("the disk is full or the file too large")
                                                 : QString::fromLocal8Bit(std::strerror(error))));
        }
    }
    if (!out.commit())
        throw QuorvelError(failure(file, out.errorString()));
}

} // namespace

// False also when either file cannot be opened, so two missing files are not the same. Two empty
// readable files are, as the loop never runs.
bool FontInstaller::sameBytes(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(1 << 16);
        // An empty block before the end means a failed read, which counts as different. Files of
        // 150000 bytes are compared in blocks of 65536, 65536 and 18928.
        if (x.isEmpty() || x != fb.read(x.size()))
            return false;
    }
    return true;
}

QString FontInstaller::refusal(const QString &family)
{
    if (family.isEmpty())
        return QStringLiteral("No font is selected");
    if (OpenedFonts::instance().filesOf(family).isEmpty())
        return QStringLiteral("'%1' is installed: only fonts opened from files are installed").arg(family);
    return {};
}

QString FontInstaller::copy(const QString &file, const QString &folder, FontQuestions &ask)
{
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw QuorvelError(failure(file, QStringLiteral("cannot make the folder %1").arg(folder)));
    QString target = folder + QLatin1Char('/') + QFileInfo(file).fileName();
    // exists() follows links and is false for a dangling one, so isSymLink() makes that count as a
    // clash too.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
        if (sameBytes(file, target)) {
            ask.alreadyInstalled(target);
            return {};
        }
        switch (ask.clash(target)) {
        case FontQuestions::Clash::Cancel:
            return {};
        case FontQuestions::Clash::KeepBoth:
            target = freeName(folder, QFileInfo(file).fileName());
            break;
        case FontQuestions::Clash::Replace:
            break;
        }
    }
    copyInto(file, target);
    return target;
}

bool FontInstaller::install(const QString &family, FontQuestions &ask)
{
    if (const QString why = refusal(family); !why.isEmpty())
        throw QuorvelError(why);
    OpenedFonts &opened = OpenedFonts::instance();
    const QStringList files = opened.filesOf(family);

    // Installed elsewhere already (another file of the same family name).
    QStringList elsewhere;
    // Looks at every family a file carries, not just the one asked for: installing a collection
    // with families A and B also warns about installed files of B.
    for (const QString &file : files)
        for (const QString &other : opened.familiesOf(file))
            for (const QString &installed : FontSystem::instance().installedFiles(other))
                if (!elsewhere.contains(installed))
                    elsewhere.append(installed);
    if (!elsewhere.isEmpty() && !ask.installAlongside(family, elsewhere))
        return false;

    const QString folder = UserFolders::fonts();
    bool changed = false;
    for (const QString &file : files) {
        QString installed;
        try {
            installed = copy(file, folder, ask);
        } catch (...) {
            // What was copied before the failure shows as installed.
            if (changed)
                FontSystem::instance().takeFonts(FontSystem::readFonts(opened.files()));
            throw;
        }
        // copy() returns an empty path both for identical bytes and for a cancelled clash.
        // Comparing again tells them apart: identical bytes count as installed, while a cancelled
        // file stays an opened one.
        const bool there = !installed.isEmpty() || sameBytes(file, folder + QLatin1Char('/') + QFileInfo(file).fileName());
        if (there) {
            // The loop runs over its own list from filesOf(), so forgetting a file here does not
            // disturb it.
            opened.forget(file);
            changed = true;
        }
    }
    if (changed)
        FontSystem::instance().takeFonts(FontSystem::readFonts(opened.files()));
    return changed;
}
