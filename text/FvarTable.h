#pragma once

#include "ByteView.h"

#include <QString>

#include <cstdint>
#include <vector>

class NameTable;

// A variable font's axes and named instances from its `fvar` table, their
// names from the `name` table.
struct VariationAxis {
    std::uint32_t tag = 0;
    double minimum = 0, defaultValue = 0, maximum = 0;
    bool hidden = false;
    QString name;   // empty when the name table has none
};

struct NamedInstance {
    QString name;             // its subfamily name
    QString postScriptName;   // empty when it has none
    std::vector<double> coordinates;   // one per axis
};

struct FvarTable {
    std::vector<VariationAxis> axes;
    std::vector<NamedInstance> instances;
};

// Empty when the table is missing or broken: a wrong version or record size,
// records past its end, or an axis whose default lies outside its range.
// Instances that do not fit are left out; the axes stand.
FvarTable readFvar(ByteView fvar, const NameTable &names);

// "wght" from the tag.
QString tagText(std::uint32_t tag);
