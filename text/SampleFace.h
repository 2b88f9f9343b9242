#pragma once

#include "FaceCatalogue.h"

#include <algorithm>

// What the engine draws a sample with: the face fontconfig picked, at a
// pixel size, with the bold and oblique the font system adds to it and the
// line's ascent and descent (from the line-height rule).
struct SampleFace {
    int id = -1;
    const char *file = nullptr;
    int index = 0;
    int px = 1;
    bool bold = false;
    bool oblique = false;
    FaceCatalogue::Rendering rendering;
    int ascent = 0;
    int descent = 0;

    // The size the face is opened at: beyond any size asked for, and a size
    // FreeType takes.
    int pixels() const { return std::clamp(px, 1, 16384); }
};
