#pragma once

#include "text/FontSpec.h"

#include <QPoint>
#include <QRect>
#include <QString>

class Canvas;
class OwnScriptSample;

// One row of the font list: the entry's name in the interface font under the
// header's first section, its sample in the sample font under the second.
// Geometry and the measure and draw steps over a canvas; the section widths
// are in list coordinates, as the header gives them.
class FontRow {
public:
    // A cell keeps this far from the split between the two sections.
    static constexpr int CellGap = 2;

    FontRow(const QRect &rect, int nameWidth, int sampleWidth)
        : m_rect(rect), m_w0(nameWidth), m_w1(sampleWidth)
    {
    }

    QRect rect() const { return m_rect; }
    // The cells the texts are clipped to, and where each text starts.
    QRect nameCell() const;
    QPoint nameOrigin() const { return m_rect.topLeft(); }
    QRect sampleCell() const;
    QPoint sampleOrigin() const { return {m_w0 + CellGap, m_rect.y()}; }

    // The text a row's sample shows: the sample text, or the entry itself
    // while the sample text is empty.
    static QString sampleText(const QString &entry, const QString &text);

    // The row height: the taller of "Aq" in the interface font and the
    // sample text (or "Aq" while it is empty) in the sample font.
    static int measure(Canvas &canvas, const FontSpec &sample, const QString &text);

    // Paint steps: the background, then the name, then the sample. The
    // name column shows `name` where one is given, else the entry. Given
    // `ownScript`, a face that lacks most of the sample shows its own line.
    void draw(Canvas &canvas, const QString &entry, const FontSpec &sample,
              const QString &text, const QString &name = {},
              OwnScriptSample *ownScript = nullptr) const;

    // Draws `text` at (x, y) clipped to `cell` in the canvas's font, or the
    // line `ownScript` gives in its place, in the colour that says so.
    static void drawSample(Canvas &canvas, const QRect &cell, int x, int y, const QString &family,
                           const QString &text, OwnScriptSample *ownScript);

private:
    QRect m_rect;
    int m_w0;
    int m_w1;
};
