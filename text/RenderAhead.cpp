#include "RenderAhead.h"

#include "Compositor.h"
#include "GlyphCache.h"
#include "GlyphRasteriser.h"
#include "ProcessSettings.h"
#include "ShapedRunCache.h"
#include "TextShaper.h"

#include <QHash>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>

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

RenderAhead::RenderAhead(FaceCache &faces, GlyphCache &glyphs, ShapedRunCache &runs, TextShaper &shaper)
    : m_faces(faces), m_glyphs(glyphs), m_runs(runs), m_shaper(shaper),
      m_threads(std::clamp(QThread::idealThreadCount(), 1, 8))
{
}

FaceCache::OpenFace RenderAhead::acquire(const SampleFace &face)
{
    const FaceCache::OpenFace f = m_faces.acquire(face.id, face.file, face.index, face.pixels());
    if (m_faces.expiredCount() > 0)
        closeExpired();
    return f;
}

quint64 RenderAhead::groupOf(const SampleFace &face, RenderTarget target)
{
    return (quint64(quint32(face.id)) << 32) | (quint64(face.pixels()) << 9) | GlyphCache::modeOf(face, target);
}

// One thread's share of prepare(): a face of its own (kept when the cache
// does not have the face open yet, else a copy closed afterwards), the
// texts shaped or the glyphs given, rendered.
struct RenderAhead::Job {
    const SampleFace *face = nullptr;
    std::vector<const SampleRequest *> texts;   // shaped here when the face is not open
    std::vector<ShapedRun> runs;                // of the texts, in order
    std::vector<std::uint32_t> glyphs;          // to render
    std::optional<std::uint64_t> serial;        // the open face's, for a copy
    FaceCache::Uncached uncached;
    std::vector<std::pair<std::uint32_t, RenderedGlyph>> rendered;
    GlyphBlocks bits;                           // of the glyphs rendered
    RenderTarget target = RenderTarget::Screen;
    bool abandoned = false;
    bool done = false;                          // under the session's lock
};

std::function<void(int)> RenderAhead::s_jobStarts;

void RenderAhead::run(Job &job, int slot)
{
    try {
        const SampleFace &face = *job.face;
        if (s_jobStarts)
            s_jobStarts(face.id);
        job.uncached = m_faces.openUncached(slot, face.id, face.file, face.index, face.pixels());
        if (!job.uncached)
            return;
        const FaceCache::OpenFace f = FaceCache::faceOf(job.uncached);
        if (!job.texts.empty()) {
            TextShaper shaper;
            std::unordered_set<std::uint32_t> seen;
            job.runs.reserve(job.texts.size());
            for (const SampleRequest *r : job.texts) {
                job.runs.push_back(shaper.shape(f, face, r->text));
                for (const PlacedGlyph &p : job.runs.back().glyphs)
                    if (p.mayShow(face, r->x, r->left, r->right) && seen.insert(p.glyph).second)
                        job.glyphs.push_back(p.glyph);
            }
        }
        // No more than a paint may place: what is left the paint renders
        // itself, if it comes to it.
        std::size_t bytes = 0;
        job.rendered.reserve(job.glyphs.size());
        for (const std::uint32_t g : job.glyphs) {
            if (bytes > Compositor::PaintBytes)
                break;
            job.rendered.emplace_back(g, GlyphRasteriser::render(f, face, g, job.target, job.bits));
            bytes += job.rendered.back().second.byteCount();
        }
    } catch (...) {
        // Out of memory on a helper thread: the paint does it all itself.
        job.abandoned = true;
        job.rendered.clear();
        job.bits.clear();
    }
    if (job.serial)
        job.uncached.reset();
}

void RenderAhead::setThreads(int threads)
{
    m_threads = std::clamp(threads, 1, 64);
    if (m_pool)
        m_pool->setMaxThreadCount(std::max(1, m_threads - 1) + m_stuck);
}

// Rendering ahead under way: the requests given, the jobs made of them,
// and the helper threads taking them.
struct RenderAhead::Session {
    int depth = 0;
    std::deque<std::vector<SampleRequest>> requests;   // jobs point into these
    std::deque<std::unique_ptr<Job>> jobs;
    std::mutex lock;                             // guards the jobs' list, their done and the two below
    std::size_t next = 0;                        // the next job to take
    int running = 0;
    std::condition_variable jobEnded;
    // Only this thread uses these.
    bool abandoned = false;                      // under the lock: helpers take no more jobs
    int started = 0;
    std::size_t taken = 0;                       // jobs before this one are in the caches
    QHash<quint64, std::size_t> pending;         // a face's group: the end of its last job
    QSemaphore ended;                            // once from each helper
};

RenderAhead::~RenderAhead()
{
    // No helper may outlive what it works on.
    if (preparing()) {
        m_session->depth = 1;
        finish();
    }
    if (m_pool)
        m_pool->waitForDone();
}

void RenderAhead::prepare(std::vector<SampleRequest> requests)
{
    begin();
    submit(std::move(requests));
    finish();
}

bool RenderAhead::preparing() const
{
    return m_session && m_session->depth > 0;
}

void RenderAhead::begin()
{
    if (m_threads < 2)
        return;
    if (!m_session)
        m_session = std::make_shared<Session>();
    Session &s = *m_session;
    if (s.depth++ > 0)
        return;
    if (!m_pool) {
        m_pool = std::make_unique<QThreadPool>();
        m_pool->setMaxThreadCount(m_threads - 1);
        m_pool->setExpiryTimeout(-1);
        m_glyphs.setFreeingPool(m_pool.get());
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

int RenderAhead::takeSlot()
{
    const std::lock_guard guard(m_slotLock);
    if (m_freeSlots.empty())
        return 0;
    const int slot = m_freeSlots.back();
    m_freeSlots.pop_back();
    return slot;
}

bool RenderAhead::takeSlot(int slot)
{
    const std::lock_guard guard(m_slotLock);
    const auto it = std::find(m_freeSlots.begin(), m_freeSlots.end(), slot);
    if (it == m_freeSlots.end())
        return false;
    m_freeSlots.erase(it);
    return true;
}

void RenderAhead::giveSlot(int slot)
{
    const std::lock_guard guard(m_slotLock);
    m_freeSlots.push_back(slot);
}

// Faces pushed out of the cache are closed by a helper holding their slot,
// while this thread goes on painting.
void RenderAhead::closeExpired()
{
    if (!m_pool || m_faces.expiredCount() == 0)
        return;
    for (int slot = 1; slot <= m_slotsMade; ++slot) {
        if (!m_faces.hasExpired(slot) || !takeSlot(slot))
            continue;
        auto expired = std::make_shared<std::vector<FaceCache::Uncached>>(m_faces.takeExpired(slot));
        m_pool->start([this, slot, expired] {
            expired->clear();
            giveSlot(slot);
        });
    }
}

void RenderAhead::submit(std::vector<SampleRequest> requests)
{
    if (!preparing() || requests.empty())
        return;
    Session &s = *m_session;
    // An open face's missing glyphs below this many are not worth opening
    // a copy of it; many more are split over several copies.
    constexpr std::size_t GlyphsForCopy = 8;
    constexpr std::size_t GlyphsPerCopy = 24;
    constexpr std::int64_t CopyBytes = std::int64_t(4) << 20;

    const std::vector<SampleRequest> &kept = s.requests.emplace_back(std::move(requests));
    // The texts of each face, size and rendering mode.
    QHash<quint64, std::vector<const SampleRequest *>> groups;
    std::vector<quint64> order;
    for (const SampleRequest &r : kept) {
        if (r.text.isEmpty() || r.left >= r.right || m_faces.hasFailed(r.face.id))
            continue;
        const quint64 key = groupOf(r.face, r.target);
        auto &group = groups[key];
        if (group.empty())
            order.push_back(key);
        group.push_back(&r);
    }

    std::vector<std::unique_ptr<Job>> jobs;
    std::vector<quint64> groupOfJob;
    for (const quint64 key : order) {
        const std::vector<const SampleRequest *> &texts = groups[key];
        const SampleFace &face = texts.front()->face;
        const RenderTarget target = texts.front()->target;
        if (!m_faces.openSerial(face.id)) {
            auto job = std::make_unique<Job>();
            job->face = &face;
            job->texts = texts;
            job->target = target;
            jobs.push_back(std::move(job));
            groupOfJob.push_back(key);
            continue;
        }
        // An open face: the glyphs it still lacks, split over copies of it.
        const FaceCache::OpenFace f = acquire(face);
        if (!f)
            continue;
        GlyphCache::Key k{f.serial, 0, GlyphCache::modeOf(face, target), f.px};
        std::vector<std::uint32_t> missing;
        std::unordered_set<std::uint32_t> seen;
        for (const SampleRequest *r : texts)
            for (const PlacedGlyph &p : m_runs.shape(m_shaper, f, face, r->text).glyphs) {
                k.glyph = p.glyph;
                if (p.mayShow(face, r->x, r->left, r->right) && !m_glyphs.cached(k) && seen.insert(p.glyph).second)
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
            job->target = target;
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
        m_pool->start([this, session = m_session] {
            growHeapOnce();
            Session &s = *session;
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
void RenderAhead::runJobs(Session &s, int slot, std::size_t end)
{
    for (;;) {
        Job *job = nullptr;
        {
            const std::lock_guard guard(s.lock);
            if (!s.abandoned && s.next < std::min(end, s.jobs.size()))
                job = s.jobs[s.next++].get();
        }
        if (!job)
            return;
        run(*job, slot);
        bool late = false;
        {
            const std::lock_guard guard(s.lock);
            job->done = true;
            late = s.abandoned;
        }
        // Given up meanwhile: nobody takes the face in, and it is closed
        // here, in the slot this thread still holds.
        if (late)
            job->uncached.reset();
        s.jobEnded.notify_all();
    }
}

// Waits for the jobs before `end`, helping with those not taken yet, and
// takes what they made into the caches; the others go on.
bool RenderAhead::settle(Session &s, std::size_t end)
{
    {
        const std::lock_guard guard(s.lock);
        end = std::min(end, s.jobs.size());
    }
    if (end <= s.taken)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SettleBoundMs);
    const int slot = takeSlot();
    runJobs(s, slot, end);
    if (slot)
        giveSlot(slot);
    bool settled = false;
    {
        std::unique_lock guard(s.lock);
        settled = s.jobEnded.wait_until(guard, deadline, [&] {
            for (std::size_t i = s.taken; i < end; ++i)
                if (!s.jobs[i]->done)
                    return false;
            return true;
        });
    }
    if (!settled) {
        abandon(s);
        return false;
    }
    for (std::size_t i = s.taken; i < end; ++i) {
        Job &job = *s.jobs[i];
        const SampleFace &face = *job.face;
        std::uint64_t serial = 0;
        if (job.abandoned) {
            continue;
        } else if (job.serial) {
            serial = *job.serial;
        } else if (!job.uncached) {
            m_faces.markFailed(face.id);
            continue;
        } else {
            FaceCache::OpenFace f = m_faces.keep(std::move(job.uncached));
            if (!f)
                continue;
            serial = f.serial;
            // Shaped there, so this thread need not shape them again; at the
            // job's own size, whatever size the face already open is set to.
            f.px = face.pixels();
            for (std::size_t t = 0; t < job.runs.size() && t < job.texts.size(); ++t)
                if (std::optional<ShapedRunCache::Key> key = ShapedRunCache::keyOf(f, face, job.texts[t]->text))
                    m_runs.keep(std::move(*key), job.runs[t]);
        }
        GlyphCache::Key k{serial, 0, GlyphCache::modeOf(face, job.target), face.pixels()};
        for (auto &[id, g] : job.rendered) {
            k.glyph = id;
            if (!m_glyphs.cached(k))
                m_glyphs.store(k, std::move(g));
        }
        job.rendered.clear();
        job.bits.clear();
    }
    // A face not taken in is left to its slot's thread.
    for (std::size_t i = s.taken; i < end; ++i)
        m_faces.discard(std::move(s.jobs[i]->uncached));
    s.taken = end;
    s.pending.removeIf([end](const auto &group) { return group.value() <= end; });
    return true;
}

void RenderAhead::abandon(Session &s)
{
    int held = 0;
    std::vector<FaceCache::Uncached> made;
    {
        const std::lock_guard guard(s.lock);
        s.abandoned = true;
        held = s.running;
        for (std::size_t i = s.taken; i < s.jobs.size(); ++i) {
            Job &job = *s.jobs[i];
            if (job.done)
                made.push_back(std::move(job.uncached));
            else if (i < s.next)
                m_faces.markFailed(job.face->id);   // late: its helper is held up
        }
    }
    for (FaceCache::Uncached &uncached : made)
        m_faces.discard(std::move(uncached));
    // The held helpers keep their pool threads and slots: as many again for
    // the helpers to come. Each job's face and texts live in the session,
    // which its helpers keep alive.
    if (held > 0) {
        m_stuck += held;
        m_pool->setMaxThreadCount(std::max(1, m_threads - 1) + m_stuck);
        m_faces.reserveSlots(m_slotsMade + held);
        const std::lock_guard guard(m_slotLock);
        for (int i = 0; i < held; ++i)
            m_freeSlots.push_back(++m_slotsMade);
    }
    auto fresh = std::make_shared<Session>();
    fresh->depth = s.depth;
    m_session = std::move(fresh);
}

void RenderAhead::settleFor(const SampleFace &face, RenderTarget target)
{
    if (!preparing() || m_session->pending.isEmpty())
        return;
    if (auto it = m_session->pending.constFind(groupOf(face, target)); it != m_session->pending.constEnd())
        settle(*m_session, *it);
}

void RenderAhead::finish()
{
    if (!preparing() || --m_session->depth > 0)
        return;
    if (settle(*m_session, SIZE_MAX)) {
        Session &s = *m_session;
        // Every job is done: the helpers are only leaving, unless some never
        // got a thread.
        if (!s.ended.tryAcquire(s.started, SettleBoundMs))
            abandon(s);
    }
    Session &s = *m_session;
    s.started = 0;
    m_faces.holdTrim(false);
    s.jobs.clear();
    s.requests.clear();
    s.next = 0;
    s.taken = 0;
    s.pending.clear();
    m_faces.trim();
    closeExpired();
}
