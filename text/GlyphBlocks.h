#pragma once

#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// Bytes for many glyphs in a few large blocks, handed out in order and freed
// all at once: a cache half of thousands of glyphs is freed as a few dozen
// blocks, not as thousands of images.
class GlyphBlocks {
public:
    static constexpr std::size_t aligned(std::size_t n) { return (n + 15) & ~std::size_t(15); }

    GlyphBlocks() = default;
    GlyphBlocks(GlyphBlocks &&o) noexcept { *this = std::move(o); }
    GlyphBlocks &operator=(GlyphBlocks &&o) noexcept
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
