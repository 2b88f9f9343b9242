#pragma once

#include <cstdint>

// What a text is drawn for: the screen gets rendered, hinted masks; paper
// (a printer, a PDF) gets the glyphs' outlines.
enum class RenderTarget : std::uint8_t { Screen, Paper };
