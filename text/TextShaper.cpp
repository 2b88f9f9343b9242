#include "TextShaper.h"

#include "GlyphRasteriser.h"

#include <hb.h>

#include <algorithm>
#include <cmath>

namespace {

// Whatever advances a font claims, positions stay far inside an int.
int roundPixels(double fixed26_6) { return int(std::lround(std::clamp(fixed26_6 / 64.0, -1e9, 1e9))); }

} // namespace

TextShaper::TextShaper() : m_buffer(hb_buffer_create()) {}

TextShaper::~TextShaper()
{
    hb_buffer_destroy(m_buffer);
}

ShapedRun TextShaper::shape(const FaceCache::OpenFace &f, const SampleFace &face, QStringView text)
{
    ShapedRun run;
    hb_buffer_t *buffer = m_buffer;
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()), int(text.size()), 0,
                        int(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(f.hb, buffer, nullptr, 0);
    unsigned int n = 0;
    const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &n);
    const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &n);
    const int bold = face.bold && !f.bitmapOnly ? GlyphRasteriser::boldStrength(f) : 0;
    run.glyphs.reserve(n);
    double pen = 0;
    for (unsigned int i = 0; i < n; ++i) {
        const double advance = pos[i].x_advance ? double(pos[i].x_advance) + bold : 0.0;
        PlacedGlyph p;
        p.glyph = info[i].codepoint;
        p.x = roundPixels((pen + pos[i].x_offset) * f.scale);
        p.y = -roundPixels(pos[i].y_offset * f.scale);
        p.advance = roundPixels(advance * f.scale);
        run.glyphs.push_back(p);
        pen += advance;
    }
    const double width = std::clamp(pen * f.scale / 64.0, -1e9, 1e9);
    run.width = int(std::lround(width));
    return run;
}
