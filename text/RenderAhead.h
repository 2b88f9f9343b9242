#pragma once

#include "FaceCache.h"
#include "SampleRequest.h"
#include "SampleFace.h"

#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class GlyphCache;
class QThreadPool;
class ShapedRunCache;
class TextShaper;

// Rendering ahead on helper threads: the faces a paint will need opened, the
// texts shaped and the glyphs not yet cached rendered, each helper in a
// FreeType library of its own (a slot), then taken into this thread's caches.
// Drawing afterwards is then mostly copying; doing nothing here changes
// nothing but the time.
class RenderAhead {
public:
    // The longest the drawing thread waits for a helper: a helper held up
    // (a font file on a mount that does not answer) leaves its faces drawn
    // as faces that cannot be opened, and what it makes later is dropped.
    static constexpr int SettleBoundMs = 2000;

    RenderAhead(FaceCache &faces, GlyphCache &glyphs, ShapedRunCache &runs, TextShaper &shaper);
    ~RenderAhead();
    RenderAhead(const RenderAhead &) = delete;
    RenderAhead &operator=(const RenderAhead &) = delete;

    // See TextEngine: prepare() is begin(), submit(), finish().
    void prepare(std::vector<SampleRequest> requests);
    void begin();
    void submit(std::vector<SampleRequest> requests);
    void finish();
    bool preparing() const;
    void setThreads(int threads);
    int threads() const { return m_threads; }

    // Before drawing in a face: the rendering ahead of its glyphs, if any
    // is under way, finished and taken in.
    void settleFor(const SampleFace &face, RenderTarget target);
    // The face opened in the cache; faces the cache pushed out meanwhile
    // are handed to helpers to close.
    FaceCache::OpenFace acquire(const SampleFace &face);

private:
    // A hook run by each job before it opens its face, for tests that hold
    // a helper up (TextEngineTesting.h).
    friend class TextEngineTestAccess;
    static std::function<void(int face)> s_jobStarts;

    struct Job;
    struct Session;
    // The texts rendered ahead together: one face, size and rendering mode.
    static quint64 groupOf(const SampleFace &face, RenderTarget target);
    // Helpers hold the session they work in: one given up keeps living
    // until its last helper is done with it.
    void runJobs(Session &s, int slot, std::size_t end);
    // False when the wait ran past its bound and the session was given up.
    bool settle(Session &s, std::size_t end);
    // Gives up the session after a wait past its bound: its late faces
    // count as faces that cannot be opened, and the run goes on in a new
    // session, with a thread and a slot more for each helper still held.
    void abandon(Session &s);
    void run(Job &job, int slot);
    // The helpers' FreeType libraries free to take: one thread at a time
    // holds a slot, to open, use and close faces in it.
    int takeSlot();
    bool takeSlot(int slot);
    void giveSlot(int slot);
    void closeExpired();

    FaceCache &m_faces;
    GlyphCache &m_glyphs;
    ShapedRunCache &m_runs;
    TextShaper &m_shaper;
    std::unique_ptr<QThreadPool> m_pool;
    std::shared_ptr<Session> m_session;
    std::mutex m_slotLock;
    std::vector<int> m_freeSlots;
    int m_slotsMade = 0;
    int m_threads = 1;
    int m_stuck = 0;   // helpers of given-up sessions, perhaps held for good
};
