/*
 * Creates and arranges dialog controls from fixed pixel positions, then corrects for fonts that
 * take more room. The measuring helpers read the widgets' current geometry, so labels must have
 * their final font and size before overflow or stackRows runs. The results are pixel amounts the
 * caller adds to its own window size.
 */
#include "DialogLayout.h"

#include "text/FontSystem.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <climits>

namespace DialogLayout {

QFont font(const FontSpec &request, const QWidget *w)
{
    return FontSystem::instance().qfont(request, w->logicalDpiY());
}

QLabel *label(QWidget *parent, const char *name, const QString &text, QPoint topLeft)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->move(topLeft);
    l->adjustSize();
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text,
                    QStyle::StandardPixmap glyph, const QRect &geometry)
{
    auto *b = new QPushButton(parent->style()->standardIcon(glyph, nullptr, parent), text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    return b;
}

int overflow(std::initializer_list<const QWidget *> widgets, int gap, int limit)
{
    int right = 0;
    for (const QWidget *w : widgets)
        right = std::max(right, w->x() + w->width());
    // A right edge at 340 with gap 14 and limit 332 gives 22.
    return std::max(0, right + gap - limit);
}

void shiftRight(std::initializer_list<QWidget *> widgets, int dx)
{
    for (QWidget *w : widgets)
        w->move(w->x() + dx, w->y());
}

int stackRows(std::initializer_list<std::initializer_list<QWidget *>> rows, int gap)
{
    int shift = 0;
    int bottom = INT_MIN;   // the lowest edge of the rows placed so far
    for (const auto &row : rows) {
        int top = INT_MAX;
        for (const QWidget *w : row)
            top = std::min(top, w->y() + shift);
        // The first row has nothing above it and stays put. After that the shift accumulates: with
        // a bottom edge at 52, gap 2 and a row top at 48, it grows by 6, and the next row is
        // tested with those 6 already added.
        if (bottom != INT_MIN)
            shift += std::max(0, bottom + gap - top);
        for (QWidget *w : row) {
            w->move(w->x(), w->y() + shift);
            bottom = std::max(bottom, w->y() + w->height());
        }
    }
    return shift;
}

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame includes the title bar and borders, so the whole window is centred, not just its
    // client area.
    const QRect frame = window->frameGeometry();
    const QRect area = screen->geometry();
    window->move(area.left() + (area.width() - frame.width()) / 2,
                 area.top() + (area.height() - frame.height()) / 2);
}

}
