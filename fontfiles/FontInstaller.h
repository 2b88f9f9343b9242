#pragma once

#include "FontQuestions.h"

#include <QString>
#include <QStringList>

// Installs the files of an opened family into the user's font folder and
// makes fontconfig read them at once; the family becomes an installed one.
// Nothing is overwritten without the user's word: the same bytes there
// already are only reported, other bytes under the same name are replaced
// or kept beside the new file as the user chooses, and a family installed
// elsewhere already is said before copying. A copy is written to a
// temporary file in the folder and renamed into place, so a failure leaves
// nothing half-written.
class FontInstaller {
public:
    // Why the family cannot be installed; empty when it can.
    static QString refusal(const QString &family);
    // True when the fonts changed. Throws QuorvelError on a failure (files
    // copied before it stay installed).
    static bool install(const QString &family, FontQuestions &ask);
    // One file copied into the folder: the path it was installed under, or
    // empty when nothing was copied (the same bytes were there, or the user
    // cancelled).
    static QString copy(const QString &file, const QString &folder, FontQuestions &ask);
    static bool sameBytes(const QString &a, const QString &b);
};
