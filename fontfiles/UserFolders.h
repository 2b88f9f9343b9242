#pragma once

#include <QString>

// The user's data folders that fonts are installed into and trashed to:
// under $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
class UserFolders {
public:
    static QString dataHome();
    static QString fonts();   // dataHome()/fonts
    static QString trash();   // dataHome()/Trash, the home trash
    // Whether the file lies in the user's font folder or below it, links
    // resolved.
    static bool inFontFolder(const QString &file);
};
