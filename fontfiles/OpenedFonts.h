#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The font files opened for this run (from the command line, the Open Font
// File dialog or a drop) and the families they brought: each family joins
// the list, drawn from its file, and its name is marked as not installed.
// Nothing of it is kept between runs.
class OpenedFonts {
public:
    static OpenedFonts &instance();

    struct Result {
        QStringList families;   // of the files opened, the first file's first
        QStringList errors;     // one message per file that could not be opened
    };
    // Opens each file; those that cannot be opened leave everything as it was.
    Result open(const QStringList &paths);

    // The opened files that carry the family and are not installed copies.
    QStringList filesOf(const QString &family) const;
    // The families an opened file brought.
    QStringList familiesOf(const QString &file) const { return m_familiesOf.value(file); }
    // Whether the family's faces all come from opened files.
    bool isOpenedOnly(const QString &family) const;
    // The name column's text: "Family (file name)" for a family only opened
    // files carry, else the family.
    QString label(const QString &family) const;
    // A file installed since: its families are installed rows from the next
    // reload on, and it is no longer read as an opened file.
    void forget(const QString &file);
    // The files to read at a reload.
    QStringList files() const { return m_files; }

private:
    QStringList m_files;                       // in the order opened
    QHash<QString, QStringList> m_familiesOf;  // by file
};
