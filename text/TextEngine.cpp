/*
 * Text is measured at the logical size but, on a scaled painter, drawn at the device's size.
 * Measuring opens the face, shapes the text and returns the run's advance. Drawing first lets
 * glyph work done ahead for that face settle, then opens it, shapes, fills the background, and
 * hands the run to the compositor before adding lines. Screen drawing first asks whether the
 * painter is a plain scale other than 1; if so, a larger or smaller copy of the face is shaped and
 * placed in device coordinates, otherwise the logical face is used. A face that cannot be opened
 * ends each path before anything is painted.
 */
#include "TextEngine.h"

#include <QPainter>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace {

// A logical rectangle on the device, its edges rounded to the nearest device
// pixel: two cells that share an edge share it on the device too, with no
// gap and no overlap at a fractional ratio.
QRect onDevicePixels(const QTransform &toDevice, const QRect &r)
{
    // The edges are rounded, not the width: at ratio 1.5, cells 0..1 and 1..2 have edges 0, 1.5
    // and 3, which become 0, 2 and 3, so the cells are 2 and 1 pixels wide. QRectF matters here,
    // since its right() is left plus width, while QRect's is one less.
    const QRectF m = toDevice.mapRect(QRectF(r));
    const int left = qRound(m.left()), top = qRound(m.top());
    return QRect(left, top, qRound(m.right()) - left, qRound(m.bottom()) - top);
}

// The advance of a run shaped on the device, in logical pixels, for the
// background behind it.
int logicalWidth(const ShapedRun &run, qreal ratio)
{
    // Rounded up so that the background covers the last partial pixel: 25 device pixels at ratio
    // 1.5 are 16.67 logical ones, hence 17. A negative advance becomes 0.
    return std::max(0, int(std::ceil(run.width / ratio)));
}

// Paints in device pixels until it goes: the world transform undoes the
// device's scale (and keeps its shift).
class DevicePixels {
public:
    DevicePixels(QPainter &painter, const QTransform &toDevice) : m_painter(painter)
    {
        m_painter.save();
        // Qt applies the left factor first: a device point goes back to logical space, then
        // through the painter's old world transform. At a scale of 1.5, x = 30 becomes 20 and
        // lands on device pixel 30 again. Coordinates passed while this object lives must
        // therefore already be mapped by toDevice.
        m_painter.setWorldTransform(toDevice.inverted() * m_painter.worldTransform());
    }
    ~DevicePixels() { m_painter.restore(); }
    DevicePixels(const DevicePixels &) = delete;
    DevicePixels &operator=(const DevicePixels &) = delete;

private:
    QPainter &m_painter;
};

} // namespace

TextEngine::TextEngine() = default;

TextEngine::~TextEngine() = default;

std::optional<TextEngine::Run> TextEngine::layout(const SampleFace &face, QStringView text)
{
    const FaceCache::OpenFace f = acquire(face);
    if (!f)
        return std::nullopt;
    return shape(f, face, text);
}

std::optional<int> TextEngine::width(const SampleFace &face, QStringView text)
{
    const FaceCache::OpenFace f = acquire(face);
    if (!f)
        return std::nullopt;
    // Tested after the face is opened, so an empty text in a face that cannot be opened still
    // gives nothing, not 0.
    if (text.isEmpty())
        return 0;
    return shape(f, face, text).width;
}

std::optional<QList<int>> TextEngine::widths(const SampleFace &face, const QStringList &texts)
{
    const FaceCache::OpenFace f = acquire(face);
    if (!f)
        return std::nullopt;
    QList<int> result;
    result.reserve(texts.size());
    // An empty text still adds its 0, which keeps result[i] the width of texts[i].
    for (const QString &t : texts)
        result.append(t.isEmpty() ? 0 : shape(f, face, t).width);
    return result;
}

bool TextEngine::isSymbolFace(const SampleFace &face)
{
    const FaceCache::OpenFace f = acquire(face);
    // A face that cannot be opened gives the same answer as one without a symbol map.
    if (!f)
        return false;
    for (int i = 0; i < f.ft->num_charmaps; ++i)
        if (f.ft->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL)
            return true;
    return false;
}

const TextEngine::Glyph &TextEngine::glyph(const SampleFace &face, std::uint32_t id, RenderTarget target)
{
    // Settling comes before the lookup, so that a glyph a helper is already rendering is taken in
    // first.
    m_ahead.settleFor(face, target);
    const FaceCache::OpenFace f = acquire(face);
    if (!f)
        return m_glyphs.failed();
    return m_glyphs.glyph(f, face, id, target);
}

std::optional<SampleFace> TextEngine::deviceFace(const SampleFace &face, qreal ratio)
{
    // Written as !(ratio > 0) so that NaN is refused along with zero and negative ratios.
    if (!(ratio > 0) || ratio > 16 || qFuzzyCompare(ratio, qreal(1)))
        return std::nullopt;
    // Size 13 at ratio 1.5 is 19.5, rounded to 20; size 1500 would be 2250, past the limit, and
    // gives nothing.
    const qint64 px = qRound64(face.px * ratio);
    if (px > MaxDevicePixels || px < 1)
        return std::nullopt;
    SampleFace d = face;
    d.px = int(px);
    // Each is rounded on its own, so their sum can differ from the scaled line height: 11 and 3 at
    // 1.5 give 17 + 5 = 22, not 21. Backgrounds are for this reason sized from the logical face.
    d.ascent = qRound(face.ascent * ratio);
    d.descent = qRound(face.descent * ratio);
    return d;
}

qreal TextEngine::pixelRatio(const QPainter &painter)
{
    // The painter's own map to device pixels, not its device's ratio: a
    // widget rendered into an image of another ratio paints with the
    // widget as its device.
    const QTransform t = painter.deviceTransform();
    // Rotation, shear, mirroring and unequal scales all answer 1, which deviceFace() turns down,
    // so such painters get the logical face.
    if (t.type() > QTransform::TxScale || !(t.m11() > 0) || !qFuzzyCompare(t.m11(), t.m22()))
        return 1;
    return t.m11();
}

std::optional<TextEngine::OnDevice> TextEngine::onDevice(const QPainter &painter, const SampleFace &face)
{
    // Only a plain scale, with a shift, puts glyph pixels on device pixels;
    // a painter turned or sheared draws the logical face.
    const qreal ratio = pixelRatio(painter);
    std::optional<SampleFace> d = deviceFace(face, ratio);
    if (!d)
        return std::nullopt;
    // The transform is copied now because DevicePixels later changes the painter's own.
    return OnDevice{*d, painter.deviceTransform(), ratio};
}

std::optional<int> TextEngine::drawOnDevice(QPainter &painter, const OnDevice &dev, const SampleFace &face, int x,
                                            int top, QStringView text, const Paint &paint)
{
    const SampleFace &d = dev.face;
    // Settled and opened with the device-size face, since its glyphs are the ones placed below,
    // not those of the logical face.
    m_ahead.settleFor(d, RenderTarget::Screen);
    const FaceCache::OpenFace f = acquire(d);
    if (!f)
        return std::nullopt;
    m_glyphs.allowFor(dev.ratio);
    const Run run = shape(f, d, text);
    const int width = logicalWidth(run, dev.ratio);
    // The fill, and the visible area after it, use logical coordinates and so must come before
    // DevicePixels is made.
    if (paint.background.isValid())
        painter.fillRect(QRect(x, top, width, face.ascent + face.descent), paint.background);
    const QRect visible = onDevicePixels(dev.toDevice, Compositor::visibleArea(painter));
    // The whole baseline is mapped and then rounded once: top 10 and ascent 11 at ratio 1.5 give
    // 31.5, so row 32.
    const QPointF origin = dev.toDevice.map(QPointF(x, top + face.ascent));
    const int dx = qRound(origin.x()), baseline = qRound(origin.y());
    const DevicePixels pixels(painter, dev.toDevice);
    if (!visible.isEmpty()) {
        const GlyphCache::Holding holding(m_glyphs);
        Compositor::Layer layer;
        m_compositor.place(layer, f, d, dx, baseline, run, visible);
        Compositor::composite(painter, layer, visible, paint.color);
    }
    // The line's length comes from the rounded logical width, so that it matches the background: a
    // run of 25 at 1.5 gives 17, then 26 device pixels.
    if (paint.underline || paint.strikeOut)
        Compositor::drawLines(painter, f, d, dx, baseline, qRound(width * dev.ratio), paint.color, paint.underline,
                              paint.strikeOut);
    // Logical pixels, but from the device-size shaping, so this can differ from what width()
    // measures.
    return width;
}

bool TextEngine::drawManyOnDevice(QPainter &painter, const OnDevice &dev, const SampleFace &face,
                                  const QList<QPoint> &at, const QStringList &texts, const Paint &paint)
{
    const SampleFace &d = dev.face;
    m_ahead.settleFor(d, RenderTarget::Screen);
    const FaceCache::OpenFace f = acquire(d);
    if (!f)
        return false;
    m_glyphs.allowFor(dev.ratio);
    const QRect visible = onDevicePixels(dev.toDevice, Compositor::visibleArea(painter));
    // The runs are kept because the work takes two passes: backgrounds in logical coordinates,
    // then glyphs and lines in device ones. Filling every background first also keeps a later
    // cell's fill from covering glyphs that reach out of an earlier cell.
    std::vector<Run> runs;
    runs.reserve(std::size_t(texts.size()));
    // Stops at the shorter list; runs then holds just the paired texts, which bounds the second
    // loop's index into at.
    for (qsizetype i = 0; i < texts.size() && i < at.size(); ++i) {
        runs.push_back(shape(f, d, texts.at(i)));
        if (paint.background.isValid())
            painter.fillRect(QRect(at.at(i).x(), at.at(i).y(), logicalWidth(runs.back(), dev.ratio),
                                   face.ascent + face.descent),
                             paint.background);
    }
    const DevicePixels pixels(painter, dev.toDevice);
    const GlyphCache::Holding holding(m_glyphs);
    Compositor::Layer layer;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const QPointF origin = dev.toDevice.map(QPointF(at.at(qsizetype(i)).x(), at.at(qsizetype(i)).y() + face.ascent));
        const int dx = qRound(origin.x()), baseline = qRound(origin.y());
        if (!visible.isEmpty())
            m_compositor.place(layer, f, d, dx, baseline, runs[i], visible);
        if (paint.underline || paint.strikeOut)
            Compositor::drawLines(painter, f, d, dx, baseline, qRound(logicalWidth(runs[i], dev.ratio) * dev.ratio),
                                  paint.color, paint.underline, paint.strikeOut);
    }
    if (!visible.isEmpty())
        Compositor::composite(painter, layer, visible, paint.color);
    return true;
}

std::optional<int> TextEngine::draw(QPainter &painter, const SampleFace &face, int x, int top, QStringView text,
                                    const Paint &paint)
{
    // Paper skips this and keeps the logical face, whatever the painter's scale.
    if (paint.target == RenderTarget::Screen)
        if (const std::optional<OnDevice> dev = onDevice(painter, face))
            return drawOnDevice(painter, *dev, face, x, top, text, paint);
    m_ahead.settleFor(face, paint.target);
    const FaceCache::OpenFace f = acquire(face);
    if (!f)
        return std::nullopt;
    const Run run = shape(f, face, text);
    // Only the fill and the lines hold the width at 0 or more; the value returned is the run's
    // own.
    if (paint.background.isValid())
        painter.fillRect(QRect(x, top, std::max(run.width, 0), face.ascent + face.descent), paint.background);
    const int baseline = top + face.ascent;
    if (paint.target == RenderTarget::Paper)
        m_compositor.drawOnPaper(painter, f, face, x, baseline, run, paint.color);
    else
        m_compositor.drawOnScreen(painter, f, face, x, baseline, run, paint.color);
    if (paint.underline || paint.strikeOut)
        Compositor::drawLines(painter, f, face, x, baseline, std::max(run.width, 0), paint.color, paint.underline,
                              paint.strikeOut);
    return run.width;
}

bool TextEngine::drawMany(QPainter &painter, const SampleFace &face, const QList<QPoint> &at,
                          const QStringList &texts, const Paint &paint)
{
    if (const std::optional<OnDevice> dev = onDevice(painter, face))
        return drawManyOnDevice(painter, *dev, face, at, texts, paint);
    m_ahead.settleFor(face, RenderTarget::Screen);
    const FaceCache::OpenFace f = acquire(face);
    if (!f)
        return false;
    const QRect visible = Compositor::visibleArea(painter);
    const GlyphCache::Holding holding(m_glyphs);
    // One layer collects the glyphs of all the texts and is composited after the loop, so
    // backgrounds and lines reach the painter before any glyph does.
    Compositor::Layer layer;
    for (qsizetype i = 0; i < texts.size() && i < at.size(); ++i) {
        const Run run = shape(f, face, texts.at(i));
        const int x = at.at(i).x(), top = at.at(i).y();
        if (paint.background.isValid())
            painter.fillRect(QRect(x, top, std::max(run.width, 0), face.ascent + face.descent), paint.background);
        if (!visible.isEmpty())
            m_compositor.place(layer, f, face, x, top + face.ascent, run, visible);
        if (paint.underline || paint.strikeOut)
            Compositor::drawLines(painter, f, face, x, top + face.ascent, std::max(run.width, 0), paint.color,
                                  paint.underline, paint.strikeOut);
    }
    if (!visible.isEmpty())
        Compositor::composite(painter, layer, visible, paint.color);
    return true;
}
