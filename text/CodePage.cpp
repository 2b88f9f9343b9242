#include "CodePage.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace CodePage {

namespace {

// The code pages that have a charset, in a fixed order; a charset names one
// by its index here.
constexpr std::array<const char *, 17> pageNames{
    "CP1252", "MACINTOSH", "CP932", "CP949", "JOHAB", "CP936", "CP950", "CP1253", "CP1254",
    "CP1258", "CP1255", "CP1256", "CP1257", "CP1251", "CP874", "CP1250", "CP437",
};

int pageIndex(std::uint8_t charset)
{
    switch (charset) {
    case 77: return 1;
    case 128: return 2;
    case 129: return 3;
    case 130: return 4;
    case 134: return 5;
    case 136: return 6;
    case 161: return 7;
    case 162: return 8;
    case 163: return 9;
    case 177: return 10;
    case 178: return 11;
    case 186: return 12;
    case 204: return 13;
    case 222: return 14;
    case 238: return 15;
    case 255: return 16;
    default: return 0; // 0 ANSI, 1 Default, 2 Symbol and every unknown code
    }
}

using Table = std::array<QString, 256>;

// Each byte on its own, from the initial shift state. A byte that iconv
// holds as the start of a longer sequence (a lead byte) or rejects stays
// empty.
Table buildTable(const char *page)
{
    Table table;
    iconv_t cd = iconv_open("UTF-16LE", page);
    if (cd == iconv_t(-1))
        return table;
    for (int code = 0; code < 256; ++code) {
        char in = char(code);
        char16_t out[8];
        char *inPtr = &in;
        char *outPtr = reinterpret_cast<char *>(out);
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0)
            continue;
        // Some pages (CP1258) keep a base letter back in case a combining
        // mark follows; the flush hands it out.
        if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1))
            continue;
        const auto units = qsizetype((sizeof out - outLeft) / sizeof(char16_t));
        table[std::size_t(code)] = QString(reinterpret_cast<const QChar *>(out), units);
    }
    iconv_close(cd);
    return table;
}

// The tables are fixed data: each is built the first time its page is used
// and kept, so a paint decodes by lookup.
const Table &table(int index)
{
    static std::array<Table, pageNames.size()> tables;
    static std::array<std::once_flag, pageNames.size()> built;
    std::call_once(built[std::size_t(index)],
                   [index] { tables[std::size_t(index)] = buildTable(pageNames[std::size_t(index)]); });
    return tables[std::size_t(index)];
}

}

const char *codePageName(std::uint8_t charset)
{
    return pageNames[std::size_t(pageIndex(charset))];
}

QString decodeByte(std::uint8_t charset, std::uint8_t code, bool symbolFont)
{
    // A symbol font keeps its glyphs in the private-use block at U+F000.
    if (charset == 2 && symbolFont)
        return QString(QChar(char16_t(0xF000 + code)));
    return table(pageIndex(charset))[code];
}

}
