/*
 * Has the style draw an empty button frame, then paints the icon and caption itself at the
 * rectangles from layoutFor, so the style's own placement of the two never applies.
 */
#include "GlyphButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

GlyphButton::GlyphButton(const QIcon &glyph, const QString &text, int margin, QWidget *parent)
    : QPushButton(glyph, text, parent), m_margin(margin)
{
}

GlyphButton::Layout GlyphButton::layoutFor(const QSize &size) const
{
    const QSize g = iconSize();
    Layout l;
    // With margin 8, a 16x16 icon and a 100x30 button, the glyph starts at (8, 7). QRect::right()
    // is inclusive, here 23, so the caption starts at 24 and is 76 wide.
    l.glyph = QRect(QPoint(m_margin, (size.height() - g.height()) / 2), g);
    l.caption = QRect(l.glyph.right() + 1, 0, size.width() - l.glyph.right() - 1, size.height());
    return l;
}

void GlyphButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);

    // The frame alone, then glyph and caption where the layout puts them.
    const QString text = opt.text;
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButton, opt);

    Layout l = layoutFor(size());
    // The style can't move what is painted here, so its pressed offset is applied by hand.
    if (isDown()) {
        const QPoint shift(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &opt, this),
                           style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &opt, this));
        l.glyph.translate(shift);
        l.caption.translate(shift);
    }
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    icon().paint(&p, l.glyph, Qt::AlignCenter, mode);
    p.drawItemText(l.caption, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), text,
                   QPalette::ButtonText);
}
