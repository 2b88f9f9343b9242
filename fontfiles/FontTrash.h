#pragma once

#include <QDateTime>
#include <QString>

// Moves files to the desktop's home trash the way file managers do: the
// file into Trash/files under a name free there, and beside it
// Trash/info/NAME.trashinfo with where it came from and when. Nothing is
// ever deleted.
class FontTrash {
public:
    // The file's name in Trash/files; throws QuorvelError when it cannot go.
    static QString put(const QString &file, const QDateTime &when = QDateTime::currentDateTime());
    // The .trashinfo text for a file trashed at a time.
    static QByteArray info(const QString &file, const QDateTime &when);
};
