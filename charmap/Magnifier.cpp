#include "Magnifier.h"

#include "CharGrid.h"

#include <algorithm>
#include <cmath>

QPoint Magnifier::followPointer(QPoint pointer, QSize usable, const ScrollBox &box)
{
    int x = std::max(pointer.x(), 0);
    if (box.horizontal() > x) {
        box.setHorizontal(x);
        box.refreshAfterScroll();
    }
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

FontSpec Magnifier::font(const QString &family, int points, std::uint8_t charset, FontStyle style)
{
    FontSpec f;
    f.family = family;
    f.size = points;
    f.charset = charset;
    f.style = style;
    f.color = Qt::black;
    f.sample = true;
    return f;
}

QRect Magnifier::panelRect(QPoint cell, QSize cellSize, QSize panelSize, QPoint mapOrigin,
                           QPoint scroll)
{
    const double left = (cell.x() + 0.5) * cellSize.width() - panelSize.width() / 2
                        + mapOrigin.x() - scroll.x();
    const double top = (cell.y() + 0.5) * cellSize.height() - panelSize.height() / 2
                       + mapOrigin.y() - scroll.y();
    return {QPoint(roundHalfEven(left), roundHalfEven(top)), panelSize};
}

int Magnifier::roundHalfEven(double v)
{
    const double down = std::floor(v);
    const double frac = v - down;
    double r = down;
    if (frac > 0.5 || (frac == 0.5 && std::fmod(down, 2.0) != 0.0))
        r = down + 1;
    return int(r);
}
