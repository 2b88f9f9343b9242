/*
 * Saves geometry, state and visibility before the flag changes, then restores them in that order,
 * showing the window last.
 */
#include "WindowFlag.h"

#include <QWidget>

void WindowFlag::set(QWidget *window, Qt::WindowType flag, bool on)
{
    const QRect bounds = window->geometry();
    const Qt::WindowStates state = window->windowState();
    const bool shown = window->isVisible();
    window->setWindowFlag(flag, on);
    window->setGeometry(bounds);
    window->setWindowState(state);
    if (shown)
        window->show();
}
