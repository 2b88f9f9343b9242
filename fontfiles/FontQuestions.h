#pragma once

#include <QString>
#include <QStringList>

// What installing and removing fonts ask the user before they change
// anything. MessageBoxQuestions asks in message boxes.
class FontQuestions {
public:
    virtual ~FontQuestions() = default;

    enum class Clash { Replace, KeepBoth, Cancel };
    // The family is installed already, from these files: install all the same?
    virtual bool installAlongside(const QString &family, const QStringList &files) = 0;
    // Other bytes stand under the file's name in the font folder.
    virtual Clash clash(const QString &target) = 0;
    // The same bytes are there already: nothing to copy.
    virtual void alreadyInstalled(const QString &target) = 0;
    // The family's files go to the trash?
    virtual bool confirmRemoval(const QString &family, const QStringList &files) = 0;
};
