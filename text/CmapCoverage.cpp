/*
 * Turns the bytes of a cmap table into sorted ranges of mapped code points and answers lookups on
 * them. readCmapCoverage ranks the encoding records, then hands the candidates' bytes one by one
 * to readSubtable, which picks the parser by format. A parser checks that its arrays fit before it
 * adds anything, so one that returns false leaves its RangeBuilder empty. The builder merges what
 * it is given into the order that contains() needs for its binary search.
 */
#include "CmapCoverage.h"

#include <algorithm>
#include <array>

namespace {

constexpr char32_t MaxCode = 0x10FFFF;

// Ranges added in increasing order; a range at or below the last is cut to
// what lies above it, so the list stays sorted whatever the table says.
class RangeBuilder {
public:
    void add(char32_t first, char32_t last)
    {
        if (last > MaxCode)
            last = MaxCode;
        // Also drops a range wholly above MaxCode, since the clamp has put last below first.
        if (first > last)
            return;
        if (!m_ranges.empty()) {
            CodeRange &back = m_ranges.back();
            if (last <= back.last)
                return;
            // Touching or overlapping ranges merge. After 10..20, adding 21..25 gives 10..25,
            // while 5..30 gives 10..30 and loses 5..9.
            if (first <= back.last + 1) {
                back.last = last;
                return;
            }
        }
        m_ranges.push_back({first, last});
    }
    std::vector<CodeRange> take() { return std::move(m_ranges); }

private:
    std::vector<CodeRange> m_ranges;
};

bool format0(ByteView t, RangeBuilder &out)
{
    if (!t.has(6, 256))
        return false;
    for (char32_t c = 0; c < 256; ++c)
        if (t.u8(6 + c) != 0)
            out.add(c, c);
    return true;
}

bool format4(ByteView t, RangeBuilder &out)
{
    // Twice the segment count, hence the byte length of each of the four parallel arrays. The
    // extra 2 bytes are the gap between ends and starts: with 3 segments segX2 is 6, and the
    // arrays start at 14, 22, 28 and 34.
    const std::size_t segX2 = t.u16(6);
    if (segX2 == 0 || segX2 % 2 != 0 || !t.has(14, 4 * segX2 + 2))
        return false;
    const std::size_t ends = 14, starts = 16 + segX2, deltas = starts + segX2, rangeOffsets = deltas + segX2;
    long next = 0;   // the lowest code a later segment may add
    for (std::size_t s = 0; s < segX2; s += 2) {
        const long end = t.u16(ends + s);
        // Cutting the start to next means no code is visited twice, so overlapping segments cannot
        // multiply the work beyond 65536 codes.
        const long start = std::max<long>(t.u16(starts + s), next);
        const std::uint16_t delta = t.u16(deltas + s);
        const std::uint16_t ro = t.u16(rangeOffsets + s);
        if (start > end)
            continue;
        next = end + 1;
        if (ro == 0) {
            // Every code maps to (code + delta) mod 65536; the one reaching 0
            // is unmapped.
            const long zero = (0x10000 - delta) & 0xFFFF;
            // With delta 0xFFF0 zero is 0x10, so a segment 0x08..0x20 is added as 0x08..0x0F and
            // 0x11..0x20.
            if (zero < start || zero > end) {
                out.add(char32_t(start), char32_t(end));
            } else {
                if (zero > start)
                    out.add(char32_t(start), char32_t(zero - 1));
                if (zero < end)
                    out.add(char32_t(zero + 1), char32_t(end));
            }
            continue;
        }
        // Glyph IDs from the array the range offset points into.
        for (long c = start; c <= end; ++c) {
            // The offset counts bytes from its own entry in rangeOffsets. The index uses the
            // segment's stored start, not the cut one, or the remaining codes would read the wrong
            // glyphs.
            const std::size_t at = rangeOffsets + s + ro + 2 * std::size_t(c - t.u16(starts + s));
            // The position only grows with c, so the segment's later codes would not fit either.
            if (!t.has(at, 2))
                break;
            if (t.u16(at) != 0)
                out.add(char32_t(c), char32_t(c));
        }
    }
    return true;
}

bool format6(ByteView t, RangeBuilder &out)
{
    const std::size_t first = t.u16(6), count = t.u16(8);
    if (!t.has(10, 2 * count))
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (t.u16(10 + 2 * i) != 0)
            out.add(char32_t(first + i), char32_t(first + i));
    return true;
}

bool format10(ByteView t, RangeBuilder &out)
{
    const std::uint32_t first = t.u32(12), count = t.u32(16);
    if (!t.has(20, 2 * std::size_t(count)) || first > MaxCode)
        return false;
    // The bound on first + i also keeps the sum from wrapping.
    for (std::uint32_t i = 0; i < count && first + i <= MaxCode; ++i)
        if (t.u16(20 + 2 * std::size_t(i)) != 0)
            out.add(first + i, first + i);
    return true;
}

// Formats 12 and 13: groups of (first, last, glyph).
bool groups(ByteView t, bool sameGlyph, RangeBuilder &out)
{
    const std::size_t count = t.u32(12);
    if (!t.has(16, 12 * count))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 16 + 12 * i;
        const char32_t first = t.u32(at), last = t.u32(at + 4);
        const std::uint32_t glyph = t.u32(at + 8);
        if (first > last || first > MaxCode)
            continue;
        // In format 12 glyphs count up from the group's first, so 0x20..0x7E with glyph 0 still
        // maps 0x21..0x7E; in format 13 the whole group shares glyph 0 and adds nothing.
        if (glyph != 0)
            out.add(first, last);
        else if (!sameGlyph && first < last)
            out.add(first + 1, last);   // only the first code maps to glyph 0
    }
    return true;
}

bool readSubtable(ByteView t, std::uint16_t format, RangeBuilder &out)
{
    switch (format) {
    case 0: return format0(t, out);
    case 4: return format4(t, out);
    case 6: return format6(t, out);
    case 10: return format10(t, out);
    case 12: return groups(t, false, out);
    case 13: return groups(t, true, out);
    default: return false;
    }
}

// Lower is better; -1: not a Unicode subtable read here.
int rank(std::uint16_t platform, std::uint16_t encoding)
{
    // The result indexes byRank in readCmapCoverage, so another rank needs another slot there.
    if (platform == 3 && encoding == 10)
        return 0;
    if (platform == 0 && (encoding == 4 || encoding == 6))
        return 1;
    if (platform == 3 && encoding == 1)
        return 2;
    if (platform == 0 && encoding <= 3)
        return 3;
    if (platform == 3 && encoding == 0)
        return 4;
    return -1;
}

} // namespace

std::uint64_t CmapCoverage::count() const
{
    std::uint64_t n = 0;
    for (const CodeRange &r : ranges)
        n += std::uint64_t(r.last - r.first) + 1;
    return n;
}

bool CmapCoverage::contains(char32_t c) const
{
    // Finds the first range starting after c; only the one before it can hold c.
    auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                               [](char32_t v, const CodeRange &r) { return v < r.first; });
    return it != ranges.begin() && c <= std::prev(it)->last;
}

std::optional<CmapCoverage> readCmapCoverage(ByteView cmap)
{
    const std::size_t count = cmap.u16(2);
    if (!cmap.has(4, 8 * count))
        return std::nullopt;
    // Subtables by rank, each tried until one parses.
    std::array<std::vector<std::size_t>, 5> byRank;
    for (std::size_t i = 0; i < count; ++i) {
        const int k = rank(cmap.u16(4 + 8 * i), cmap.u16(6 + 8 * i));
        if (k >= 0)
            byRank[std::size_t(k)].push_back(4 + 8 * i);
    }
    for (const auto &records : byRank) {
        for (std::size_t rec : records) {
            // The view runs to the end of the cmap, not to the subtable's stated length; an offset
            // past the end gives an empty view, skipped below.
            const ByteView t = cmap.from(cmap.u32(rec + 4));
            if (!t.has(0, 4))
                continue;
            CmapCoverage out;
            out.platform = cmap.u16(rec);
            out.encoding = cmap.u16(rec + 2);
            out.format = t.u16(0);
            RangeBuilder ranges;
            // A subtable that parses but maps nothing still ends the search, with empty ranges.
            if (readSubtable(t, out.format, ranges)) {
                out.ranges = ranges.take();
                return out;
            }
        }
    }
    return std::nullopt;
}
