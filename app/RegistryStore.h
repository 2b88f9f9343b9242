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

    // A larger file is not read (nor replaced): a store holds a few hundred
    // bytes, and a huge file is not one this program wrote.
    static constexpr qint64 MaxFileSize = 1 << 20;

    struct Value {
        std::uint32_t type = RegSz;
        QByteArray data;
        bool operator==(const Value &) const = default;
    };

    enum class LoadResult {
        Loaded,      // the file was read
        Missing,     // there is no file yet: the store starts empty
        Unreadable,  // not a regular file, too large, or a read failed
    };

    explicit RegistryStore(QString filePath = QString());

    // $XDG_CONFIG_HOME/Ostrakane/Quorvel.reg, ~/.config when the variable is
    // unset or empty.
    static QString defaultPath();
    QString filePath() const { return m_path; }

    LoadResult load();
    // Replaces the file atomically: a temporary file in the same directory,
    // flushed to disk, then renamed over it. On failure the previous file is
    // left whole and false is returned.
    bool save() const;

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

    QString m_path;
    bool m_hadHeader = false;
    QList<Entry> m_preamble;    // lines before the first section
    QList<Section> m_sections;
};
