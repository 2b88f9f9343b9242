#pragma once

#include <QSize>

class Canvas;

// The size of one character cell for the font set on a canvas: the largest
// width and the largest height of the one-character strings of all 256 codes,
// each plus the cell spacing. The grid, the magnifier and the pick all size
// their cells through this one measurement.
class CellMetrics {
public:
    static constexpr int Codes = 256;
    static constexpr int Spacing = 3;

    static QSize measure(Canvas &canvas);
};
