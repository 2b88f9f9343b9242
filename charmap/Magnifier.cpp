/*
 * Keeps the magnifier in step with the pointer: followPointer scrolls the box until the pointer is
 * in view, panelRect then gives the rectangle for a cell. Both keep no state. The ScrollBox
 * callbacks are read afresh after each scroll, so the right and bottom tests see what the left and
 * top ones changed.
 */
#include "Magnifier.h"

#include "CharGrid.h"

#include "platform/Rounding.h"

#include <algorithm>
#include <cstdint>

QPoint Magnifier::followPointer(QPoint pointer, QSize usable, const ScrollBox &box)
{
    int x = std::max(pointer.x(), 0);
    if (box.horizontal() > x) {
        box.setHorizontal(x);
        box.refreshAfterScroll();
    }
    // The clamp comes after the left test and before the right one: with scroll 100 and usable
    // width 200, x = 350 scrolls to 150.
    x = std::min(x, box.boxSize().width() - CharGrid::EdgeInset);
    if (x > box.horizontal() + usable.width()) {
        box.setHorizontal(x - usable.width());
        box.refreshAfterScroll();
    }

    int y = std::max(pointer.y(), 0);
    if (box.vertical() > y) {
        box.setVertical(y);
        box.refreshAfterScroll();
    }
    y = std::min(y, box.boxSize().height() - CharGrid::EdgeInset);
    if (y > box.vertical() + usable.height()) {
        box.setVertical(y - usable.height());
        box.refreshAfterScroll();
    }
    return {x, y};
}

QRect Magnifier::panelRect(QPoint cell, QSize cellSize, QSize panelSize, QPoint mapOrigin,
                           QPoint scroll)
{
    // The cell's centre lies on a half pixel for an odd cell size: counted in
    // half pixels, it rounds exactly.
    const auto halves = [](int index, int cellLength, int panelLength, int origin, int scrolled) {
        // Cell 1 of width 15 under a panel of 40: 45 - 40 = 5 halves, or 2.5 pixels before
        // rounding.
        return std::int64_t(2 * index + 1) * cellLength - 2 * (panelLength / 2)
               + 2 * (std::int64_t(origin) - scrolled);
    };
    const int left = roundHalfEven(halves(cell.x(), cellSize.width(), panelSize.width(),
                                          mapOrigin.x(), scroll.x()), 2);
    const int top = roundHalfEven(halves(cell.y(), cellSize.height(), panelSize.height(),
                                         mapOrigin.y(), scroll.y()), 2);
    return {QPoint(left, top), panelSize};
}
