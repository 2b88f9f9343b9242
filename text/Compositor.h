#pragma once

#include "FaceCache.h"
#include "GlyphCache.h"
#include "RenderedGlyph.h"
#include "ShapedRun.h"
#include "SampleFace.h"

#include <QColor>
#include <QPainterPath>
#include <QRect>
#include <QRectF>

#include <vector>

class QPainter;

// Puts shaped texts on a painter. On screen the glyphs' masks are added up
// into one coverage layer, painted in the text colour, so that a mask is
// cached once for every colour it is drawn in; colour glyphs keep their own
// colours. On paper the glyphs go as one filled outline.
class Compositor {
public:
    // The most the glyphs one paint places may hold, whatever the size and
    // the text: past it a paint places no more glyphs.
    static constexpr std::size_t PaintBytes = std::size_t(64) << 20;

    explicit Compositor(GlyphCache &glyphs) : m_glyphs(glyphs) {}

    // One glyph's share of a text on screen: a mask, a colour image or a box.
    struct Piece {
        QRectF target;
        // A copy of the cached glyph: the cache's table may move its entries,
        // never their bits, while a paint places glyphs.
        RenderedGlyph glyph;
        QPainterPath box;
    };
    // What a paint puts on screen: each glyph's mask, colour image or box.
    struct Layer {
        std::vector<Piece> pieces;
        QRectF masks;   // the masks' and boxes' bounds
        std::size_t bytes = 0;   // of the glyphs placed
    };

    // Where on the painter's device drawing can show.
    static QRect visibleArea(const QPainter &painter);
    // The glyphs of a run that can show in `visible` into the layer, the
    // line's origin at (x, baseline). Hold the glyph cache (GlyphCache::
    // Holding) until the layer is composited.
    void place(Layer &layer, const FaceCache::OpenFace &f, const SampleFace &face, int x, int baseline,
               const ShapedRun &run, const QRect &visible);
    static void composite(QPainter &painter, const Layer &layer, const QRect &visible, const QColor &color);

    void drawOnScreen(QPainter &painter, const FaceCache::OpenFace &f, const SampleFace &face, int x, int baseline,
                      const ShapedRun &run, const QColor &color);
    void drawOnPaper(QPainter &painter, const FaceCache::OpenFace &f, const SampleFace &face, int x, int baseline,
                     const ShapedRun &run, const QColor &color);
    // Underline and strike-out `width` long, at the face's own positions.
    static void drawLines(QPainter &painter, const FaceCache::OpenFace &f, const SampleFace &face, int x, int baseline,
                          int width, const QColor &color, bool underline, bool strikeOut);

private:
    GlyphCache &m_glyphs;
};
