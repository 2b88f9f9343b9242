#include "GlyphCache.h"

#include "GlyphRasteriser.h"

#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace {

// What a cached glyph holds: its entry, its bits and its outline.
std::size_t costOf(const RenderedGlyph &g)
{
    return sizeof g + 16 + GlyphBlocks::aligned(g.byteCount()) + std::size_t(g.path.elementCount()) * 24;
}

} // namespace

GlyphCache::GlyphCache()
{
    m_failed.failed = true;
}

GlyphCache::~GlyphCache() = default;

void GlyphCache::dropHalf(Half &&half)
{
    if (m_holding > 0)
        m_dropped.push_back(std::move(half));
    else if (m_pool)
        // Freed on a helper thread: a table of thousands takes milliseconds.
        m_pool->start([gone = std::make_shared<Half>(std::move(half))]() mutable { gone.reset(); });
}

void GlyphCache::store(const Key &key, RenderedGlyph &&g)
{
    const std::size_t cost = costOf(g);
    // The older half goes, once the bits are copied (they may be its).
    std::optional<Half> gone;
    if (m_new.bytes + cost > m_bound / 2) {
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

const RenderedGlyph &GlyphCache::glyphNotNewer(const Key &key, const FaceCache::OpenFace &f, const SampleFace &face,
                                               std::uint32_t id, RenderTarget target)
{
    if (auto it = m_old.glyphs.find(key); it != m_old.glyphs.end()) {
        // Its bits stay in the older half's blocks until that half goes:
        // store() copies them.
        RenderedGlyph g = std::move(*it);
        m_old.bytes -= std::min(m_old.bytes, costOf(g));
        m_old.glyphs.erase(it);
        store(key, std::move(g));
    } else {
        ++m_rendersHere;
        store(key, GlyphRasteriser::render(f, face, id, target, m_scratch));
        m_scratch.clear();
    }
    return *m_new.glyphs.constFind(key);
}
