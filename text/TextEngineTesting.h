#pragma once

#include "TextEngine.h"

#include <cstddef>
#include <functional>
#include <utility>

// For tests only: what the engine keeps to itself, counted or set from
// outside so that a test can show what was rendered where. The program
// never needs these.
class TextEngineTestAccess {
public:
    // The glyph cache's bound.
    static constexpr std::size_t GlyphBytes = GlyphCache::Bytes;
    // Bytes the cached glyphs hold.
    static std::size_t glyphBytes(const TextEngine &engine) { return engine.m_glyphs.bytes(); }
    // Glyphs rendered on this thread when drawn, not ahead.
    static int rendersHere(const TextEngine &engine) { return engine.m_glyphs.rendersHere(); }
    // Threads rendering ahead uses, this one included (1: it does nothing);
    // one per core up to 8 unless set.
    static void setThreads(TextEngine &engine, int threads) { engine.m_ahead.setThreads(threads); }
    static int threads(const TextEngine &engine) { return engine.m_ahead.threads(); }
    // Run by every job rendering ahead, on its thread, before it opens its
    // face: a test holds a helper up in it. Empty: nothing runs.
    static void setJobStarts(std::function<void(int face)> hook) { RenderAhead::s_jobStarts = std::move(hook); }
    static constexpr int SettleBoundMs = RenderAhead::SettleBoundMs;
};
