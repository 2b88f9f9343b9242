#pragma once

#include <QPushButton>
#include <QRect>

// A push button whose glyph sits a fixed margin from its left edge, with the
// caption centred in the space to the right of the glyph.
class GlyphButton : public QPushButton {
    Q_OBJECT
public:
    GlyphButton(const QIcon &glyph, const QString &text, int margin, QWidget *parent = nullptr);

    struct Layout {
        QRect glyph;
        QRect caption;
    };
    // Where glyph and caption go inside a button of this size.
    Layout layoutFor(const QSize &size) const;
    int margin() const { return m_margin; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    int m_margin;
};
