#include "settings/SettingsPath.h"

#include "text/HomeFolders.h"

QString SettingsPath::defaultPath()
{
    const QString base = HomeFolders::xdgBase("XDG_CONFIG_HOME", QStringLiteral(".config"));
    if (base.isEmpty())
        return QString();   // nowhere to keep settings: nothing is written
    return base + QStringLiteral("/Ostrakane/Quorvel.reg");
}
