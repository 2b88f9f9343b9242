#pragma once

#include "Canvas.h"

#include <QLabel>

// A label whose text is drawn in a sample font through the canvas, centred
// at the top as the label's own alignment would place it, so that it shows
// the same glyphs as the views that draw that font.
class SampleLabel : public QLabel {
    Q_OBJECT
public:
    explicit SampleLabel(QWidget *parent = nullptr);

    // The label's QFont keeps the pixel size only; the family is drawn by
    // the font system.
    void setSampleFont(const FontSpec &font);
    const FontSpec &sampleFont() const { return m_canvas.font(); }
    Canvas &canvas() { return m_canvas; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    Canvas m_canvas;
};
