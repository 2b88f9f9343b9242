/*
 * Lays out, measures and paints a two-column list row on a canvas. The cells clip the texts and
 * the origins place them. Drawing sets the canvas font anew for each column, and drawSample()
 * relies on the font its caller has assigned.
 */
#include "FontRow.h"

#include "OwnScriptSample.h"

#include "platform/Canvas.h"

#include <algorithm>

namespace {

const QString StrAq = QStringLiteral("Aq");

} // namespace

QRect FontRow::nameCell() const
{
    // With sections of 200 and 300, the name cell ends at 198 and the sample cell runs from 202 to
    // 498.
    return rectLTRB(m_rect.x(), m_rect.y(), m_w0 - CellGap, m_rect.y() + m_rect.height());
}

QRect FontRow::sampleCell() const
{
    return rectLTRB(m_w0 + CellGap, m_rect.y(), m_w0 + m_w1 - CellGap,
                    m_rect.y() + m_rect.height());
}

QString FontRow::sampleText(const QString &entry, const QString &text)
{
    return text.isEmpty() ? entry : text;
}

int FontRow::measure(Canvas &canvas, const FontSpec &sample, const QString &text)
{
    canvas.assignFont(FontSpec::interfaceFont());
    const int h0 = canvas.textHeight(StrAq);
    // The canvas is left with the sample font assigned, so a caller that draws afterwards must set
    // its own.
    canvas.assignFont(sample);
    const int h1 = canvas.textHeight(text.isEmpty() ? StrAq : text);
    return std::max(h0, h1);
}

void FontRow::drawSample(Canvas &canvas, const QRect &cell, int x, int y, const QString &family,
                         const QString &text, OwnScriptSample *ownScript)
{
    const QString own = ownScript ? ownScript->replacement(family, text) : QString();
    // An empty replacement means the requested text is drawn unchanged, as it is when no ownScript
    // is given.
    if (own.isEmpty()) {
        canvas.textRect(cell, x, y, text);
        return;
    }
    // Saved and put back, so the replacement's colour does not leak into whatever is drawn next in
    // this font.
    const QColor colour = canvas.font().color;
    canvas.font().color = OwnScriptSample::screenColour();
    canvas.textRect(cell, x, y, own);
    canvas.font().color = colour;
}

void FontRow::draw(Canvas &canvas, const QString &entry, const FontSpec &sample,
                   const QString &text, const QString &name, OwnScriptSample *ownScript) const
{
    canvas.fillRect(m_rect);

    canvas.assignFont(FontSpec::interfaceFont());
    const QPoint origin = nameOrigin();
    canvas.textRect(nameCell(), origin.x(), origin.y(), name.isEmpty() ? entry : name);

    canvas.assignFont(sample);
    const QPoint at = sampleOrigin();
    drawSample(canvas, sampleCell(), at.x(), at.y(), sample.family, sampleText(entry, text), ownScript);
}
