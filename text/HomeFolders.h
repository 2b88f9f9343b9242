#pragma once

#include <QString>

// The user's own folders as the XDG base directory rules place them. They
// are here, with the lowest of the libraries, because the text engine keeps
// its metrics cache in one of them and the settings live in another.
class HomeFolders {
public:
    // $HOME, or the user's account entry's when HOME is unset or relative;
    // "" when there is none.
    static QString home();
    // The folder `variable` names (XDG_CONFIG_HOME, XDG_CACHE_HOME), or
    // `inHome` under the home folder when the variable is unset, empty or
    // relative; "" when there is no home folder either.
    static QString xdgBase(const char *variable, const QString &inHome);
};
