/*
 * Draws a label's text itself, because QLabel would clip a long one without an ellipsis. The full
 * text stays in QLabel, and each paint cuts it afresh to the present width, so a resize needs no
 * stored state.
 */
#include "ElidedLabel.h"

#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Ignored makes a layout disregard the width hint, so the label can be squeezed to any width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString &text)
{
    QLabel::setText(text);
    setToolTip(text);
    setAccessibleName(text);
    update();
}

// Where QLabel would draw the text: inside the margin, and with a frame
// half an "x" in from the side the text is aligned to.
QRect ElidedLabel::textArea() const
{
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int inset = indent();
    // A negative indent leaves the choice to the label: with a frame and an "x" 7 pixels wide, the
    // inset is 3.
    if (inset < 0 && frameWidth() > 0)
        inset = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    if (inset > 0) {
        const Qt::Alignment side = QStyle::visualAlignment(layoutDirection(), alignment());
        if (side & Qt::AlignLeft)
            area.setLeft(area.left() + inset);
        else if (side & Qt::AlignRight)
            area.setRight(area.right() - inset);
    }
    return area;
}

QString ElidedLabel::shownText() const
{
    // QFontMetrics::elidedText keeps grapheme clusters whole.
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, textArea().width()));
}

QSize ElidedLabel::sizeHint() const
{
    // Both sides count: frame 1 and margin 2 give 6. The text adds nothing to the width.
    const int edge = 2 * (frameWidth() + margin());
    return {edge, fontMetrics().height() + edge};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return sizeHint();
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textArea(), int(QStyle::visualAlignment(layoutDirection(), alignment())),
                          palette(), isEnabled(), shownText(), foregroundRole());
}
