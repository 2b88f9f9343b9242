#pragma once

#include "FaceCache.h"
#include "FaceCatalogue.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QPainter;
class QThreadPool;
typedef struct hb_buffer_t hb_buffer_t;

// What the engine draws a sample with: the face fontconfig picked, at a
// pixel size, with the bold and oblique the font system adds to it and the
// line's ascent and descent (from the line-height rule).
struct TextFace {
    int id = -1;
    const char *file = nullptr;
    int index = 0;
    int px = 1;
    bool bold = false;
    bool oblique = false;
    FaceCatalogue::Rendering rendering;
    int ascent = 0;
    int descent = 0;
};

// Our own text engine for samples: HarfBuzz shapes, FreeType renders each
// glyph into a cache, Qt paints the coverage masks in the text colour (on
// paper, the glyphs' outlines). A glyph FreeType cannot load or render is a
// hollow box; a face that cannot be opened reports so, and the caller draws
// something else.
class TextEngine {
public:
    // Rendered glyphs kept, in two halves: when the newer fills up, the older
    // goes; a glyph met again moves to the newer. Enough for the last few
    // screenfuls of rows, for paging back; more only costs memory.
    static constexpr std::size_t GlyphBytes = std::size_t(3) << 20;

    TextEngine();
    ~TextEngine();
    TextEngine(const TextEngine &) = delete;
    TextEngine &operator=(const TextEngine &) = delete;

    // Advance of the shaped text in pixels; nothing when the face cannot be
    // opened.
    std::optional<int> width(const TextFace &face, QStringView text);
    // Advances of many texts, the face opened once for all of them.
    std::optional<QList<int>> widths(const TextFace &face, const QStringList &texts);

    struct Paint {
        QColor color;
        QColor background;   // filled behind the text's advance and line; none if invalid
        bool underline = false;
        bool strikeOut = false;
        bool paper = false;  // outlines rather than rendered glyphs
    };
    // The text with its line's top-left at (x, top). Nothing drawn when the
    // face cannot be opened; else the width drawn.
    std::optional<int> draw(QPainter &painter, const TextFace &face, int x, int top, QStringView text,
                            const Paint &paint);

    // A text a paint is about to draw, with the line's left end at x and the
    // part from left to right (device pixels) visible; on paper, as outlines.
    struct Request {
        TextFace face;
        QString text;
        int x = 0;
        int left = 0;
        int right = 0;
        bool paper = false;
    };
    // Renders ahead, on several threads, what drawing these texts will need:
    // faces not yet open are opened and kept, glyphs not yet cached are
    // rendered into the cache. Drawing them afterwards is then mostly
    // copying. Doing nothing here changes nothing but the time.
    void prepare(std::vector<Request> requests);
    // The same in steps: between begin() and finish() the requests given to
    // submit() are rendered on other threads while this one goes on (it may
    // measure and draw as usual; the face cache evicts nothing meanwhile);
    // finish() joins in and takes what they made into the caches. Drawing
    // in a face meanwhile first waits for that face's glyphs (and those
    // submitted before them) and takes them in, while the rest go on.
    // begin() and finish() nest.
    void begin();
    void submit(std::vector<Request> requests);
    void finish();
    // Between begin() and finish().
    bool preparing() const;
    // Threads prepare() uses, this one included (1: it does nothing); one
    // per core up to 8 unless set.
    void setThreads(int threads);
    int threads() const { return m_threads; }

    // Many texts in one face on screen, the line of text i with its top-left
    // at at[i], each on its background, as draw() would draw them one by
    // one but composited at once. False, and nothing drawn, when the face
    // cannot be opened.
    bool drawMany(QPainter &painter, const TextFace &face, const QList<QPoint> &at, const QStringList &texts,
                  const Paint &paint);

    // Whether the face's own character map is a Microsoft symbol map.
    bool isSymbolFace(const TextFace &face);

    // The hollow box that stands for a glyph that cannot be drawn, with the
    // baseline at y = 0, `advance` wide.
    static QPainterPath missingBox(int advance, int ascent, int px);

    FaceCache &faces() { return m_faces; }
    std::size_t glyphBytes() const { return m_new.bytes + m_old.bytes; }
    // Glyphs rendered on this thread when drawn, not ahead (tests).
    int rendersHere() const { return m_rendersHere; }

    struct Placed {
        std::uint32_t glyph = 0;
        int x = 0;          // from the origin, in pixels
        int y = 0;          // down from the baseline
        int advance = 0;
    };
    struct Run {
        std::vector<Placed> glyphs;
        int width = 0;
    };
    // The glyphs of a text as drawn, for tests and for drawing.
    std::optional<Run> layout(const TextFace &face, QStringView text);

    struct Glyph {
        // Coverage, a byte a pixel, or colour (premultiplied ARGB32), rows
        // packed. The cache owns the bytes: valid while the glyph is cached.
        const uchar *bits = nullptr;
        int width = 0;
        int height = 0;
        int left = 0;       // from the pen position, at the image's own size
        int top = 0;        // above the baseline
        double scale = 1;   // bitmap strikes drawn at another size
        QPainterPath path;  // paper: the outline in pixels, baseline at 0
        bool failed = false;
        bool colour = false;
        int bytesPerLine() const { return colour ? width * 4 : width; }
        std::size_t byteCount() const { return std::size_t(bytesPerLine()) * std::size_t(height); }
        // The bits as an image (Alpha8 or ARGB32 premultiplied), not a copy.
        QImage image() const;
    };
    // The cached rendering of one glyph (screen or paper).
    const Glyph &glyph(const TextFace &face, std::uint32_t glyph, bool paper);

private:
    struct Key {
        std::uint64_t serial;
        std::uint32_t glyph;
        std::uint32_t mode;
        int px;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &k, size_t seed) noexcept
    {
        return qHashMulti(seed, k.serial, k.glyph, k.mode, k.px);
    }

    FaceCache::Face acquire(const TextFace &face);
    const Glyph &glyph(const FaceCache::Face &f, const TextFace &face, std::uint32_t glyph, bool paper);
    Run shape(const FaceCache::Face &f, const TextFace &face, QStringView text);
    Run shape(hb_buffer_t *buffer, const FaceCache::Face &f, const TextFace &face, QStringView text) const;
    struct Job;
    struct Session;
    void runJobs(Session &s, int slot, std::size_t end);
    void settle(Session &s, std::size_t end);
    // Before drawing in a face: the rendering ahead of its glyphs, if any
    // is under way, finished and taken in.
    void settleFor(const TextFace &face, bool paper);
    // The texts rendered ahead together: one face, size and rendering mode.
    quint64 groupOf(const TextFace &face, bool paper) const
    {
        return (quint64(quint32(face.id)) << 32) | (quint64(pixels(face)) << 9) | mode(face, paper);
    }
    static int pixels(const TextFace &face);
    void run(Job &job, int slot);
    bool cached(const Key &key) const { return m_new.glyphs.contains(key) || m_old.glyphs.contains(key); }
    static bool visible(const Placed &p, const TextFace &face, int x, int left, int right);
    // Bytes for many glyphs in a few large blocks, handed out in order and
    // freed all at once: a cache half of thousands of glyphs is freed as a
    // few dozen blocks, not as thousands of images.
    class Blocks {
    public:
        Blocks() = default;
        Blocks(Blocks &&o) noexcept { *this = std::move(o); }
        Blocks &operator=(Blocks &&o) noexcept
        {
            m_blocks = std::move(o.m_blocks);
            m_at = std::exchange(o.m_at, nullptr);
            m_left = std::exchange(o.m_left, 0);
            return *this;
        }
        // Room for n bytes, 16-aligned; null when memory is out.
        uchar *take(std::size_t n);
        void clear();
    private:
        std::vector<std::unique_ptr<uchar[]>> m_blocks;
        uchar *m_at = nullptr;
        std::size_t m_left = 0;
    };
    struct Half {
        QHash<Key, Glyph> glyphs;
        Blocks bits;
        std::size_t bytes = 0;
    };
    // Glyphs rendered go into `into` (a job's own blocks, or this thread's
    // scratch); store() copies them into the cache's.
    Glyph render(const FaceCache::Face &f, const TextFace &face, std::uint32_t glyph, bool paper,
                 Blocks &into) const;
    void store(const Key &key, Glyph &&g);
    // While a paint holds glyphs' bits, a cache half pushed out waits to be
    // freed until the paint ends.
    struct Holding;
    int m_holding = 0;
    std::vector<Half> m_dropped;
    void dropHalf(Half &&half);
    std::uint32_t mode(const TextFace &face, bool paper) const;
    int boldStrength(const FaceCache::Face &f) const;   // 26.6, at the face's size
    struct Layer;
    void place(Layer &layer, const FaceCache::Face &f, const TextFace &face, int x, int baseline, const Run &run,
               const QRect &visible);
    static void composite(QPainter &painter, const Layer &layer, const QRect &visible, const QColor &color);
    void drawOnScreen(QPainter &painter, const FaceCache::Face &f, const TextFace &face, int x, int baseline,
                      const Run &run, const QColor &color);
    void drawOnPaper(QPainter &painter, const FaceCache::Face &f, const TextFace &face, int x, int baseline,
                     const Run &run, const QColor &color);
    void drawLines(QPainter &painter, const FaceCache::Face &f, const TextFace &face, int x, int baseline,
                   int width, const QColor &color, bool underline, bool strikeOut);

    struct RunKey {
        std::uint64_t serial;
        int px;
        bool bold;
        std::u16string text;   // a short one needs no allocation
        bool operator==(const RunKey &) const = default;
    };
    friend size_t qHash(const RunKey &k, size_t seed) noexcept
    {
        return qHashMulti(seed, k.serial, k.px, k.bold, QStringView(k.text.data(), qsizetype(k.text.size())));
    }

    // Short texts only: longer ones are shaped every time.
    static std::optional<RunKey> runKey(const FaceCache::Face &f, const TextFace &face, QStringView text);
    void keepRun(RunKey &&key, const Run &run);

    FaceCache m_faces;
    // Short texts shaped: the map measures and then draws the same cells,
    // and the rows a helper shaped are drawn here. Two generations, as the
    // glyphs: when the newer is full, the older goes.
    QHash<RunKey, Run> m_runs, m_oldRuns;
    hb_buffer_t *m_buffer = nullptr;
    Half m_new, m_old;
    Blocks m_scratch;
    int m_rendersHere = 0;
    Glyph m_failed;
    std::unique_ptr<QThreadPool> m_pool;
    std::unique_ptr<Session> m_session;
    // The helpers' FreeType libraries free to take: one thread at a time
    // holds a slot, to open, use and close faces in it.
    std::mutex m_slotLock;
    std::vector<int> m_freeSlots;
    int m_slotsMade = 0;
    int takeSlot();
    bool takeSlot(int slot);
    void giveSlot(int slot);
    void closeDead();
    int m_threads = 1;
};
