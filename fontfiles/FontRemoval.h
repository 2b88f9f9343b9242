#pragma once

#include "FontQuestions.h"

#include <QString>
#include <QStringList>

// Removes a family the user installed: once the user confirms, its files
// go to the desktop's trash and fontconfig forgets them. Only a family whose
// files all lie in the user's font folder can go; system fonts and files
// opened for the run cannot.
class FontRemoval {
public:
    // Why the family cannot be removed; empty when it can.
    static QString refusal(const QString &family);
    // True when the files went. Throws QuorvelError when one cannot go
    // (those trashed before it stay in the trash).
    static bool remove(const QString &family, FontQuestions &ask);
};
