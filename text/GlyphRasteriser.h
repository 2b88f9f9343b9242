#pragma once

#include "FaceCache.h"
#include "GlyphBlocks.h"
#include "RenderTarget.h"
#include "RenderedGlyph.h"
#include "SampleFace.h"

#include <QPainterPath>

#include <cstdint>

// FreeType's rendering of one glyph: hinted as fontconfig says, with the
// synthetic bold and oblique the face asks for, into a coverage mask (the
// screen) or an outline (paper).
class GlyphRasteriser {
public:
    // The glyph rendered, its bits taken from `into`; failed when FreeType
    // cannot load or render it, or it is far too large to be a real glyph.
    static RenderedGlyph render(const FaceCache::OpenFace &f, const SampleFace &face, std::uint32_t glyph,
                                RenderTarget target,
                                GlyphBlocks &into);
    // Synthetic bold's widening, in 26.6 at the face's size.
    static int boldStrength(const FaceCache::OpenFace &f);
    // The hollow box that stands for a glyph that cannot be drawn, with the
    // baseline at y = 0, `advance` wide.
    static QPainterPath missingBox(int advance, int ascent, int px);
};
