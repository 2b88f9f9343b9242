/*
 * Asks Qt's primary screen and current style for sizes, with fixed values when there is no screen.
 */
#include "SystemMetrics.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

namespace SystemMetrics {

QSize primaryScreenSize()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry().size() : QSize(1024, 768);
}

int horizontalScrollArrowWidth()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

int verticalScrollArrowHeight()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

int screenDpiY()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    // A dpi that rounds to 0 or below also becomes 96, so the result is always positive.
    const int dpi = s ? qRound(s->logicalDotsPerInchY()) : 96;
    return dpi > 0 ? dpi : 96;
}

}
