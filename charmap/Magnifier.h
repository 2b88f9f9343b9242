#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

// Where the magnifier goes: the auto-scroll that brings the pointer into
// view, and the panel centred over the cell under the pointer. Plain
// geometry; the scroll box is reached through callbacks so that each scroll
// step can repaint the views before the next one reads the positions.
class Magnifier {
public:
    struct ScrollBox {
        std::function<QSize()> boxSize;            // the grid's paint box
        std::function<int()> horizontal;           // scroll positions
        std::function<int()> vertical;
        std::function<void(int)> setHorizontal;    // clamps to its range
        std::function<void(int)> setVertical;
        std::function<void()> refreshAfterScroll;
    };

    // Scrolls so that the pointer (paint-box coordinates) lies within the
    // usable part of the scroll box, one axis after the other, and returns
    // the pointer kept inside the paint box.
    static QPoint followPointer(QPoint pointer, QSize usable, const ScrollBox &box);

    // The panel of the given size centred over a cell (x = column,
    // y = row), in the coordinates of the area holding both the scroll box
    // (at mapOrigin) and the panel, with the grid scrolled by `scroll`.
    static QRect panelRect(QPoint cell, QSize cellSize, QSize panelSize, QPoint mapOrigin,
                           QPoint scroll);
};
