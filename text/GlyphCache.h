#pragma once

#include "FaceCache.h"
#include "GlyphBlocks.h"
#include "RenderTarget.h"
#include "RenderedGlyph.h"
#include "SampleFace.h"

#include <QHash>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class QThreadPool;

// Rendered glyphs kept, in two halves: when the newer fills up, the older
// goes; a glyph met again moves to the newer. The bits live in each half's
// blocks (GlyphBlocks), so a half goes as a few dozen blocks.
class GlyphCache {
public:
    // Enough for the last few screenfuls of rows, for paging back; more only
    // costs memory.
    static constexpr std::size_t Bytes = std::size_t(3) << 20;

    // Glyphs drawn on a device of pixel ratio r take r^2 times the bytes:
    // the bound grows to match (up to ratio 3), so that as many screenfuls
    // stay. It never shrinks, as windows move between screens.
    void allowFor(double ratio)
    {
        const double r = std::clamp(ratio, 1.0, 3.0);
        m_bound = std::max(m_bound, std::size_t(double(Bytes) * r * r));
    }
    std::size_t bound() const { return m_bound; }

    struct Key {
        std::uint64_t serial;
        std::uint32_t glyph;
        std::uint32_t mode;
        int px;
        bool operator==(const Key &) const = default;
    };
    // What a glyph's rendering depends on besides the face, its size and
    // the glyph: the target and fontconfig's settings.
    static std::uint32_t modeOf(const SampleFace &face, RenderTarget target)
    {
        const FaceCatalogue::Rendering &r = face.rendering;
        return (target == RenderTarget::Paper ? 1u : 0u) | (face.bold ? 2u : 0u) | (face.oblique ? 4u : 0u)
             | (r.antialias ? 8u : 0u) | (r.hinting ? 16u : 0u) | (r.autohint ? 32u : 0u)
             | (std::uint32_t(r.hintStyle & 3) << 6) | (r.hasMatrix ? 256u : 0u);
    }

    GlyphCache();
    ~GlyphCache();
    GlyphCache(const GlyphCache &) = delete;
    GlyphCache &operator=(const GlyphCache &) = delete;

    // The glyph of an open face, rendered here when it is not cached. The
    // reference is valid until the next glyph is stored.
    const RenderedGlyph &glyph(const FaceCache::OpenFace &f, const SampleFace &face, std::uint32_t id,
                               RenderTarget target)
    {
        const Key key{f.serial, id, modeOf(face, target), f.px};
        if (auto it = m_new.glyphs.constFind(key); it != m_new.glyphs.constEnd())
            return *it;
        return glyphNotNewer(key, f, face, id, target);
    }
    bool cached(const Key &key) const { return m_new.glyphs.contains(key) || m_old.glyphs.contains(key); }
    // Into the newer half; its bits are copied into that half's blocks,
    // wherever they were made.
    void store(const Key &key, RenderedGlyph &&g);
    // What stands for a glyph whose face cannot be opened.
    const RenderedGlyph &failed() const { return m_failed; }

    std::size_t bytes() const { return m_new.bytes + m_old.bytes; }
    // Glyphs rendered by glyph(), not ahead.
    int rendersHere() const { return m_rendersHere; }

    // Holds the halves' bits while a paint places glyphs (its pieces point
    // into them): a half pushed out meanwhile waits to be freed until the
    // last hold ends.
    class Holding {
    public:
        explicit Holding(GlyphCache &cache) : m_cache(cache) { ++m_cache.m_holding; }
        ~Holding()
        {
            if (--m_cache.m_holding == 0)
                m_cache.m_dropped.clear();
        }
        Holding(const Holding &) = delete;
        Holding &operator=(const Holding &) = delete;

    private:
        GlyphCache &m_cache;
    };

    // Where a half pushed out is freed (a table of thousands takes
    // milliseconds); none: here.
    void setFreeingPool(QThreadPool *pool) { m_pool = pool; }

private:
    struct Half {
        QHash<Key, RenderedGlyph> glyphs;
        GlyphBlocks bits;
        std::size_t bytes = 0;
    };
    friend size_t qHash(const Key &k, size_t seed) noexcept
    {
        return qHashMulti(seed, k.serial, k.glyph, k.mode, k.px);
    }

    // glyph() for one not in the newer half: moved from the older, or
    // rendered.
    const RenderedGlyph &glyphNotNewer(const Key &key, const FaceCache::OpenFace &f, const SampleFace &face,
                                       std::uint32_t id, RenderTarget target);
    void dropHalf(Half &&half);

    std::size_t m_bound = Bytes;
    Half m_new, m_old;
    GlyphBlocks m_scratch;   // what glyph() renders, before store() copies it
    int m_rendersHere = 0;
    RenderedGlyph m_failed;
    int m_holding = 0;
    std::vector<Half> m_dropped;
    QThreadPool *m_pool = nullptr;
};
