/*
 * Asks ICU for the character's own name first and, only if that comes back empty, for the extended
 * label.
 */
#include "UnicodeName.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace {

QString charName(char32_t codePoint, UCharNameChoice choice)
{
    // The longest name in Unicode 15 has 88 characters.
    char buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_charName(UChar32(codePoint), choice, buffer, sizeof buffer, &status);
    if (U_FAILURE(status) || length <= 0)
        return {};
    // A name of exactly 128 characters yields just a warning and no terminating NUL, so the length
    // is passed explicitly.
    return QString::fromLatin1(buffer, std::min<int32_t>(length, int32_t(sizeof buffer)));
}

} // namespace

QString UnicodeName::of(char32_t codePoint)
{
    if (codePoint > 0x10FFFF)
        return {};
    const QString name = charName(codePoint, U_UNICODE_CHAR_NAME);
    return name.isEmpty() ? charName(codePoint, U_EXTENDED_CHAR_NAME) : name;
}
