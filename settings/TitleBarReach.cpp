/*
 * Decides whether a window's title bar can still be grabbed and, if not, finds the nearest place
 * where it can. The bar is first worked out from the outer bounds and the frame, then tested
 * against the screen areas one by one. When no area passes, the bar is clamped into each non-empty
 * area and the move of least distance wins. Nothing is stored between calls.
 */
#include "settings/TitleBarReach.h"

#include <algorithm>
#include <cstdint>

namespace {

struct Bar {
    std::int64_t left, top, width, height;
};

Bar titleBar(const QRect &outer, const QMargins &frame)
{
    // QRect keeps its right edge; the width is taken from it in 64 bits.
    const std::int64_t width = std::int64_t(outer.right()) - outer.left() + 1;
    return {outer.left(), outer.top(), std::max<std::int64_t>(width, 1),
            frame.top() > 0 ? frame.top() : TitleBarReach::NominalBarHeight};
}

// Length shared by two spans, each given as start and length; zero or negative when they only
// touch or lie apart.
std::int64_t overlap(std::int64_t a, std::int64_t aLength, std::int64_t b, std::int64_t bLength)
{
    return std::min(a + aLength, b + bLength) - std::max(a, b);
}

std::int64_t right(const QRect &r)
{
    return std::int64_t(r.left()) + r.width();
}

std::int64_t bottom(const QRect &r)
{
    return std::int64_t(r.top()) + r.height();
}

// Half the height is rounded up: a bar of 21 rows needs 11 in view.
bool holds(const QRect &area, const Bar &bar)
{
    const std::int64_t need = std::min<std::int64_t>(TitleBarReach::GrabWidth, bar.width);
    return overlap(bar.left, bar.width, area.left(), area.width()) >= need
        && overlap(bar.top, bar.height, area.top(), area.height()) >= (bar.height + 1) / 2;
}

}

bool TitleBarReach::isReachable(const QRect &outer, const QMargins &frame, const QList<QRect> &areas)
{
    const Bar bar = titleBar(outer, frame);
    return std::any_of(areas.cbegin(), areas.cend(), [&bar](const QRect &a) { return holds(a, bar); });
}

QPoint TitleBarReach::reachableTopLeft(const QRect &outer, const QMargins &frame, const QList<QRect> &areas)
{
    if (areas.isEmpty() || isReachable(outer, frame, areas))
        return outer.topLeft();
    const Bar bar = titleBar(outer, frame);
    const std::int64_t need = std::min<std::int64_t>(GrabWidth, bar.width);
    QPoint best = outer.topLeft();
    std::int64_t bestDistance = -1;
    for (const QRect &a : areas) {
        if (a.isEmpty())
            continue;
        // With an area from 0 to 1920, a bar 800 wide and need 100, left may run from -700 to
        // 1820, so a window at 2500 goes to 1820.
        const std::int64_t left = std::clamp(bar.left, std::int64_t(a.left()) - bar.width + need, right(a) - need);
        // The inner max keeps the upper bound from falling below the lower one when the area is
        // shorter than the bar, which std::clamp does not allow.
        const std::int64_t top = std::clamp(bar.top, std::int64_t(a.top()),
                                            std::max(std::int64_t(a.top()), bottom(a) - bar.height));
        const std::int64_t distance = (left > bar.left ? left - bar.left : bar.left - left)
                                    + (top > bar.top ? top - bar.top : bar.top - top);
        // Strictly less, so of two equally near areas the earlier in the list is taken.
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            // Within a screen's reach, so within int.
            best = QPoint(int(left), int(top));
        }
    }
    return best;
}
