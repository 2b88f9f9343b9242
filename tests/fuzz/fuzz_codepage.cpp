// libFuzzer target over the code-page decoding: for every charset, with and
// without a symbol font, every byte decodes to at most one character (one
// UTF-16 unit or a surrogate pair), the same one each time, and a symbol
// font under the Symbol charset to U+F000 + the byte.
#include "text/CodePage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iconv.h>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool isOneCharacter(const QString &s)
{
    if (s.size() == 1)
        return !s[0].isSurrogate();
    return s.size() == 2 && s[0].isHighSurrogate() && s[1].isLowSurrogate();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t charset = data[0];
    const bool symbol = data[1] & 1;
    const char *page = CodePage::codePageName(charset);
    check(page && *page);
    // Every page named is one that iconv knows.
    const iconv_t cd = iconv_open("UTF-16LE", page);
    check(cd != iconv_t(-1));
    iconv_close(cd);
    for (std::size_t i = 2; i < size; ++i) {
        const QString s = CodePage::decodeByte(charset, data[i], symbol);
        check(s.isEmpty() || isOneCharacter(s));
        check(CodePage::decodeByte(charset, data[i], symbol) == s);
        if (charset == 2 && symbol)
            check(s == QString(QChar(char16_t(0xF000 + data[i]))));
        else
            check(s == CodePage::decodeByte(charset, data[i], false));
    }
    return 0;
}
