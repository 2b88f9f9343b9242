#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The conversion of a size text into a signed 32-bit integer, shared by the
// size box, the Options dialog and the settings store. Accepted forms, after
// leading blanks (code 32 only): an optional sign and decimal digits; or one
// of the prefixes "$", "x", "X", "0x", "0X" and hexadecimal digits, read as a
// 32-bit pattern (so "$FFFFFFFF" is -1). The digits must run to the end of
// the text. Anything else, or a decimal value outside the int32 range, gives
// no value.
std::optional<std::int32_t> parseInteger(const QString &text);

// The decimal form that parseInteger reads back: "-" for negatives, no
// leading zeros.
QString integerText(std::int32_t value);
