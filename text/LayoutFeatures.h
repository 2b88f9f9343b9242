#pragma once

#include "ByteView.h"

#include <cstdint>
#include <vector>

// The OpenType layout features a font offers, by script: from the script and
// feature lists of its GSUB and GPOS tables, every language system of a
// script merged.
struct ScriptFeatures {
    std::uint32_t script = 0;
    std::vector<std::uint32_t> features;   // sorted, each once
};

// Adds one GSUB or GPOS table's scripts and features to `into` (sorted by
// script tag). A broken table adds what of it reads; the work is bounded
// whatever its offsets say.
void readLayoutFeatures(ByteView table, std::vector<ScriptFeatures> &into);
