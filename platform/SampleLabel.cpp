/*
 * Holds the sample font in the canvas and paints the text through it, between begin() and end(),
 * on each paint event.
 */
#include "SampleLabel.h"

#include "text/FontSystem.h"

#include <QPaintEvent>
#include <QPainter>

SampleLabel::SampleLabel(QWidget *parent) : QLabel(parent) {}

void SampleLabel::setSampleFont(const FontSpec &font)
{
    m_canvas.setFont(font);
    QFont f = this->font();
    f.setPixelSize(FontSystem::pixelSize(font, m_canvas.dpiY()));
    setFont(f);
    update();
}

void SampleLabel::paintEvent(QPaintEvent *e)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    // Colours come from the palette at each paint, so they follow a palette change without another
    // setSampleFont().
    m_canvas.font().color = palette().color(QPalette::WindowText);
    m_canvas.setBrushColor(palette().color(backgroundRole()));
    m_canvas.begin(&painter, e->rect());
    const QString shown = text();
    int x = area.x();
    if (alignment() & Qt::AlignHCenter)
        x += (area.width() - m_canvas.textWidth(shown)) / 2;
    m_canvas.textOut(x, area.y(), shown);
    m_canvas.end();
}
