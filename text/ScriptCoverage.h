#pragma once

#include "CmapCoverage.h"

#include <QString>

#include <cstdint>
#include <vector>

// The Unicode scripts of a set of code points, by ICU's script property.
struct ScriptCount {
    QString script;   // ICU's long name: "Latin", "Han", "Common", ...
    std::uint64_t count = 0;
};

// Most code points first, ties by name.
std::vector<ScriptCount> scriptCoverage(const std::vector<CodeRange> &ranges);
