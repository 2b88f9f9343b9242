// Placeholder: Latin-1 until the iconv code pages land.
#include "CodePage.h"

namespace CodePage {

const char *codePageName(std::uint8_t) { return "CP1252"; }

QString decodeByte(std::uint8_t, std::uint8_t code, bool)
{
    return QString(QChar(code));
}

}
