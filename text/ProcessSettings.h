#pragma once

#include <cstddef>

// Blocks this large and larger get a mapping of their own
// (applyTextProcessSettings()); smaller ones come from the heaps.
inline constexpr std::size_t TextMmapThreshold = std::size_t(8) << 20;

// What the text engine and the font system need of the whole process, made
// once at program start, before the QGuiApplication exists: the allocator's
// settings for threads that open faces, and Qt's bold synthesis at every
// size. The program, the test programs and the benchmarks call it alike, so
// they draw and time the same. Calling it again changes nothing.
void applyTextProcessSettings();
