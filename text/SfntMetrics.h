#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The few values of an sfnt font's own tables that the line height and the
// charset handling need, read straight from the bytes without FreeType.
struct SfntMetrics {
    bool symbol = false;          // a Microsoft symbol cmap (3, 0)
    bool negateDescent = false;   // hhea and typo descents are negative
    std::uint16_t upem = 0;
    int ascent = 0;               // design units, from hhea or OS/2
    int descent = 0;
};

// Raised whenever readSfntMetrics() comes to give other values for the same
// bytes: what was kept of its answers (MetricsCache) is then read again.
constexpr std::uint32_t SfntMetricsVersion = 1;

// Where the bytes come from: read(offset, buffer, length) fills the buffer
// completely or returns false.
class SfntSource {
public:
    virtual ~SfntSource() = default;
    virtual bool read(std::uint32_t offset, void *buffer, std::size_t length) = 0;
};

// Reads face `faceIndex` (the low 16 bits select the face of a collection).
// False where FreeType must be asked instead: not an sfnt font, no outlines,
// embedded bitmaps, or tables that do not hold what is needed. No input makes
// it read out of bounds, loop for long or allocate more than a few kilobytes.
bool readSfntMetrics(SfntSource &source, int faceIndex, SfntMetrics &out);
bool readSfntMetrics(std::span<const unsigned char> bytes, int faceIndex, SfntMetrics &out);
