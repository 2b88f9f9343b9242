#pragma once

#include <QString>

#include <cstddef>

// A family name as fontconfig compares family names: ASCII case and blanks
// ignored, so that the catalogue finds a family under any spelling
// fontconfig would take for it. It hashes and compares in that form without
// making a copy of it: a hash keyed on these shares each name with the
// list's own.
struct ComparedName {
    QString name;
};
bool operator==(const ComparedName &a, const ComparedName &b);
std::size_t qHash(const ComparedName &n, std::size_t seed = 0);
