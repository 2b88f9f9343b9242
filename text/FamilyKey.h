#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// A family name as fontconfig compares family names: ASCII case and blanks
// ignored, so that the catalogue and the coverage index find a family under
// any spelling fontconfig would take for it. Names are hashed and compared
// in that form without making a copy of it.

// A name held as a QString: a hash keyed on these shares each name with the
// list's own.
struct ComparedName {
    QString name;
};
bool operator==(const ComparedName &a, const ComparedName &b);
std::size_t qHash(const ComparedName &n, std::size_t seed = 0);

// The same for a name in UTF-8, such as fontconfig's own: every byte of a
// non-ASCII character is above 127, so its bytes compare as its characters.
std::uint64_t comparedNameHash(const char *name);
// <0, 0 or >0 as a's compared form sorts before, with or after b's.
int compareNames(const char *a, const char *b);
