#include "GlyphBlocks.h"

#include <algorithm>
#include <new>

uchar *GlyphBlocks::take(std::size_t n)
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

void GlyphBlocks::clear()
{
    m_blocks.clear();
    m_at = nullptr;
    m_left = 0;
}
