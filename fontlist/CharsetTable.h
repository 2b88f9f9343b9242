#pragma once

#include <QStringList>
#include <cstdint>

// The rows of the charset box and the font charset code of each.
namespace CharsetTable {

constexpr int RowCount = 19;
// The row of "Default", taken for any code not in the table.
constexpr int DefaultRow = 1;
constexpr std::uint8_t DefaultCode = 1;

// The code of a row; DefaultCode for no row (-1) or any index outside the table.
std::uint8_t codeForRow(int row);

// The row whose code this is; DefaultRow for a code not in the table.
int rowForCode(std::uint8_t code);

// The row texts, in row order.
QStringList captions();

}
