#pragma once

#include <QString>
#include <cstdint>

// The code page of each charset, and the decoding of one-byte strings with
// it. Text inside the program is Unicode; a charset only matters where the
// program turns a byte code (the character map's 0..255) into a character.
namespace CodePage {

// iconv name of the code page for a charset code ("CP1252" for any code
// without one of its own).
const char *codePageName(std::uint8_t charset);

// The character of the one-byte string of `code` in the charset's code page.
// A symbol-encoded font under the Symbol charset maps to U+F000 + code.
// Empty when the byte decodes to nothing (a lead byte alone, an unassigned
// code): the caller draws the font's missing glyph for it.
QString decodeByte(std::uint8_t charset, std::uint8_t code, bool symbolFont = false);

}
