#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// What fontconfig says about the faces of an installed family.
struct FamilyFace {
    QString file;
    int index = 0;        // FC_INDEX: the face, and a named instance above 16 bits
    QString style;        // fontconfig's style name
    int weight = 0;       // FC_WEIGHT, FC_WIDTH and FC_SLANT as fontconfig has them
    int width = 0;
    int slant = 0;
    bool variable = false;   // the face's variable form, not a named instance
};

// Every face fontconfig lists under the family name (compared as fontconfig
// compares names): those of normal width first, then by width, weight,
// slant and style.
std::vector<FamilyFace> familyFaces(const QString &family);

// The languages fontconfig says the face supports (FC_LANG), sorted.
QStringList fontconfigLanguages(const QString &file, int index);

// fontconfig's numbers in words: "Regular (80)", "Normal (100)", "Italic".
QString weightText(int weight);
QString widthText(int width);
QString slantText(int slant);

// The first family name fontconfig has for a face; empty when it does not
// list the face.
QString fontconfigFamily(const QString &file, int index);
