/*
 * Translates between list rows and one-byte charset codes through a single constant table, which
 * also supplies the captions, so all three share one order. An index or a code outside the table
 * falls back to the default.
 */
#include "fontlist/CharsetTable.h"

#include <array>

namespace CharsetTable {

namespace {

struct Row {
    const char *caption;
    std::uint8_t code;
};

constexpr std::array<Row, RowCount> rows{{
    {"ANSI", 0},
    {"Default", 1},
    {"Symbol", 2},
    {"Macintosh", 77},
    {"Japanese shift-jis", 128},
    {"Korean (Wansung)", 129},
    {"Korean (Johab)", 130},
    {"Chinese (mainland china).", 134},
    {"Traditional (taiwanese).", 136},
    {"Greek", 161},
    {"Turkish", 162},
    {"Vietnamese", 163},
    {"Hebrew", 177},
    {"Arabic", 178},
    {"Baltic", 186},
    {"Cyrillic", 204},
    {"Thai", 222},
    {"East Europe", 238},
    {"OEM", 255},
}};

// Ties the header's two constants to the table: moving "Default" to another row stops the build
// here.
static_assert(rows[DefaultRow].code == DefaultCode);

}

std::uint8_t codeForRow(int row)
{
    if (row < 0 || row >= RowCount)
        return DefaultCode;
    return rows[std::size_t(row)].code;
}

int rowForCode(std::uint8_t code)
{
    // Code 77 gives row 3; code 3 is in no row and falls through to row 1.
    for (int row = 0; row < RowCount; ++row) {
        if (rows[std::size_t(row)].code == code)
            return row;
    }
    return DefaultRow;
}

QStringList captions()
{
    QStringList list;
    list.reserve(RowCount);
    for (const Row &row : rows)
        list << QString::fromLatin1(row.caption);
    return list;
}

}
