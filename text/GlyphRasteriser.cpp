#include "GlyphRasteriser.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// fontconfig's synthetic oblique.
constexpr double ObliqueShear = 0.2;

// A glyph wider or taller than this many ems is damage, not design, and is
// drawn as a box rather than rendered into a huge bitmap.
constexpr long MaxGlyphEms = 8;
// Nor is one bitmap let take more than a quarter of what a paint may hold
// (Compositor::PaintBytes): at the largest sizes a glyph of several ems is
// a box too.
constexpr double MaxGlyphPixels = double(std::size_t(16) << 20);

bool drawable(const FT_Bitmap &b)
{
    return b.pixel_mode == FT_PIXEL_MODE_GRAY || b.pixel_mode == FT_PIXEL_MODE_MONO
        || b.pixel_mode == FT_PIXEL_MODE_BGRA;
}

// A rendered bitmap's rows, packed `line` bytes each, a byte a pixel (or
// four for colour: premultiplied BGRA is Qt's premultiplied ARGB32 in
// memory).
void copyRows(const FT_Bitmap &b, uchar *to, std::size_t line)
{
    const int w = int(b.width), h = int(b.rows);
    const int pitch = b.pitch;
    for (int y = 0; y < h; ++y) {
        const unsigned char *src =
            pitch >= 0 ? b.buffer + std::ptrdiff_t(y) * pitch : b.buffer + std::ptrdiff_t(h - 1 - y) * -pitch;
        uchar *dst = to + std::size_t(y) * line;
        if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (int x = 0; x < w; ++x)
                dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else {
            std::memcpy(dst, src, line);
        }
    }
}

// An outline as a path in pixels, y down. Points are kept to a grid (a
// whole pixel for glyphs of 100 pixels and more, which only printers ask
// for, else a quarter): finer than paper shows, and numbers a PDF writes
// short. Conics become cubics here so their control points keep the grid.
struct PathBuilder {
    QPainterPath path;
    double grid = 4;   // steps per pixel
    QPointF last;

    QPointF snap(double x, double y) const { return {std::round(x * grid) / grid, std::round(y * grid) / grid}; }
    QPointF at(const FT_Vector *v) const { return snap(v->x / 64.0, -v->y / 64.0); }
    static PathBuilder *self(void *u) { return static_cast<PathBuilder *>(u); }
    static int moveTo(const FT_Vector *to, void *u)
    {
        PathBuilder *b = self(u);
        b->path.closeSubpath();
        b->last = b->at(to);
        b->path.moveTo(b->last);
        return 0;
    }
    static int lineTo(const FT_Vector *to, void *u)
    {
        PathBuilder *b = self(u);
        b->last = b->at(to);
        b->path.lineTo(b->last);
        return 0;
    }
    static int conicTo(const FT_Vector *c, const FT_Vector *to, void *u)
    {
        PathBuilder *b = self(u);
        const QPointF p0 = b->last, p1(c->x / 64.0, -c->y / 64.0), p2 = b->at(to);
        const QPointF c1 = p0 + (p1 - p0) * (2.0 / 3), c2 = p2 + (p1 - p2) * (2.0 / 3);
        b->path.cubicTo(b->snap(c1.x(), c1.y()), b->snap(c2.x(), c2.y()), p2);
        b->last = p2;
        return 0;
    }
    static int cubicTo(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *u)
    {
        PathBuilder *b = self(u);
        b->last = b->at(to);
        b->path.cubicTo(b->at(c1), b->at(c2), b->last);
        return 0;
    }
};

} // namespace

// Most of the ascent high, the glyph's advance wide.
QPainterPath GlyphRasteriser::missingBox(int advance, int ascent, int px)
{
    const double line = std::max(1.0, px / 16.0);
    const double w = std::max(double(advance) - 2, std::max(2 * line + 1, px / 3.0));
    const double h = std::max(2 * line + 1, ascent * 0.75);
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    p.addRect(QRectF(1, -h, w, h));
    p.addRect(QRectF(1 + line, -h + line, w - 2 * line, h - 2 * line));
    return p;
}

int GlyphRasteriser::boldStrength(const FaceCache::OpenFace &f)
{
    // As FreeType's own emboldening: a 24th of the em.
    return int(FT_MulFix(f.ft->units_per_EM, f.ft->size->metrics.y_scale) / 24);
}

RenderedGlyph GlyphRasteriser::render(const FaceCache::OpenFace &f, const SampleFace &face, std::uint32_t id,
                                      RenderTarget target, GlyphBlocks &into)
{
    RenderedGlyph g;
    g.failed = true;
    FT_Face ft = f.ft;
    const FaceCatalogue::Rendering &r = face.rendering;
    FT_Matrix matrix{0x10000, 0, 0, 0x10000};
    if (r.hasMatrix) {
        matrix = {FT_Fixed(r.xx * 0x10000), FT_Fixed(r.xy * 0x10000), FT_Fixed(r.yx * 0x10000),
                  FT_Fixed(r.yy * 0x10000)};
    } else if (face.oblique) {
        matrix.xy = FT_Fixed(ObliqueShear * 0x10000);
    }
    FT_Set_Transform(ft, &matrix, nullptr);

    const bool paper = target == RenderTarget::Paper;
    FT_Int32 flags = FT_LOAD_COLOR;
    if (paper) {
        flags |= FT_LOAD_NO_HINTING;
        if (!f.bitmapOnly)
            flags |= FT_LOAD_NO_BITMAP;
    } else {
        if (!f.bitmapOnly && !FT_HAS_COLOR(ft))
            flags |= FT_LOAD_NO_BITMAP;
        if (!r.hinting || r.hintStyle == 0)
            flags |= FT_LOAD_NO_HINTING;
        else if (!r.antialias)
            flags |= FT_LOAD_TARGET_MONO;
        else if (r.hintStyle == 1)
            flags |= FT_LOAD_TARGET_LIGHT;
        else
            flags |= FT_LOAD_TARGET_NORMAL;
        if (r.autohint)
            flags |= FT_LOAD_FORCE_AUTOHINT;
    }
    const FT_Error loaded = FT_Load_Glyph(ft, id, flags);
    FT_Set_Transform(ft, nullptr, nullptr);
    if (loaded != 0)
        return g;
    FT_GlyphSlot slot = ft->glyph;
    g.scale = f.scale;

    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        const long limit = MaxGlyphEms * 64 * std::max(face.px, 1);
        if (box.xMax - box.xMin > limit || box.yMax - box.yMin > limit || std::labs(box.xMin) > limit
            || std::labs(box.yMax) > limit)
            return g;
        if (!paper && double(box.xMax - box.xMin) / 64 * double(box.yMax - box.yMin) / 64 > MaxGlyphPixels)
            return g;
        if (face.bold && FT_Outline_Embolden(&slot->outline, boldStrength(f)) != 0)
            return g;
        if (paper) {
            PathBuilder b;
            b.grid = face.px >= 100 ? 1 : 4;
            FT_Outline_Funcs funcs{};
            funcs.move_to = &PathBuilder::moveTo;
            funcs.line_to = &PathBuilder::lineTo;
            funcs.conic_to = &PathBuilder::conicTo;
            funcs.cubic_to = &PathBuilder::cubicTo;
            if (FT_Outline_Decompose(&slot->outline, &funcs, &b) != 0)
                return g;
            b.path.closeSubpath();
            b.path.setFillRule((slot->outline.flags & FT_OUTLINE_EVEN_ODD_FILL) ? Qt::OddEvenFill : Qt::WindingFill);
            g.path = std::move(b.path);
            g.failed = false;
            return g;
        }
        if (FT_Render_Glyph(slot, r.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
            return g;
    } else if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
        return g;
    }
    // A bitmap (rendered, or the face's own strike).
    const FT_Bitmap &bitmap = slot->bitmap;
    g.colour = bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
    if (bitmap.width > 0 && bitmap.rows > 0) {
        if (!drawable(bitmap))
            return g;
        g.width = int(bitmap.width);
        g.height = int(bitmap.rows);
        uchar *to = into.take(g.byteCount());
        if (!to)
            return g;
        copyRows(bitmap, to, std::size_t(g.bytesPerLine()));
        g.bits = to;
    }
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.failed = false;
    return g;
}
