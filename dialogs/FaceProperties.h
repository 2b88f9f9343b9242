#pragma once

#include "text/FamilyFaces.h"
#include "text/FontFileInfo.h"
#include "text/ScriptCoverage.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What the Font Properties dialog shows of one face, as lines of
// "Label: value" and indented lists. A value the font lacks has no line.
struct FaceProperties {
    QString family;
    FamilyFace face;
    std::optional<qint64> fileSize;   // nothing: the file could not be read
    FontFileInfo info;
    std::vector<ScriptCount> scripts;
    QStringList languages;            // fontconfig's

    // Reads the face's file (mapped, not copied) and asks fontconfig.
    static FaceProperties read(const QString &family, const FamilyFace &face);
    QString text() const;
};
