#pragma once

#include <QString>

// The Unicode name of a character, from ICU's character data: "LATIN
// CAPITAL LETTER A" for U+0041. A code point without a name of its own (a
// control, a private-use or unassigned one) gets ICU's label for it in
// angle brackets, such as "<control-007F>" or "<private use area-F061>"; a value
// outside the code space gets an empty string.
class UnicodeName {
public:
    static QString of(char32_t codePoint);
};
