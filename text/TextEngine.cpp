#include "TextEngine.h"

#include "ProcessSettings.h"

#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <utility>

namespace {

// fontconfig's synthetic oblique.
constexpr double ObliqueShear = 0.2;

// Whatever advances a font claims, positions stay far inside an int.
int roundPixels(double fixed26_6) { return int(std::lround(std::clamp(fixed26_6 / 64.0, -1e9, 1e9))); }

// A glyph wider or taller than this many ems is damage, not design, and is
// drawn as a box rather than rendered into a huge bitmap.
constexpr long MaxGlyphEms = 8;

constexpr std::size_t aligned(std::size_t n) { return (n + 15) & ~std::size_t(15); }

// What a cached glyph holds: its entry, its bits and its outline.
std::size_t costOf(const TextEngine::Glyph &g)
{
    return sizeof g + 16 + aligned(g.byteCount()) + std::size_t(g.path.elementCount()) * 24;
}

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
QPainterPath TextEngine::missingBox(int advance, int ascent, int px)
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

namespace {

// A helper's heap (glibc keeps one per thread) grown once, in one step, to
// what rendering ahead allocates: glibc grows a thread's heap page by page,
// whatever the top pad says (that is the main heap's), and each step stalls
// the other threads' page faults (applyTextProcessSettings()): a
// thousand steps in the first minutes of paging, 3-10 ms jobs where 1-2 is
// usual.
constexpr std::size_t HelperHeap = std::size_t(6) << 20;
static_assert(HelperHeap < TextMmapThreshold, "a block of the heap's, not a mapping");

void growHeapOnce()
{
    static thread_local bool grown = false;
    if (grown)
        return;
    grown = true;
    // Freed at once: what stays is the heap's reach, not its memory.
    if (auto *block = static_cast<volatile unsigned char *>(std::malloc(HelperHeap))) {
        block[0] = 0;
        std::free(const_cast<unsigned char *>(block));
    }
}

} // namespace

TextEngine::TextEngine() : m_buffer(hb_buffer_create()), m_threads(std::clamp(QThread::idealThreadCount(), 1, 8))
{
    m_failed.failed = true;
}


FaceCache::Face TextEngine::acquire(const TextFace &face)
{
    const FaceCache::Face f = m_faces.acquire(face.id, face.file, face.index, pixels(face));
    if (m_faces.deadCount() > 0)
        closeDead();
    return f;
}

int TextEngine::pixels(const TextFace &face)
{
    // Beyond any size asked for, and a size FreeType takes.
    return std::clamp(face.px, 1, 16384);
}

int TextEngine::boldStrength(const FaceCache::Face &f) const
{
    // As FreeType's own emboldening: a 24th of the em.
    return int(FT_MulFix(f.ft->units_per_EM, f.ft->size->metrics.y_scale) / 24);
}

std::uint32_t TextEngine::mode(const TextFace &face, bool paper) const
{
    const FaceCatalogue::Rendering &r = face.rendering;
    return (paper ? 1u : 0u) | (face.bold ? 2u : 0u) | (face.oblique ? 4u : 0u) | (r.antialias ? 8u : 0u)
         | (r.hinting ? 16u : 0u) | (r.autohint ? 32u : 0u) | (std::uint32_t(r.hintStyle & 3) << 6)
         | (r.hasMatrix ? 256u : 0u);
}

TextEngine::Run TextEngine::shape(hb_buffer_t *buffer, const FaceCache::Face &f, const TextFace &face,
                                  QStringView text) const
{
    Run run;
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()), int(text.size()), 0,
                        int(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(f.hb, buffer, nullptr, 0);
    unsigned int n = 0;
    const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &n);
    const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &n);
    const int bold = face.bold && !f.bitmapOnly ? boldStrength(f) : 0;
    run.glyphs.reserve(n);
    double pen = 0;
    for (unsigned int i = 0; i < n; ++i) {
        const double advance = pos[i].x_advance ? double(pos[i].x_advance) + bold : 0.0;
        Placed p;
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

std::optional<TextEngine::RunKey> TextEngine::runKey(const FaceCache::Face &f, const TextFace &face,
                                                     QStringView text)
{
    if (text.size() > 64)
        return std::nullopt;
    return RunKey{f.serial, f.px, face.bold, std::u16string(text.utf16(), std::size_t(text.size()))};
}

void TextEngine::keepRun(RunKey &&key, const Run &run)
{
    // A screenful of rows, the pane and the map's cells, several times over.
    constexpr qsizetype RunsKept = 2048;
    if (m_runs.size() >= RunsKept) {
        m_oldRuns = std::exchange(m_runs, {});
        m_runs.reserve(RunsKept);
    }
    m_runs.insert(std::move(key), run);
}

TextEngine::Run TextEngine::shape(const FaceCache::Face &f, const TextFace &face, QStringView text)
{
    std::optional<RunKey> key = runKey(f, face, text);
    if (!key)
        return shape(m_buffer, f, face, text);
    if (auto it = m_runs.constFind(*key); it != m_runs.constEnd())
        return *it;
    if (auto it = m_oldRuns.constFind(*key); it != m_oldRuns.constEnd()) {
        const Run run = *it;
        keepRun(std::move(*key), run);
        return run;
    }
    Run run = shape(m_buffer, f, face, text);
    keepRun(std::move(*key), run);
    return run;
}

std::optional<TextEngine::Run> TextEngine::layout(const TextFace &face, QStringView text)
{
    const FaceCache::Face f = acquire(face);
    if (!f)
        return std::nullopt;
    return shape(f, face, text);
}

std::optional<int> TextEngine::width(const TextFace &face, QStringView text)
{
    const FaceCache::Face f = acquire(face);
    if (!f)
        return std::nullopt;
    if (text.isEmpty())
        return 0;
    return shape(f, face, text).width;
}

std::optional<QList<int>> TextEngine::widths(const TextFace &face, const QStringList &texts)
{
    const FaceCache::Face f = acquire(face);
    if (!f)
        return std::nullopt;
    QList<int> result;
    result.reserve(texts.size());
    for (const QString &t : texts)
        result.append(t.isEmpty() ? 0 : shape(f, face, t).width);
    return result;
}

bool TextEngine::isSymbolFace(const TextFace &face)
{
    const FaceCache::Face f = acquire(face);
    if (!f)
        return false;
    for (int i = 0; i < f.ft->num_charmaps; ++i)
        if (f.ft->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL)
            return true;
    return false;
}

TextEngine::Glyph TextEngine::render(const FaceCache::Face &f, const TextFace &face, std::uint32_t id,
                                     bool paper, Blocks &into) const
{
    Glyph g;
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

// One thread's share of prepare(): a face of its own (kept when the cache
// does not have the face open yet, else a copy closed afterwards), the
// texts shaped or the glyphs given, rendered.
struct TextEngine::Job {
    const TextFace *face = nullptr;
    std::vector<const Request *> texts;           // shaped here when the face is not open
    std::vector<Run> runs;                        // of the texts, in order
    std::vector<std::uint32_t> glyphs;            // to render
    std::optional<std::uint64_t> serial;          // the open face's, for a copy
    FaceCache::Loose loose;
    std::vector<std::pair<std::uint32_t, Glyph>> rendered;
    Blocks bits;                                  // of the glyphs rendered
    bool paper = false;                           // outlines, not masks
    bool abandoned = false;
    bool done = false;                            // under the session's lock
};

bool TextEngine::visible(const Placed &p, const TextFace &face, int x, int left, int right)
{
    // Reaches well beyond the advance: italics and swashes overhang it.
    const int reach = std::max(face.px, 1) * 2;
    const int gx = x + p.x;
    return gx - reach < right && gx + p.advance + reach >= left;
}

void TextEngine::run(Job &job, int slot)
{
    try {
        const TextFace &face = *job.face;
        job.loose = m_faces.openLoose(slot, face.id, face.file, face.index, pixels(face));
        if (!job.loose)
            return;
        const FaceCache::Face f = FaceCache::faceOf(job.loose);
        if (!job.texts.empty()) {
            hb_buffer_t *buffer = hb_buffer_create();
            std::unordered_set<std::uint32_t> seen;
            job.runs.reserve(job.texts.size());
            for (const Request *r : job.texts) {
                job.runs.push_back(shape(buffer, f, face, r->text));
                for (const Placed &p : job.runs.back().glyphs)
                    if (visible(p, face, r->x, r->left, r->right) && seen.insert(p.glyph).second)
                        job.glyphs.push_back(p.glyph);
            }
            hb_buffer_destroy(buffer);
        }
        job.rendered.reserve(job.glyphs.size());
        for (const std::uint32_t g : job.glyphs)
            job.rendered.emplace_back(g, render(f, face, g, job.paper, job.bits));
    } catch (...) {
        // Out of memory on a helper thread: the paint does it all itself.
        job.abandoned = true;
        job.rendered.clear();
        job.bits.clear();
    }
    if (job.serial)
        job.loose.reset();
}

void TextEngine::setThreads(int threads)
{
    m_threads = std::clamp(threads, 1, 64);
    if (m_pool)
        m_pool->setMaxThreadCount(std::max(1, m_threads - 1));
}

// Rendering ahead under way: the requests given, the jobs made of them,
// and the helper threads taking them.
struct TextEngine::Session {
    int depth = 0;
    std::deque<std::vector<Request>> requests;   // jobs point into these
    std::deque<std::unique_ptr<Job>> jobs;
    std::mutex lock;                             // guards the jobs' list, their done and the two below
    std::size_t next = 0;                        // the next job to take
    int running = 0;
    std::condition_variable jobEnded;
    // Only this thread uses these.
    int started = 0;
    std::size_t taken = 0;                       // jobs before this one are in the caches
    QHash<quint64, std::size_t> pending;         // a face's group: the end of its last job
    QSemaphore ended;                            // once from each helper
};

TextEngine::~TextEngine()
{
    // No helper may outlive what it works on.
    if (preparing()) {
        m_session->depth = 1;
        finish();
    }
    if (m_pool)
        m_pool->waitForDone();
    hb_buffer_destroy(m_buffer);
}

void TextEngine::prepare(std::vector<Request> requests)
{
    begin();
    submit(std::move(requests));
    finish();
}

bool TextEngine::preparing() const
{
    return m_session && m_session->depth > 0;
}

void TextEngine::begin()
{
    if (m_threads < 2)
        return;
    if (!m_session)
        m_session = std::make_unique<Session>();
    Session &s = *m_session;
    if (s.depth++ > 0)
        return;
    if (!m_pool) {
        m_pool = std::make_unique<QThreadPool>();
        m_pool->setMaxThreadCount(m_threads - 1);
        m_pool->setExpiryTimeout(-1);
    }
    // Each helper opens its faces in a FreeType library of its own (this
    // thread's is slot 0), so that opening never waits for another thread;
    // while helpers run, the cache closes nothing. One slot more than
    // helpers: this thread takes it for its share of the jobs, so that
    // those faces too are closed on a helper when they are pushed out.
    if (m_slotsMade < m_threads) {
        m_faces.reserveSlots(m_threads);
        const std::lock_guard guard(m_slotLock);
        for (int slot = m_slotsMade + 1; slot <= m_threads; ++slot)
            m_freeSlots.push_back(slot);
        m_slotsMade = m_threads;
    }
    m_faces.holdTrim(true);
}

int TextEngine::takeSlot()
{
    const std::lock_guard guard(m_slotLock);
    if (m_freeSlots.empty())
        return 0;
    const int slot = m_freeSlots.back();
    m_freeSlots.pop_back();
    return slot;
}

bool TextEngine::takeSlot(int slot)
{
    const std::lock_guard guard(m_slotLock);
    const auto it = std::find(m_freeSlots.begin(), m_freeSlots.end(), slot);
    if (it == m_freeSlots.end())
        return false;
    m_freeSlots.erase(it);
    return true;
}

void TextEngine::giveSlot(int slot)
{
    const std::lock_guard guard(m_slotLock);
    m_freeSlots.push_back(slot);
}

// Faces pushed out of the cache are closed by a helper holding their slot,
// while this thread goes on painting.
void TextEngine::closeDead()
{
    if (!m_pool || m_faces.deadCount() == 0)
        return;
    for (int slot = 1; slot <= m_slotsMade; ++slot) {
        if (!m_faces.hasDead(slot) || !takeSlot(slot))
            continue;
        auto dead = std::make_shared<std::vector<FaceCache::Loose>>(m_faces.takeDead(slot));
        m_pool->start([this, slot, dead] {
            dead->clear();
            giveSlot(slot);
        });
    }
}

void TextEngine::submit(std::vector<Request> requests)
{
    if (!preparing() || requests.empty())
        return;
    Session &s = *m_session;
    // An open face's missing glyphs below this many are not worth opening
    // a copy of it; many more are split over several copies.
    constexpr std::size_t GlyphsForCopy = 8;
    constexpr std::size_t GlyphsPerCopy = 24;
    constexpr std::int64_t CopyBytes = std::int64_t(4) << 20;

    const std::vector<Request> &kept = s.requests.emplace_back(std::move(requests));
    // The texts of each face, size and rendering mode.
    QHash<quint64, std::vector<const Request *>> groups;
    std::vector<quint64> order;
    for (const Request &r : kept) {
        if (r.text.isEmpty() || r.left >= r.right || m_faces.hasFailed(r.face.id))
            continue;
        const quint64 key = groupOf(r.face, r.paper);
        auto &group = groups[key];
        if (group.empty())
            order.push_back(key);
        group.push_back(&r);
    }

    std::vector<std::unique_ptr<Job>> jobs;
    std::vector<quint64> groupOfJob;
    for (const quint64 key : order) {
        const std::vector<const Request *> &texts = groups[key];
        const TextFace &face = texts.front()->face;
        const bool paper = texts.front()->paper;
        if (!m_faces.openSerial(face.id)) {
            auto job = std::make_unique<Job>();
            job->face = &face;
            job->texts = texts;
            job->paper = paper;
            jobs.push_back(std::move(job));
            groupOfJob.push_back(key);
            continue;
        }
        // An open face: the glyphs it still lacks, split over copies of it.
        const FaceCache::Face f = acquire(face);
        if (!f)
            continue;
        Key k{f.serial, 0, mode(face, paper), f.px};
        std::vector<std::uint32_t> missing;
        std::unordered_set<std::uint32_t> seen;
        for (const Request *r : texts)
            for (const Placed &p : shape(f, face, r->text).glyphs) {
                k.glyph = p.glyph;
                if (visible(p, face, r->x, r->left, r->right) && !cached(k) && seen.insert(p.glyph).second)
                    missing.push_back(p.glyph);
            }
        if (missing.size() < GlyphsForCopy)
            continue;
        // Each copy holds what the face holds: a large font gets fewer.
        const std::size_t affordable = std::size_t(std::max<std::int64_t>(1, CopyBytes / std::max<std::int64_t>(f.fileSize, 1)));
        const std::size_t copies = std::clamp<std::size_t>(missing.size() / GlyphsPerCopy, 1,
                                                           std::min(std::size_t(m_threads), affordable));
        const std::size_t each = (missing.size() + copies - 1) / copies;
        for (std::size_t from = 0; from < missing.size(); from += each) {
            auto job = std::make_unique<Job>();
            job->face = &face;
            job->serial = f.serial;
            job->paper = paper;
            job->glyphs.assign(missing.begin() + std::ptrdiff_t(from),
                               missing.begin() + std::ptrdiff_t(std::min(missing.size(), from + each)));
            jobs.push_back(std::move(job));
            groupOfJob.push_back(key);
        }
    }
    if (jobs.empty())
        return;

    // Queued, and helpers started for them; this thread goes on with its
    // own work and joins in at finish().
    int start = 0;
    {
        const std::lock_guard guard(s.lock);
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            s.jobs.push_back(std::move(jobs[i]));
            s.pending.insert(groupOfJob[i], s.jobs.size());
        }
        const int waiting = int(s.jobs.size() - s.next);
        start = std::max(0, std::min(m_threads - 1 - s.running, waiting));
        s.running += start;
    }
    for (int i = 0; i < start; ++i) {
        ++s.started;
        m_pool->start([this, &s] {
            growHeapOnce();
            // No slot free (helpers closing faces hold some): the others and
            // finish() take the jobs.
            if (const int slot = takeSlot()) {
                runJobs(s, slot, SIZE_MAX);
                giveSlot(slot);
            }
            {
                const std::lock_guard guard(s.lock);
                --s.running;
            }
            s.ended.release();
        });
    }
}

// Takes the session's jobs before `end` one by one until none is left.
void TextEngine::runJobs(Session &s, int slot, std::size_t end)
{
    for (;;) {
        Job *job = nullptr;
        {
            const std::lock_guard guard(s.lock);
            if (s.next < std::min(end, s.jobs.size()))
                job = s.jobs[s.next++].get();
        }
        if (!job)
            return;
        run(*job, slot);
        {
            const std::lock_guard guard(s.lock);
            job->done = true;
        }
        s.jobEnded.notify_all();
    }
}

// Waits for the jobs before `end`, helping with those not taken yet, and
// takes what they made into the caches; the others go on.
void TextEngine::settle(Session &s, std::size_t end)
{
    {
        const std::lock_guard guard(s.lock);
        end = std::min(end, s.jobs.size());
    }
    if (end <= s.taken)
        return;
    const int slot = takeSlot();
    runJobs(s, slot, end);
    if (slot)
        giveSlot(slot);
    {
        std::unique_lock guard(s.lock);
        s.jobEnded.wait(guard, [&] {
            for (std::size_t i = s.taken; i < end; ++i)
                if (!s.jobs[i]->done)
                    return false;
            return true;
        });
    }
    for (std::size_t i = s.taken; i < end; ++i) {
        Job &job = *s.jobs[i];
        const TextFace &face = *job.face;
        std::uint64_t serial = 0;
        if (job.abandoned) {
            continue;
        } else if (job.serial) {
            serial = *job.serial;
        } else if (!job.loose) {
            m_faces.markFailed(face.id);
            continue;
        } else {
            FaceCache::Face f = m_faces.adopt(std::move(job.loose));
            if (!f)
                continue;
            serial = f.serial;
            // Shaped there, so this thread need not shape them again; at the
            // job's own size, whatever size the face already open is set to.
            f.px = pixels(face);
            for (std::size_t t = 0; t < job.runs.size() && t < job.texts.size(); ++t)
                if (std::optional<RunKey> key = runKey(f, face, job.texts[t]->text))
                    keepRun(std::move(*key), job.runs[t]);
        }
        Key k{serial, 0, mode(face, job.paper), pixels(face)};
        for (auto &[id, g] : job.rendered) {
            k.glyph = id;
            if (!cached(k))
                store(k, std::move(g));
        }
        job.rendered.clear();
        job.bits.clear();
    }
    // A face not taken in is left to its slot's thread.
    for (std::size_t i = s.taken; i < end; ++i)
        m_faces.bury(std::move(s.jobs[i]->loose));
    s.taken = end;
    s.pending.removeIf([end](const auto &group) { return group.value() <= end; });
}

void TextEngine::settleFor(const TextFace &face, bool paper)
{
    if (!preparing() || m_session->pending.isEmpty())
        return;
    if (auto it = m_session->pending.constFind(groupOf(face, paper)); it != m_session->pending.constEnd())
        settle(*m_session, *it);
}

void TextEngine::finish()
{
    if (!preparing() || --m_session->depth > 0)
        return;
    Session &s = *m_session;
    settle(s, SIZE_MAX);
    s.ended.acquire(s.started);
    s.started = 0;
    m_faces.holdTrim(false);
    s.jobs.clear();
    s.requests.clear();
    s.next = 0;
    s.taken = 0;
    s.pending.clear();
    m_faces.trim();
    closeDead();
}

uchar *TextEngine::Blocks::take(std::size_t n)
{
    // Large enough for a few hundred glyphs of a list row's size; a larger
    // glyph gets a block of its own.
    constexpr std::size_t BlockSize = 64 << 10;
    n = aligned(std::max<std::size_t>(n, 1));
    if (n > m_left) {
        const std::size_t size = n > BlockSize / 4 ? n : BlockSize;
        std::unique_ptr<uchar[]> block(new (std::nothrow) uchar[size]);
        if (!block)
            return nullptr;
        uchar *at = block.get();
        m_blocks.push_back(std::move(block));
        if (size == n)
            return at;
        m_at = at;
        m_left = size;
    }
    uchar *at = m_at;
    m_at += n;
    m_left -= n;
    return at;
}

void TextEngine::Blocks::clear()
{
    m_blocks.clear();
    m_at = nullptr;
    m_left = 0;
}

QImage TextEngine::Glyph::image() const
{
    if (!bits || width <= 0 || height <= 0)
        return {};
    return QImage(bits, width, height, bytesPerLine(),
                  colour ? QImage::Format_ARGB32_Premultiplied : QImage::Format_Alpha8);
}

// Holds the cache halves' bits while a paint places glyphs: their pieces
// point into them.
struct TextEngine::Holding {
    TextEngine &engine;
    explicit Holding(TextEngine &e) : engine(e) { ++engine.m_holding; }
    ~Holding()
    {
        if (--engine.m_holding == 0)
            engine.m_dropped.clear();
    }
};

void TextEngine::dropHalf(Half &&half)
{
    if (m_holding > 0)
        m_dropped.push_back(std::move(half));
    else if (m_pool)
        // Freed on a helper thread: a table of thousands takes milliseconds.
        m_pool->start([gone = std::make_shared<Half>(std::move(half))]() mutable { gone.reset(); });
}

void TextEngine::store(const Key &key, Glyph &&g)
{
    const std::size_t cost = costOf(g);
    // The older half goes, once the bits are copied (they may be its).
    std::optional<Half> gone;
    if (m_new.bytes + cost > GlyphBytes / 2) {
        gone = std::exchange(m_old, std::move(m_new));
        // Room for as many as the older half held: growing a table of
        // thousands step by step, inside a paint, takes milliseconds.
        m_new = {};
        m_new.glyphs.reserve(m_old.glyphs.size());
    }
    // Its bits go into the newer half's blocks, wherever they were made.
    if (g.bits) {
        uchar *to = m_new.bits.take(g.byteCount());
        if (!to) {
            g = m_failed;
        } else {
            std::memcpy(to, g.bits, g.byteCount());
            g.bits = to;
        }
    }
    m_new.glyphs.emplace(key, std::move(g));
    m_new.bytes += cost;
    if (gone)
        dropHalf(std::move(*gone));
}

const TextEngine::Glyph &TextEngine::glyph(const TextFace &face, std::uint32_t id, bool paper)
{
    settleFor(face, paper);
    const FaceCache::Face f = acquire(face);
    if (!f)
        return m_failed;
    return glyph(f, face, id, paper);
}

const TextEngine::Glyph &TextEngine::glyph(const FaceCache::Face &f, const TextFace &face, std::uint32_t id,
                                           bool paper)
{
    const Key key{f.serial, id, mode(face, paper), f.px};
    if (auto it = m_new.glyphs.constFind(key); it != m_new.glyphs.constEnd())
        return *it;
    if (auto it = m_old.glyphs.find(key); it != m_old.glyphs.end()) {
        // Its bits stay in the older half's blocks until that half goes:
        // store() copies them.
        Glyph g = std::move(*it);
        m_old.bytes -= std::min(m_old.bytes, costOf(g));
        m_old.glyphs.erase(it);
        store(key, std::move(g));
    } else {
        ++m_rendersHere;
        store(key, render(f, face, id, paper, m_scratch));
        m_scratch.clear();
    }
    return *m_new.glyphs.constFind(key);
}

std::optional<int> TextEngine::draw(QPainter &painter, const TextFace &face, int x, int top, QStringView text,
                                    const Paint &paint)
{
    settleFor(face, paint.paper);
    const FaceCache::Face f = acquire(face);
    if (!f)
        return std::nullopt;
    const Run run = shape(f, face, text);
    if (paint.background.isValid())
        painter.fillRect(QRect(x, top, std::max(run.width, 0), face.ascent + face.descent), paint.background);
    const int baseline = top + face.ascent;
    if (paint.paper)
        drawOnPaper(painter, f, face, x, baseline, run, paint.color);
    else
        drawOnScreen(painter, f, face, x, baseline, run, paint.color);
    if (paint.underline || paint.strikeOut)
        drawLines(painter, f, face, x, baseline, std::max(run.width, 0), paint.color, paint.underline,
                  paint.strikeOut);
    return run.width;
}

namespace {

// One glyph's share of a text on screen: a mask, a colour image or a box.
struct Piece {
    QRectF target;
    // A copy of the cached glyph: the cache's table may move its entries,
    // never their bits, while a paint places glyphs.
    TextEngine::Glyph glyph;
    QPainterPath box;
};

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
        const TextEngine::Glyph &mask = pieces.front().glyph;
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

// Where on the painter's device drawing can show.
QRect visibleArea(const QPainter &painter)
{
    QRect visible = painter.device() ? QRect(0, 0, painter.device()->width(), painter.device()->height())
                                     : QRect(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21);
    if (painter.hasClipping())
        visible &= painter.clipBoundingRect().toAlignedRect();
    return visible;
}

} // namespace

// What a paint puts on screen: each glyph's mask, colour image or box.
struct TextEngine::Layer {
    std::vector<Piece> pieces;
    QRectF masks;   // the masks' and boxes' bounds
};

void TextEngine::place(Layer &layer, const FaceCache::Face &f, const TextFace &face, int x, int baseline,
                       const Run &run, const QRect &visible)
{
    // Copied, since rendering one glyph may move the cached others. The
    // map places 224 texts into one layer: room grows by doubling.
    const std::size_t needed = layer.pieces.size() + run.glyphs.size();
    if (layer.pieces.capacity() < needed)
        layer.pieces.reserve(std::max(needed, layer.pieces.capacity() * 2));
    for (const Placed &pl : run.glyphs) {
        if (!TextEngine::visible(pl, face, x, visible.left(), visible.x() + visible.width()))
            continue;
        const int gx = x + pl.x, gy = baseline + pl.y;
        const Glyph &g = glyph(f, face, pl.glyph, false);
        Piece piece;
        if (g.failed) {
            piece.box = missingBox(pl.advance, face.ascent, face.px).translated(gx, gy);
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

void TextEngine::composite(QPainter &painter, const Layer &layer, const QRect &visible, const QColor &color)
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

void TextEngine::drawOnScreen(QPainter &painter, const FaceCache::Face &f, const TextFace &face, int x,
                              int baseline, const Run &run, const QColor &color)
{
    const QRect visible = visibleArea(painter);
    if (visible.isEmpty())
        return;
    const Holding holding(*this);
    Layer layer;
    place(layer, f, face, x, baseline, run, visible);
    composite(painter, layer, visible, color);
}

bool TextEngine::drawMany(QPainter &painter, const TextFace &face, const QList<QPoint> &at,
                          const QStringList &texts, const Paint &paint)
{
    settleFor(face, false);
    const FaceCache::Face f = acquire(face);
    if (!f)
        return false;
    const QRect visible = visibleArea(painter);
    const Holding holding(*this);
    Layer layer;
    for (qsizetype i = 0; i < texts.size() && i < at.size(); ++i) {
        const Run run = shape(f, face, texts.at(i));
        const int x = at.at(i).x(), top = at.at(i).y();
        if (paint.background.isValid())
            painter.fillRect(QRect(x, top, std::max(run.width, 0), face.ascent + face.descent), paint.background);
        if (!visible.isEmpty())
            place(layer, f, face, x, top + face.ascent, run, visible);
        if (paint.underline || paint.strikeOut)
            drawLines(painter, f, face, x, top + face.ascent, std::max(run.width, 0), paint.color, paint.underline,
                      paint.strikeOut);
    }
    if (!visible.isEmpty())
        composite(painter, layer, visible, paint.color);
    return true;
}

void TextEngine::drawOnPaper(QPainter &painter, const FaceCache::Face &f, const TextFace &face, int x,
                             int baseline, const Run &run, const QColor &color)
{
    QPainterPath all;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Placed &pl : run.glyphs) {
        const int gx = x + pl.x, gy = baseline + pl.y;
        const Glyph &g = glyph(f, face, pl.glyph, true);
        if (g.failed) {
            all.addPath(missingBox(pl.advance, face.ascent, face.px).translated(gx, gy));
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

void TextEngine::drawLines(QPainter &painter, const FaceCache::Face &f, const TextFace &face, int x,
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
