#pragma once

#include <QString>

// What a cell of the character map holds, as its tooltip and its
// accessible name say it: the byte in the current charset, then each code
// point it decodes to with its Unicode name, "0xC0: U+0410 CYRILLIC CAPITAL
// LETTER A"; a byte that decodes to nothing says so.
class CellDescription {
public:
    // `decoded` is the byte's text in the charset, empty for nothing.
    static QString text(int code, const QString &decoded);
};
