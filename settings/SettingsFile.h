#pragma once

#include <QString>

class RegistryHive;

// The file a RegistryHive is kept in. A hive holds a few hundred bytes; a
// file far beyond that is read in part: a line is kept up to MaxLineLength
// bytes (a string value cut there reads as the text before the cut: far more
// than any text box of the program holds), and at most MaxKeptSize bytes of
// lines, from the first MaxScanSize bytes of the file, are kept.
class SettingsFile {
public:
    static constexpr qint64 MaxLineLength = 256 * 1024;
    static constexpr qint64 MaxKeptSize = 4 << 20;
    static constexpr qint64 MaxScanSize = 64 << 20;

    enum class LoadResult {
        Loaded,      // the file was read
        Partial,     // read in part: a line was cut, or its end not reached
        Missing,     // there is no file yet: the hive starts empty
        Unreadable,  // not a regular file, or a read failed: the hive starts empty
    };

    explicit SettingsFile(QString path);
    QString path() const { return m_path; }

    // Replaces what the hive holds with what the file holds.
    LoadResult load(RegistryHive &hive);
    // Replaces the file atomically: a temporary file in the same directory,
    // flushed to disk, then renamed over it. On failure the previous file is
    // left whole and false is returned. A symbolic link is written through,
    // creating its target when it dangles. A file its owner made read-only
    // is left as it is (false). After a partial load the file as it was is
    // first kept beside it (see asidePath), since the new one holds only
    // what was read.
    bool save(const RegistryHive &hive) const;

    // After a load found the file's path unreadable for good (a file that
    // cannot be read, a directory, a FIFO; not a shortage of descriptors or
    // memory), moves it aside to asidePath(), never over another file. True
    // when something was moved.
    bool moveAside() const;
    // The first free name of "<file>.unread", "<file>.unread.2", ...
    QString asidePath() const;

private:
    QString m_path;
    bool m_partial = false;     // the last load read the file in part
    bool m_unreadable = false;  // the last load found the path unreadable for good
};
