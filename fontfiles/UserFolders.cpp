/*
 * Derives the font and trash folders from one base directory, worked out afresh on each call, and
 * tests whether a file lies under the font folder.
 */
#include "UserFolders.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

QString UserFolders::dataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        if (const passwd *pw = ::getpwuid(::getuid()))
            home = QString::fromLocal8Bit(pw->pw_dir);
    return QDir::cleanPath(home + QStringLiteral("/.local/share"));
}

QString UserFolders::fonts()
{
    return dataHome() + QStringLiteral("/fonts");
}

QString UserFolders::trash()
{
    return dataHome() + QStringLiteral("/Trash");
}

bool UserFolders::inFontFolder(const QString &file)
{
    const QString folder = QFileInfo(fonts()).canonicalFilePath();
    const QString path = QFileInfo(file).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, so a missing file or folder
    // gives false. The added slash keeps a sibling such as "fonts-old" from matching.
    return !folder.isEmpty() && !path.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}
