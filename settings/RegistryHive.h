#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// The per-user registry hive, in the text of a .reg file: a first line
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
// they are, and so are keys and values the program never sets: serializing
// gives back the text parsed, with only the values set since then written
// anew. The file it is kept in is SettingsFile's.
class RegistryHive {
public:
    // Value types, numbered as the registry numbers them.
    static constexpr std::uint32_t RegNone = 0;
    static constexpr std::uint32_t RegSz = 1;
    static constexpr std::uint32_t RegExpandSz = 2;
    static constexpr std::uint32_t RegBinary = 3;
    static constexpr std::uint32_t RegDword = 4;
    // The type of a value whose line could not be read.
    static constexpr std::uint32_t Malformed = 0xffffffffu;

    struct Value {
        std::uint32_t type = RegSz;
        QByteArray data;
        bool operator==(const Value &) const = default;
    };

    // Replaces what the hive holds with the text's keys and values. The
    // lines with the given (0-based, ascending) numbers were cut short by the
    // reader: a string on one reads as the text before the cut, other data
    // as Malformed.
    void parse(const QByteArray &text, const QList<qsizetype> &cutLines = {});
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

    bool m_hadHeader = false;
    QList<Entry> m_preamble;    // lines before the first section
    QList<Section> m_sections;
};
