/*
 * Turns text into a 32-bit integer and back. parseInteger() skips blanks and looks at the prefix,
 * then hands the position after it to the decimal or the hexadecimal parser. Each of these
 * requires at least one digit and rejects the whole text at the first character that is not one.
 */
#include "fontlist/IntegerParse.h"

namespace {

// ASCII digits only: other scripts' digits are letters to this parse.
int decimalDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') ? int(u - u'0') : -1;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return int(u - u'0');
    if (u >= u'a' && u <= u'f')
        return int(u - u'a') + 10;
    if (u >= u'A' && u <= u'F')
        return int(u - u'A') + 10;
    return -1;
}

std::optional<std::int32_t> parseHex(const QString &text, qsizetype pos)
{
    if (pos >= text.size())
        return std::nullopt;
    std::uint32_t value = 0;
    int significant = 0;
    for (; pos < text.size(); ++pos) {
        const int d = hexDigit(text[pos]);
        if (d < 0)
            return std::nullopt;
        // Leading zeros do not count towards the eight digits: "$0000000001" is 1. A ninth
        // significant digit is refused before the shift could push bits out of the value.
        if (value != 0 || d != 0)
            ++significant;
        if (significant > 8)
            return std::nullopt;
        value = (value << 4) | std::uint32_t(d);
    }
    return std::int32_t(value);
}

std::optional<std::int32_t> parseDecimal(const QString &text, qsizetype pos, bool negative)
{
    if (pos >= text.size())
        return std::nullopt;
    // The magnitude stops growing once it is past the range, so a digit
    // string of any length neither overflows nor is cut short.
    constexpr std::int64_t limit = std::int64_t(INT32_MAX) + 1;
    std::int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const int d = decimalDigit(text[pos]);
        if (d < 0)
            return std::nullopt;
        magnitude = magnitude * 10 + d;
        // Held at 2147483649, one past the limit, the magnitude is at most 21474836499 after the
        // next digit, which a 64-bit integer holds easily. The loop still runs on, so a later
        // non-digit is noticed.
        if (magnitude > limit)
            magnitude = limit + 1;
    }
    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
    if (magnitude > (negative ? limit : limit - 1))
        return std::nullopt;
    return std::int32_t(negative ? -magnitude : magnitude);
}

}

std::optional<std::int32_t> parseInteger(const QString &text)
{
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == u' ')
        ++pos;
    if (pos >= text.size())
        return std::nullopt;

    const QChar first = text[pos];
    // A sign leads only to decimal, so "-$10" and "- 5" give no value.
    if (first == u'-' || first == u'+')
        return parseDecimal(text, pos + 1, first == u'-');
    if (first == u'$' || first == u'x' || first == u'X')
        return parseHex(text, pos + 1);
    // A bare "0" goes on to the decimal parser, while "0x" alone reaches parseHex() with no digits
    // left and gives no value.
    if (first == u'0' && pos + 1 < text.size() && (text[pos + 1] == u'x' || text[pos + 1] == u'X'))
        return parseHex(text, pos + 2);
    return parseDecimal(text, pos, false);
}

QString integerText(std::int32_t value)
{
    return QString::number(value);
}
