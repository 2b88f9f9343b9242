#pragma once

#include <Qt>
#include <optional>

// The current cell of the character map under the keyboard: which code a
// key moves it to. Left and Right go on into the row before or after and
// stop at the first and last code; Up and Down, Page Up and Page Down stop
// at the top and bottom rows; Home and End go to the row's ends, with Ctrl
// to the first and last code.
class CharCursor {
public:
    static constexpr int FirstCode = 32;
    static constexpr int LastCode = 255;

    // The code `key` moves `code` to, with a page of `pageRows` rows (at
    // least one); nothing for a key that moves nothing.
    static std::optional<int> move(int code, int key, Qt::KeyboardModifiers modifiers, int pageRows);

    static int clampCode(int code);
};
