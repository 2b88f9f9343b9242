#include "CellMetrics.h"

#include "platform/Canvas.h"

#include <QStringList>

#include <algorithm>

QSize CellMetrics::measure(Canvas &canvas)
{
    // Control codes take part too: a font with wide glyphs there widens
    // every cell.
    QStringList strings;
    strings.reserve(Codes);
    for (int code = 0; code < Codes; ++code)
        strings.append(canvas.oneCharString(code));

    int width = 0, height = 0;
    for (const QSize &e : canvas.textExtents(strings)) {
        width = std::max(width, e.width());
        height = std::max(height, e.height());
    }
    return {width + Spacing, height + Spacing};
}
