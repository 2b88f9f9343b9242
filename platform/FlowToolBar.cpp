/*
 * Places toolbar items in wrapping rows and reports the height those rows take. One routine,
 * doLayout, both measures and places, so the height promised for a width matches the rows later
 * laid out at it. The toolbar passes that height on through its size policy and paints its edge in
 * the layout's top margin.
 */
#include "FlowToolBar.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QStyle>

FlowLayout::FlowLayout(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int i)
{
    return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // Wide enough for the widest single item, since each can have a row to itself; further rows
    // are counted only by heightForWidth.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    int w = 0, h = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        w += item->sizeHint().width();
        h = std::max(h, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int FlowLayout::doLayout(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x(), y = area.y(), rowHeight = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // QRect::right() is the last pixel inside, hence the + 1: in a row 100 wide, an item of 20
        // at x = 80 fits and one of 21 wraps. The first test keeps an item wider than the row from
        // leaving an empty row above it.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width();
        rowHeight = std::max(rowHeight, hint.height());
    }
    // y already includes the top margin: margin 2 and one row of 22 give 24.
    return y + rowHeight - rect.y() + m.bottom();
}

FlowToolBar::FlowToolBar(QWidget *parent) : QWidget(parent), m_flow(new FlowLayout(this))
{
    m_flow->setContentsMargins(0, EdgeHeight, 0, 0);
    // Not Fixed: a fixed policy would cap the height at one row.
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
}

void FlowToolBar::addSeparator(const QString &name, int width)
{
    auto *sep = new QWidget(this);
    sep->setObjectName(name);
    sep->setFixedSize(width, 22);
    m_flow->addWidget(sep);
}

void FlowToolBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, 0, width() - 1, 0);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, 1, width() - 1, 1);
}

QAccessibleInterface *FlowToolBar::createAccessible(const QString &className, QObject *object)
{
    auto *bar = qobject_cast<FlowToolBar *>(object);
    if (className != QLatin1String("FlowToolBar") || !bar)
        return nullptr;
    return new QAccessibleWidget(bar, QAccessible::ToolBar);
}
