#pragma once

#include <QString>
#include <QList>
#include <QPair>

class RegistryHive;
class SettingsWindow;

// The 24 values kept between runs: read and applied in one order when the
// main window is created, written in another when it is destroyed.
class Settings {
public:
    static const QString ProgramKey;   // HKEY_CURRENT_USER\Software\Ostrakane\Quorvel
    static const QString SectionKey;   // its subkey Settings

    // Opens the program key in the store at storePath, creating the file's
    // directory and the key when they are missing, then applies the values.
    // A file that cannot be read at all is moved aside first; one read in
    // part gives what was read. Returns how many values were applied.
    static int read(const QString &storePath, SettingsWindow &window);
    // Reads and applies the values in order, each completely before the next;
    // a value that is missing or does not parse gives its default, and one of
    // another type than a string that holds data ends the read there.
    // The window ends with its title bar reachable (TitleBarReach), however
    // the read ended.
    static int apply(const RegistryHive &store, SettingsWindow &window);
    // Moves the window the least that makes its title bar reachable; once
    // at the read, and again when the window system has put its frame on.
    static void keepTitleBarReachable(SettingsWindow &window);

    // Reads the store again, sets the values in the write order and replaces
    // the file once. False when nothing was written (a read-only file, no
    // place to write); a file that cannot be read is moved aside, never
    // replaced.
    static bool write(const QString &storePath, const SettingsWindow &window);
    // The 24 names and texts, in the write order.
    static QList<QPair<QString, QString>> values(const SettingsWindow &window);
};
