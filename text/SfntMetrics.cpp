/*
 * Works out a face's units per em, ascent, descent and symbol flag from the head, hhea, OS/2 and
 * cmap tables of an sfnt font. The span overload wraps its bytes in a SpanSource and joins the
 * reader that takes any SfntSource. That reader goes from the file header to the face's table
 * directory and then to the tables, and stops with false as soon as something it depends on is
 * missing or unreadable. `out` may be partly filled by then, so its values count only after true.
 */
#include "SfntMetrics.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t tag(char a, char b, char c, char d)
{
    return (std::uint32_t(std::uint8_t(a)) << 24) | (std::uint32_t(std::uint8_t(b)) << 16)
         | (std::uint32_t(std::uint8_t(c)) << 8) | std::uint32_t(std::uint8_t(d));
}

std::uint16_t be16(const unsigned char *p) { return std::uint16_t((p[0] << 8) | p[1]); }
std::uint32_t be32(const unsigned char *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

class SpanSource : public SfntSource {
public:
    explicit SpanSource(std::span<const unsigned char> bytes) : m_bytes(bytes) {}
    bool read(std::uint32_t offset, void *buffer, std::size_t length) override
    {
        // The length is compared with what is left after the offset, since offset + length could
        // wrap. Of 100 bytes, 4 can be read at offset 96, but 5 cannot.
        if (offset > m_bytes.size() || length > m_bytes.size() - offset)
            return false;
        std::memcpy(buffer, m_bytes.data() + offset, length);
        return true;
    }

private:
    std::span<const unsigned char> m_bytes;
};

struct Table {
    std::uint32_t offset = 0, length = 0;
    bool present = false;
};

} // namespace

bool readSfntMetrics(std::span<const unsigned char> bytes, int faceIndex, SfntMetrics &out)
{
    SpanSource source(bytes);
    return readSfntMetrics(source, faceIndex, out);
}

bool readSfntMetrics(SfntSource &f, int faceIndex, SfntMetrics &out)
{
    out = SfntMetrics{};
    unsigned char head[12];
    std::uint32_t base = 0;
    if (!f.read(0, head, 12))
        return false;
    const int sub = faceIndex & 0xFFFF;
    if (be32(head) == tag('t', 't', 'c', 'f')) {
        const std::uint32_t count = be32(head + 8);
        unsigned char off[4];
        // `sub` is at most 65535, so this offset stays below 262153 and cannot overflow.
        if (std::uint32_t(sub) >= count || !f.read(12 + 4 * std::uint32_t(sub), off, 4))
            return false;
        base = be32(off);
        // Reading the face's own header over the collection's lets the version and table count
        // below be taken the same way for both kinds of file.
        if (base > 0xFFFFFFFFu - 12 || !f.read(base, head, 12))
            return false;
    } else if (sub != 0) {
        return false;
    }
    const std::uint32_t version = be32(head);
    if (version != 0x00010000 && version != tag('O', 'T', 'T', 'O') && version != tag('t', 'r', 'u', 'e'))
        return false;
    const int numTables = be16(head + 4);
    // The bound keeps the directory to 512 * 16 = 8192 bytes, whatever the font claims.
    if (numTables <= 0 || numTables > 512)
        return false;
    std::vector<unsigned char> dir(std::size_t(numTables) * 16);
    if (base > 0xFFFFFFFFu - 12 - dir.size() || !f.read(base + 12, dir.data(), dir.size()))
        return false;
    Table headT, hhea, os2, cmap;
    bool outlines = false;
    for (int i = 0; i < numTables; ++i) {
        const unsigned char *r = dir.data() + 16 * i;
        const Table t{be32(r + 8), be32(r + 12), true};
        switch (be32(r)) {
        case tag('h', 'e', 'a', 'd'): headT = t; break;
        case tag('h', 'h', 'e', 'a'): hhea = t; break;
        case tag('O', 'S', '/', '2'): os2 = t; break;
        case tag('c', 'm', 'a', 'p'): cmap = t; break;
        case tag('g', 'l', 'y', 'f'):
        case tag('C', 'F', 'F', ' '):
        case tag('C', 'F', 'F', '2'): outlines = true; break;
        // Fonts with embedded bitmaps take FreeType's metrics.
        case tag('E', 'B', 'L', 'C'):
        case tag('C', 'B', 'L', 'C'):
        case tag('b', 'd', 'a', 't'): return false;
        default: break;
        }
    }
    if (!outlines || !headT.present || headT.length < 54)
        return false;
    unsigned char h[54];
    if (!f.read(headT.offset, h, sizeof h))
        return false;
    out.upem = be16(h + 18);
    if (out.upem < 16 || out.upem > 16384)
        return false;

    if (cmap.present && cmap.length >= 4) {
        unsigned char c[4];
        if (f.read(cmap.offset, c, 4)) {
            // The count is cut to what the table's length has room for: a length of 28 holds (28 -
            // 4) / 8 = 3 records, even if 1000 are claimed. A cmap that cannot be read is no
            // failure; `symbol` just stays false.
            const std::uint32_t n = std::min<std::uint32_t>(be16(c + 2), (cmap.length - 4) / 8);
            std::vector<unsigned char> recs(std::size_t(n) * 8);
            if (n && cmap.offset <= 0xFFFFFFFFu - 4 && f.read(cmap.offset + 4, recs.data(), recs.size()))
                for (std::uint32_t i = 0; i < n; ++i)
                    if (be16(recs.data() + 8 * i) == 3 && be16(recs.data() + 8 * i + 2) == 0)
                        out.symbol = true;
        }
    }

    // FreeType's metrics are the start, which hhea and then OS/2 override,
    // each only where its pair is not both zero.
    bool haveMetrics = false;
    // A table that is absent or too short is passed over, but one that claims the length and
    // cannot be read ends the whole attempt.
    if (hhea.present && hhea.length >= 10) {
        unsigned char t[10];
        if (!f.read(hhea.offset, t, sizeof t))
            return false;
        // The casts bring back the sign: 0xFF38 becomes -200.
        const std::int16_t a = std::int16_t(be16(t + 4)), d = std::int16_t(be16(t + 6));
        if (a != 0 || d != 0) {
            out.ascent = a;
            out.descent = d;
            out.negateDescent = true;
            haveMetrics = true;
        }
    }
    if (os2.present && os2.length >= 78) {
        unsigned char t[78];
        if (!f.read(os2.offset, t, sizeof t))
            return false;
        // With this bit set only the typo pair is looked at: if both are zero, the hhea values
        // stay and the pair at 74 is not tried.
        if (be16(t + 62) & 0x80) {   // USE_TYPO_METRICS
            const std::int16_t a = std::int16_t(be16(t + 68)), d = std::int16_t(be16(t + 70));
            if (a != 0 || d != 0) {
                out.ascent = a;
                out.descent = d;
                out.negateDescent = true;
                haveMetrics = true;
            }
        } else {
            // This pair is unsigned, its descent counted downwards as a positive number, hence no
            // negation.
            const std::uint16_t a = be16(t + 74), d = be16(t + 76);
            if (a != 0 || d != 0) {
                out.ascent = a;
                out.descent = d;
                out.negateDescent = false;
                haveMetrics = true;
            }
        }
    }
    return haveMetrics;
}
