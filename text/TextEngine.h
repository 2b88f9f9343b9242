#pragma once

#include "Compositor.h"
#include "FaceCache.h"
#include "GlyphCache.h"
#include "GlyphRasteriser.h"
#include "RenderAhead.h"
#include "RenderTarget.h"
#include "RenderedGlyph.h"
#include "SampleRequest.h"
#include "ShapedRun.h"
#include "ShapedRunCache.h"
#include "SampleFace.h"
#include "TextShaper.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPoint>
#include <QStringList>
#include <QStringView>
#include <QTransform>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

// Our own text engine for samples: HarfBuzz shapes (TextShaper, with the
// short texts kept in a ShapedRunCache), FreeType renders each glyph
// (GlyphRasteriser) into a cache (GlyphCache), helper threads render ahead
// what a paint will need (RenderAhead), and the glyphs go on the painter
// in the text colour (Compositor; on paper, the glyphs' outlines). A glyph
// FreeType cannot load or render is a hollow box; a face that cannot be
// opened reports so, and the caller draws something else.
class TextEngine {
public:
    using Placed = PlacedGlyph;
    using Run = ShapedRun;
    using Glyph = RenderedGlyph;

    TextEngine();
    ~TextEngine();
    TextEngine(const TextEngine &) = delete;
    TextEngine &operator=(const TextEngine &) = delete;

    // Advance of the shaped text in pixels; nothing when the face cannot be
    // opened.
    std::optional<int> width(const SampleFace &face, QStringView text);
    // Advances of many texts, the face opened once for all of them.
    std::optional<QList<int>> widths(const SampleFace &face, const QStringList &texts);

    struct Paint {
        QColor color;
        QColor background;   // filled behind the text's advance and line; none if invalid
        bool underline = false;
        bool strikeOut = false;
        RenderTarget target = RenderTarget::Screen;
    };
    // The text with its line's top-left at (x, top). Nothing drawn when the
    // face cannot be opened; else the width drawn.
    std::optional<int> draw(QPainter &painter, const SampleFace &face, int x, int top, QStringView text,
                            const Paint &paint);

    // Renders ahead, on several threads, what drawing these texts will need:
    // faces not yet open are opened and kept, glyphs not yet cached are
    // rendered into the cache. Drawing them afterwards is then mostly
    // copying. Doing nothing here changes nothing but the time.
    void prepare(std::vector<SampleRequest> requests) { m_ahead.prepare(std::move(requests)); }
    // The same in steps: between begin() and finish() the requests given to
    // submit() are rendered on other threads while this one goes on (it may
    // measure and draw as usual; the face cache evicts nothing meanwhile);
    // finish() joins in and takes what they made into the caches. Drawing
    // in a face meanwhile first waits for that face's glyphs (and those
    // submitted before them) and takes them in, while the rest go on.
    // begin() and finish() nest.
    void begin() { m_ahead.begin(); }
    void submit(std::vector<SampleRequest> requests) { m_ahead.submit(std::move(requests)); }
    void finish() { m_ahead.finish(); }
    // Between begin() and finish().
    bool preparing() const { return m_ahead.preparing(); }

    // Many texts in one face on screen, the line of text i with its top-left
    // at at[i], each on its background, as draw() would draw them one by
    // one but composited at once. False, and nothing drawn, when the face
    // cannot be opened.
    bool drawMany(QPainter &painter, const SampleFace &face, const QList<QPoint> &at, const QStringList &texts,
                  const Paint &paint);

    // On a device whose pixels are smaller than the layout's (a HiDPI
    // screen, a QImage with a device pixel ratio) samples are shaped and
    // rendered at the device's size and placed on its pixels, so that they
    // are as sharp as at ratio 1; widths are still measured at the logical
    // size, and the glyphs, placed from the device size's shaping, are cut
    // at the edges of their clip in device pixels. The face at `ratio`
    // times its size, or nothing where the logical face is drawn as it is:
    // at ratio 1, and past MaxDevicePixels.
    static std::optional<SampleFace> deviceFace(const SampleFace &face, qreal ratio);
    // The ratio of device to logical pixels a painter draws at: its device's
    // pixel ratio (with any scale of its own); 1 where it is not a plain
    // scale.
    static qreal pixelRatio(const QPainter &painter);
    // No glyph on screen is rendered larger than this (the largest size the
    // font system gives): a sample that would be is rendered at its logical
    // size and scaled by the painter, as every sample was before.
    static constexpr int MaxDevicePixels = 2048;

    // Whether the face's own character map is a Microsoft symbol map.
    bool isSymbolFace(const SampleFace &face);

    // The hollow box that stands for a glyph that cannot be drawn, with the
    // baseline at y = 0, `advance` wide.
    static QPainterPath missingBox(int advance, int ascent, int px)
    {
        return GlyphRasteriser::missingBox(advance, ascent, px);
    }

    FaceCache &faces() { return m_faces; }

    // The glyphs of a text as drawn, for tests and for drawing.
    std::optional<Run> layout(const SampleFace &face, QStringView text);

    // The cached rendering of one glyph (screen or paper).
    const Glyph &glyph(const SampleFace &face, std::uint32_t glyph, RenderTarget target);

private:
    // Counters and the helpers' thread count, for tests (TextEngineTesting.h).
    friend class TextEngineTestAccess;

    // A paint whose device pixels the samples are drawn on: the face at the
    // device's size and the painter's map from logical to device pixels.
    struct OnDevice {
        SampleFace face;
        QTransform toDevice;
        qreal ratio = 1;
    };
    static std::optional<OnDevice> onDevice(const QPainter &painter, const SampleFace &face);
    std::optional<int> drawOnDevice(QPainter &painter, const OnDevice &dev, const SampleFace &face, int x, int top,
                                    QStringView text, const Paint &paint);
    bool drawManyOnDevice(QPainter &painter, const OnDevice &dev, const SampleFace &face, const QList<QPoint> &at,
                          const QStringList &texts, const Paint &paint);

    FaceCache::OpenFace acquire(const SampleFace &face) { return m_ahead.acquire(face); }
    Run shape(const FaceCache::OpenFace &f, const SampleFace &face, QStringView text)
    {
        return m_runs.shape(m_shaper, f, face, text);
    }

    // Declared in the order they depend on each other: the helpers are gone
    // before anything they work on.
    FaceCache m_faces;
    ShapedRunCache m_runs;
    TextShaper m_shaper;
    GlyphCache m_glyphs;
    Compositor m_compositor{m_glyphs};
    RenderAhead m_ahead{m_faces, m_glyphs, m_runs, m_shaper};
};
