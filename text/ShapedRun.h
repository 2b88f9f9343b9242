#pragma once

#include "SampleFace.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// One glyph of a shaped text, where it goes.
struct PlacedGlyph {
    std::uint32_t glyph = 0;
    int x = 0;          // from the origin, in pixels
    int y = 0;          // down from the baseline
    int advance = 0;

    // Whether the glyph can show in left..right (device pixels) with the
    // text's origin at x: a reach well beyond the advance, since italics
    // and swashes overhang it.
    bool mayShow(const SampleFace &face, int x0, int left, int right) const
    {
        const int reach = std::max(face.px, 1) * 2;
        const int gx = x0 + x;
        return gx - reach < right && gx + advance + reach >= left;
    }
    // Whether a line with its baseline at `baseline` can show between top
    // and bottom (device pixels): its ascent and descent and a reach of a
    // size beyond, for marks and swashes above and below the line.
    static bool lineMayShow(const SampleFace &face, int baseline, int top, int bottom)
    {
        const int reach = std::max(face.px, 1);
        return baseline - face.ascent - reach < bottom && baseline + face.descent + reach >= top;
    }
};

// The glyphs of a text as drawn, left to right, and its advance.
struct ShapedRun {
    std::vector<PlacedGlyph> glyphs;
    int width = 0;
    // The paragraph runs right to left: its start is at the right.
    bool rightToLeft = false;
};
