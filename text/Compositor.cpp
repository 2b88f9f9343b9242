#include "Compositor.h"

#include "GlyphRasteriser.h"

#include <QPainter>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using Piece = Compositor::Piece;

// The colour of each coverage value.
struct Shades {
    QRgb of[256];
    explicit Shades(const QColor &color)
    {
        const QRgb rgba = color.rgba();
        for (int a = 0; a < 256; ++a)
            of[a] = qPremultiply(qRgba(qRed(rgba), qGreen(rgba), qBlue(rgba), qAlpha(rgba) * a / 255));
    }
};

// A mask drawn at its own size, at whole pixels: added up directly.
bool isPlain(const Piece &piece)
{
    const QRect at = piece.target.toAlignedRect();
    return piece.box.isEmpty() && !piece.glyph.colour && piece.glyph.bits && QRectF(at) == piece.target
        && at.size() == QSize(piece.glyph.width, piece.glyph.height);
}

// Coverage of `size`, its first line at `from` and each next one `line`
// bytes on (scan lines through base pointers: scanLine() per line is a call
// and a check for sharing, and a row of text has thousands), in `color`.
QImage shaded(QSize size, const uchar *from, qsizetype line, const QColor &color)
{
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return {};
    const Shades shades(color);
    uchar *const to = layer.bits();
    const qsizetype toLine = layer.bytesPerLine();
    for (int y = 0; y < size.height(); ++y) {
        const uchar *src = from + y * line;
        auto *dst = reinterpret_cast<QRgb *>(to + y * toLine);
        for (int x = 0; x < size.width(); ++x)
            dst[x] = shades.of[src[x]];
    }
    return layer;
}

// The masks and boxes of a text as one image of `area` in `color`. Masks
// drawn at their own size are added up directly, the common case; a scaled
// mask or a box takes a painter.
QImage coverageLayer(const QRect &area, const std::vector<Piece> &pieces, const QColor &color)
{
    // One plain mask (a map cell, the magnifier): shaded straight from it.
    if (pieces.size() == 1 && isPlain(pieces.front())) {
        const RenderedGlyph &mask = pieces.front().glyph;
        const QPoint at = pieces.front().target.toAlignedRect().topLeft();
        return shaded(area.size(), mask.bits + (area.y() - at.y()) * mask.bytesPerLine() + (area.x() - at.x()),
                      mask.bytesPerLine(), color);
    }
    QImage coverage(area.size(), QImage::Format_Alpha8);
    if (coverage.isNull())
        return {};
    coverage.fill(0);
    uchar *const bits = coverage.bits();
    const qsizetype line = coverage.bytesPerLine();
    std::unique_ptr<QPainter> painter;
    for (const Piece &piece : pieces) {
        if (piece.glyph.colour)
            continue;
        const QRect at = piece.target.toAlignedRect();
        if (isPlain(piece)) {
            const QRect part = at & area;
            const uchar *from = piece.glyph.bits + (part.x() - at.x());
            const qsizetype fromLine = piece.glyph.bytesPerLine();
            for (int y = part.top(); y <= part.bottom(); ++y) {
                const uchar *src = from + (y - at.y()) * fromLine;
                uchar *dst = bits + (y - area.y()) * line + (part.x() - area.x());
                for (int x = 0; x < part.width(); ++x)
                    dst[x] = uchar(std::min(255, dst[x] + src[x]));
            }
            continue;
        }
        if (!painter) {
            painter = std::make_unique<QPainter>(&coverage);
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->translate(-area.x(), -area.y());
        }
        if (!piece.box.isEmpty())
            painter->fillPath(piece.box, Qt::black);
        else
            painter->drawImage(piece.target, piece.glyph.image());
    }
    painter.reset();
    return shaded(area.size(), bits, line, color);
}


} // namespace

// Where on the painter's device drawing can show.
QRect Compositor::visibleArea(const QPainter &painter)
{
    QRect visible = painter.device() ? QRect(0, 0, painter.device()->width(), painter.device()->height())
                                     : QRect(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21);
    if (painter.hasClipping())
        visible &= painter.clipBoundingRect().toAlignedRect();
    return visible;
}

void Compositor::place(Layer &layer, const FaceCache::OpenFace &f, const SampleFace &face, int x, int baseline,
                       const ShapedRun &run, const QRect &visible)
{
    // Copied, since rendering one glyph may move the cached others. The
    // map places 224 texts into one layer: room grows by doubling.
    const std::size_t needed = layer.pieces.size() + run.glyphs.size();
    if (layer.pieces.capacity() < needed)
        layer.pieces.reserve(std::max(needed, layer.pieces.capacity() * 2));
    if (!PlacedGlyph::lineMayShow(face, baseline, visible.top(), visible.y() + visible.height()))
        return;
    for (const PlacedGlyph &pl : run.glyphs) {
        if (!pl.mayShow(face, x, visible.left(), visible.x() + visible.width()))
            continue;
        if (layer.bytes > PaintBytes)
            break;
        const int gx = x + pl.x, gy = baseline + pl.y;
        const RenderedGlyph &g = m_glyphs.glyph(f, face, pl.glyph, RenderTarget::Screen);
        layer.bytes += g.byteCount();
        Piece piece;
        if (g.failed) {
            piece.box = GlyphRasteriser::missingBox(pl.advance, face.ascent, face.px).translated(gx, gy);
            piece.target = piece.box.boundingRect();
        } else if (g.bits) {
            piece.target =
                QRectF(gx + g.left * g.scale, gy - g.top * g.scale, g.width * g.scale, g.height * g.scale);
            piece.glyph = g;
        } else {
            continue;
        }
        if (!piece.glyph.colour)
            layer.masks |= piece.target;
        layer.pieces.push_back(std::move(piece));
    }
}

void Compositor::composite(QPainter &painter, const Layer &layer, const QRect &visible, const QColor &color)
{
    // Coverage goes into a layer just large enough, which is then painted in
    // the text colour, so a mask is cached once for every colour it is
    // drawn in. Colour glyphs keep their own colours.
    const QRect area = layer.masks.toAlignedRect() & visible;
    if (!area.isEmpty()) {
        const QImage image = coverageLayer(area, layer.pieces, color);
        if (!image.isNull())
            painter.drawImage(area.topLeft(), image);
    }
    if (std::none_of(layer.pieces.begin(), layer.pieces.end(), [](const Piece &p) { return p.glyph.colour; }))
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Piece &piece : layer.pieces)
        if (piece.glyph.colour)
            painter.drawImage(piece.target, piece.glyph.image());
    painter.restore();
}

void Compositor::drawOnScreen(QPainter &painter, const FaceCache::OpenFace &f, const SampleFace &face, int x,
                              int baseline, const ShapedRun &run, const QColor &color)
{
    const QRect visible = visibleArea(painter);
    if (visible.isEmpty())
        return;
    const GlyphCache::Holding holding(m_glyphs);
    Layer layer;
    place(layer, f, face, x, baseline, run, visible);
    composite(painter, layer, visible, color);
}

void Compositor::drawOnPaper(QPainter &painter, const FaceCache::OpenFace &f, const SampleFace &face, int x,
                             int baseline, const ShapedRun &run, const QColor &color)
{
    QPainterPath all;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const PlacedGlyph &pl : run.glyphs) {
        const int gx = x + pl.x, gy = baseline + pl.y;
        const RenderedGlyph &g = m_glyphs.glyph(f, face, pl.glyph, RenderTarget::Paper);
        if (g.failed) {
            all.addPath(GlyphRasteriser::missingBox(pl.advance, face.ascent, face.px).translated(gx, gy));
        } else if (!g.path.isEmpty()) {
            all.addPath(g.path.translated(gx, gy));
        } else if (g.bits) {
            // A bitmap strike has no outline: it goes on paper as a picture.
            const QRectF target(gx + g.left * g.scale, gy - g.top * g.scale, g.width * g.scale, g.height * g.scale);
            if (g.colour) {
                painter.drawImage(target, g.image());
            } else {
                QImage tinted(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
                tinted.fill(color);
                QPainter t(&tinted);
                t.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                t.drawImage(0, 0, g.image());
                t.end();
                painter.drawImage(target, tinted);
            }
        }
    }
    if (!all.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(all, color);
    }
    painter.restore();
}

void Compositor::drawLines(QPainter &painter, const FaceCache::OpenFace &f, const SampleFace &face, int x,
                           int baseline, int width, const QColor &color, bool underline, bool strikeOut)
{
    // The face's own positions and thicknesses (post and OS/2), scaled as
    // the glyphs are; a face that gives none takes a share of the size.
    FT_Face ft = f.ft;
    const double yScale = FT_IS_SCALABLE(ft) ? double(ft->size->metrics.y_scale) / 65536.0 / 64.0 : 0;
    const int fallback = std::max(1, face.px / 16);
    if (underline) {
        int thickness = int(std::lround(ft->underline_thickness * yScale));
        int below = int(std::lround(-ft->underline_position * yScale));
        if (thickness <= 0 || thickness > face.px)
            thickness = fallback;
        if (below <= 0 || below > face.descent + face.px / 4)
            below = std::max(1, face.descent / 2);
        painter.fillRect(QRect(x, baseline + below - thickness / 2, width, thickness), color);
    }
    if (strikeOut) {
        int thickness = 0, above = 0;
        if (const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
            os2 && os2->version != 0xFFFF) {
            thickness = int(std::lround(os2->yStrikeoutSize * yScale));
            above = int(std::lround(os2->yStrikeoutPosition * yScale));
        }
        if (thickness <= 0 || thickness > face.px)
            thickness = fallback;
        if (above <= 0 || above > face.ascent)
            above = face.ascent / 3;
        painter.fillRect(QRect(x, baseline - above - thickness / 2, width, thickness), color);
    }
}
