#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// The per-user registry hive, kept in a text file of .reg syntax: a first line
// "REGEDIT4", then sections "[key\path]" holding one value per line:
//
//   "Name"="text"         a string (REG_SZ); \\ and \" are the only escapes;
//                          the data is the UTF-8 text plus one zero byte
//   "Name"=hex(2):41,00    an expandable string (REG_EXPAND_SZ): UTF-8 bytes
//                          and the terminating zero, as a REGEDIT4 file keeps
//                          the 8-bit system code page (UTF-8 here)
//   "Name"=dword:0000000c  a 32-bit number (REG_DWORD)
//   "Name"=hex:01,02       binary data (REG_BINARY); hex(N): for type N
//   @=...                  the key's unnamed value
//
// Long hex data continues on the next line after a trailing backslash. Key
// paths and value names match ignoring case, as in the registry; a subkey's
// section implies its parents.
//
// A line in a section that names a value but whose data is not valid syntax
// (a truncated line, a bad escape, "dword:" with bad digits, "=-", ...) is a
// value of type Malformed whose data is the line itself: not a string type and
// never empty, so reading it ends a read there. Lines that name no value
// (blank, "; comment", junk) and every line outside the sections are kept as
// they are, and so are keys and values the program never sets: saving writes
// back the text it read, with only the values set since then written anew.
class RegistryStore {
public:
    // Value types, numbered as the registry numbers them.
    static constexpr std::uint32_t RegNone = 0;
    static constexpr std::uint32_t RegSz = 1;
    static constexpr std::uint32_t RegExpandSz = 2;
    static constexpr std::uint32_t RegBinary = 3;
    static constexpr std::uint32_t RegDword = 4;
    // The type of a value whose line could not be read.
    static constexpr std::uint32_t Malformed = 0xffffffffu;

    // A store holds a few hundred bytes; a file far beyond that is read in
    // part. A line is kept up to MaxLineLength bytes (a string value cut
    // there reads as the text before the cut: far more than any text box of
    // the program holds), and at most MaxKeptSize bytes of lines, from the
    // first MaxScanSize bytes of the file, are kept.
    static constexpr qint64 MaxLineLength = 256 * 1024;
    static constexpr qint64 MaxKeptSize = 4 << 20;
    static constexpr qint64 MaxScanSize = 64 << 20;

    struct Value {
        std::uint32_t type = RegSz;
        QByteArray data;
        bool operator==(const Value &) const = default;
    };

    enum class LoadResult {
        Loaded,      // the file was read
        Partial,     // read in part: a line was cut, or its end not reached
        Missing,     // there is no file yet: the store starts empty
        Unreadable,  // not a regular file, or a read failed: the store starts empty
    };

    explicit RegistryStore(QString filePath = QString());

    // $XDG_CONFIG_HOME/Ostrakane/Quorvel.reg, ~/.config when the variable is
    // unset, empty or relative. The home folder is $HOME, or the user's
    // account entry's when HOME is unset or relative; "" when there is none.
    static QString defaultPath();
    static QString homeFolder();
    QString filePath() const { return m_path; }

    LoadResult load();
    // Replaces the file atomically: a temporary file in the same directory,
    // flushed to disk, then renamed over it. On failure the previous file is
    // left whole and false is returned. A symbolic link is written through,
    // creating its target when it dangles. A file its owner made read-only
    // is left as it is (false). After a partial load the file as it was is
    // first kept beside it (see asidePath), since the new one holds only
    // what was read.
    bool save() const;

    // After a load found the file's path unreadable for good (a file that
    // cannot be read, a directory, a FIFO; not a shortage of descriptors or
    // memory), moves it aside to asidePath(), never over another file. True
    // when something was moved.
    bool moveAside() const;
    // The first free name of "<file>.unread", "<file>.unread.2", ...
    QString asidePath() const;

    void parse(const QByteArray &text);
    QByteArray serialize() const;

    bool keyExists(const QString &key) const;
    void createKey(const QString &key);
    std::optional<Value> value(const QString &key, const QString &name) const;
    // Creates the key when it is missing. A name must be a single line.
    void setValue(const QString &key, const QString &name, const Value &value);

    // REG_SZ data of a text: its UTF-8 bytes and one zero byte.
    static Value stringValue(const QString &text);

private:
    struct Entry {
        bool isValue = false;
        QByteArray raw;      // the lines as read, without the last line break
        QString name;        // isValue only
        Value value;         // isValue only
        bool rewrite = false;  // set since read: written from value
    };
    struct Section {
        QByteArray header;   // "[path]" as read
        QString path;
        QList<Entry> entries;
        bool created = false;
    };

    static QByteArray formatValue(const QString &name, const Value &value);
    void addVerbatim(QList<Entry> &entries, const QByteArray &line);
    // Lines with the given (0-based) numbers were cut at MaxLineLength.
    void parseLines(const QByteArray &text, const QList<qsizetype> &cutLines);

    QString m_path;
    bool m_partial = false;     // the last load read the file in part
    bool m_unreadable = false;  // the last load found the path unreadable for good
    bool m_hadHeader = false;
    QList<Entry> m_preamble;    // lines before the first section
    QList<Section> m_sections;
};
