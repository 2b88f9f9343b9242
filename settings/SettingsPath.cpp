#include "settings/SettingsPath.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>
#include <vector>

QString SettingsPath::homeFolder()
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

QString SettingsPath::defaultPath()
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
