#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>

// Where a window may stand so that its title bar can still be grabbed: some
// screen area holds a piece of the title bar at least GrabWidth columns wide
// (the whole bar of a narrower window) and half the bar's height tall. The
// title bar is the top frame margin of the outer bounds; while the frame is
// not known (no window manager, or not yet mapped) it is taken as the
// window's top NominalBarHeight rows. Plain arithmetic in 64 bits: any int
// bounds are safe.
class TitleBarReach {
public:
    static constexpr int GrabWidth = 100;
    static constexpr int NominalBarHeight = 20;

    static bool isReachable(const QRect &outer, const QMargins &frame, const QList<QRect> &areas);
    // The outer top-left nearest to outer's at which the bar is reachable,
    // the whole bar's height then on the screen; outer's own when it already
    // is, or when there is no screen area.
    static QPoint reachableTopLeft(const QRect &outer, const QMargins &frame, const QList<QRect> &areas);
};
