/*
 * Moves a file into the trash in an order that can be undone at each step. put() makes the
 * folders, claims a name by creating its info file, writes the record from info(), and moves the
 * font last. If writing or moving fails, the info file is removed again, so no record is meant to
 * remain for a file that never arrived.
 */
#include "FontTrash.h"

#include "UserFolders.h"
#include "platform/Errors.h"
#include "text/WriteWhole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString failure(const QString &file, const QString &why)
{
    return QStringLiteral("Cannot move '%1' to the trash: %2").arg(QFileInfo(file).fileName(), why);
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Creates the info file, failing if it exists: the name is then taken.
int createInfo(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

} // namespace

QByteArray FontTrash::info(const QString &file, const QDateTime &when)
{
    // Slashes stay as they are and other reserved characters are encoded: "/fonts/My Font.ttf" is
    // written as "/fonts/My%20Font.ttf".
    return "[Trash Info]\nPath=" + QUrl::toPercentEncoding(QFileInfo(file).absoluteFilePath(), "/")
         + "\nDeletionDate=" + when.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + "\n";
}

QString FontTrash::put(const QString &file, const QDateTime &when)
{
    const QString trash = UserFolders::trash();
    const QString files = trash + QStringLiteral("/files");
    const QString infos = trash + QStringLiteral("/info");
    QDir dir;
    if (!dir.mkpath(files) || !dir.mkpath(infos))
        throw QuorvelError(failure(file, QStringLiteral("cannot make the trash folder %1").arg(trash)));
    // Set at every call, so a trash folder that existed before is also narrowed to its owner.
    QFile::setPermissions(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A name free in both folders, claimed by its info file.
    const QFileInfo source(file);
    const QString base = source.completeBaseName();
    const QString suffix = source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix();
    QString name;
    int fd = -1;
    // The plain name is tried first: if "Sans.ttf" is taken, "Sans.2.ttf" follows, up to 9999. A
    // name is skipped if either folder has it.
    for (int n = 1; n < 10000 && fd < 0; ++n) {
        name = n == 1 ? source.fileName() : QStringLiteral("%1.%2%3").arg(base).arg(n).arg(suffix);
        if (QFileInfo::exists(files + QLatin1Char('/') + name))
            continue;
        fd = createInfo(infos + QLatin1Char('/') + name + QStringLiteral(".trashinfo"));
        // Only a taken name is worth another try. Any other error, such as a denied permission,
        // would meet the next name as well.
        if (fd < 0 && errno != EEXIST)
            throw QuorvelError(failure(file, errnoText()));
    }
    if (fd < 0)
        throw QuorvelError(failure(file, QStringLiteral("no free name in the trash")));
    const QString infoPath = infos + QLatin1Char('/') + name + QStringLiteral(".trashinfo");
    const QByteArray bytes = info(file, when);
    const bool written = writeWhole(fd, bytes.constData(), std::size_t(bytes.size()));
    // Kept because close() and the removal below may change errno, which errnoText() reads.
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        QFile::remove(infoPath);
        errno = writeError;
        throw QuorvelError(failure(file, errnoText()));
    }

    const QString target = files + QLatin1Char('/') + name;
    if (::rename(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        // Another file system: a copy, and the file removed once the copy
        // is whole.
        bool moved = false;
        // rename() cannot cross file systems and reports EXDEV. QFile::copy() does not overwrite
        // an existing target.
        if (error == EXDEV && QFile::copy(file, target)) {
            moved = QFile::remove(file);
            // The original could not be removed, so the copy goes and the file stays only where it
            // was.
            if (!moved)
                QFile::remove(target);
        }
        if (!moved) {
            QFile::remove(infoPath);
            errno = error;
            throw QuorvelError(failure(file, errnoText()));
        }
    }
    return name;
}
