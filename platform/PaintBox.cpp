#include "PaintBox.h"

#include "Application.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

PaintBox::PaintBox(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PaintBox::setPaletteColors(QPalette::ColorRole background, QPalette::ColorRole text)
{
    m_paletteColors = true;
    m_background = background;
    m_text = text;
}

void PaintBox::repaintNow()
{
    if (isVisible())
        repaint();
}

void PaintBox::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    // The part to paint, as a clip the text engine sees: a box larger than
    // its view (the map at a large size, in its scroll area) draws the
    // glyphs of the cells in view, not of all of them.
    p.setClipRect(e->rect());
    if (m_paletteColors) {
        color = palette().color(m_background);
        ownFont.color = palette().color(m_text);
    }
    m_canvas.setFont(ownFont);
    m_canvas.setBrushColor(color);
    m_canvas.begin(&p, e->rect());
    if (onPaint)
        Application::guard(onPaint);
    m_canvas.end();
}

void PaintBox::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::RightButton)
        e->ignore();
    const QPoint p = e->position().toPoint();
    if (onMouseDown)
        Application::guard([&] { onMouseDown(e->button(), e->modifiers(), p.x(), p.y()); });
}

void PaintBox::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    if (onMouseMove)
        Application::guard([&] { onMouseMove(e->modifiers(), p.x(), p.y()); });
}

void PaintBox::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::RightButton)
        e->ignore();
    const QPoint p = e->position().toPoint();
    if (onMouseUp)
        Application::guard([&] { onMouseUp(e->button(), e->modifiers(), p.x(), p.y()); });
}

void PaintBox::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Qt sends the second press as a double-click alone; the program expects
    // the double-click event followed by a mouse-down for that press.
    if (e->button() == Qt::LeftButton && onDblClick)
        Application::guard(onDblClick);
    mousePressEvent(e);
}
