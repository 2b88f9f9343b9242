#pragma once

#include "ByteView.h"

#include <cstdint>
#include <optional>
#include <vector>

// The Unicode code points an sfnt `cmap` table maps to a glyph, as sorted
// ranges that neither overlap nor touch. The subtable read is the best one
// that parses, in the order (3, 10), Unicode full repertoire (0, 4 or 6),
// (3, 1), Unicode BMP (0, 0..3), then the symbol subtable (3, 0); formats
// 0, 4, 6, 10, 12 and 13.
struct CodeRange {
    char32_t first = 0;
    char32_t last = 0;
    bool operator==(const CodeRange &) const = default;
};

struct CmapCoverage {
    std::uint16_t platform = 0, encoding = 0, format = 0;   // the subtable read
    std::vector<CodeRange> ranges;
    std::uint64_t count() const;
    bool contains(char32_t c) const;
};

// Nothing when no subtable of those parses. The work and memory are bounded
// by the table's size: overlapping or unsorted segments are cut.
std::optional<CmapCoverage> readCmapCoverage(ByteView cmap);
