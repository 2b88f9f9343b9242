#pragma once

#include <QString>

// Where the settings file is.
class SettingsPath {
public:
    // $XDG_CONFIG_HOME/Ostrakane/Quorvel.reg, ~/.config when the variable is
    // unset, empty or relative; "" when there is no home folder either.
    static QString defaultPath();
};
