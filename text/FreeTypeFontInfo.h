#pragma once

#include "FontFileInfo.h"

#include <cstddef>
#include <span>

// A face's information as shown to the user: the sfnt readers' for sfnt
// fonts, and for the kinds they do not read (Type 1, BDF and PCF bitmaps,
// Windows FNT, WOFF and WOFF2, a compressed file) what FreeType gives: for
// WOFF the tables FreeType decodes, read by the same readers; for Type 1 its
// font info dictionary; for bitmap fonts their names and properties.
FontFileInfo readFontInfo(std::span<const std::byte> bytes, int faceIndex);
