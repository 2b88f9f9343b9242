// libFuzzer target over the integer parse: any text, as Latin-1 and as
// UTF-8, gives what an independent reading of the same rules with
// std::from_chars gives, and every int32 reads back from its decimal text,
// after blanks, and from its hexadecimal pattern.
#include "fontlist/IntegerParse.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool allOf(const std::string &s, bool hex)
{
    if (s.empty())
        return false;
    for (char c : s) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !(hex && letter))
            return false;
    }
    return true;
}

std::string withoutLeadingZeros(const std::string &s)
{
    const std::size_t first = s.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : s.substr(first);
}

// The rules, read again: blanks (code 32), then a signed decimal number in
// the int32 range, or "$", "x", "X", "0x", "0X" and at most 8 significant
// hexadecimal digits read as a 32-bit pattern. Anything but ASCII is no digit.
std::optional<std::int32_t> reference(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    std::string s = text.toStdString();
    s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    if (s.empty())
        return std::nullopt;
    bool hex = false;
    bool negative = false;
    if (s[0] == '-' || s[0] == '+') {
        negative = s[0] == '-';
        s.erase(0, 1);
    } else if (s[0] == '$' || s[0] == 'x' || s[0] == 'X') {
        hex = true;
        s.erase(0, 1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hex = true;
        s.erase(0, 2);
    }
    if (!allOf(s, hex))
        return std::nullopt;
    s = withoutLeadingZeros(s);
    if (hex) {
        std::uint32_t v = 0;
        if (s.size() > 8 || std::from_chars(s.data(), s.data() + s.size(), v, 16).ec != std::errc())
            return std::nullopt;
        return std::int32_t(v);
    }
    if (s.size() > 11)
        return std::nullopt;
    std::int64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    v = negative ? -v : v;
    if (v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return std::int32_t(v);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    for (const QString &text : {QString::fromLatin1(bytes, qsizetype(size)), QString::fromUtf8(bytes, qsizetype(size))})
        check(parseInteger(text) == reference(text));

    if (size >= 4) {
        std::int32_t v;
        std::memcpy(&v, data, 4);
        const QString decimal = integerText(v);
        check(parseInteger(decimal) == v);
        check(parseInteger(QStringLiteral("   ") + decimal) == v);
        check(parseInteger(QStringLiteral("$") + QString::number(std::uint32_t(v), 16)) == v);
        check(parseInteger(QStringLiteral("0X000") + QString::number(std::uint32_t(v), 16).toUpper()) == v);
    }
    return 0;
}
