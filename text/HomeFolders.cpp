#include "HomeFolders.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>
#include <vector>

QString HomeFolders::home()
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

QString HomeFolders::xdgBase(const char *variable, const QString &inHome)
{
    // A relative value is to be ignored, like an unset one.
    const QString base = qEnvironmentVariable(variable);
    if (!base.isEmpty() && !QDir::isRelativePath(base))
        return base;
    const QString home = HomeFolders::home();
    return home.isEmpty() ? QString() : home + QLatin1Char('/') + inHome;
}
