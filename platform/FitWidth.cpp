#include "FitWidth.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>

namespace FitWidth {

namespace {

int widest(const QFontMetrics &fm, const QStringList &texts)
{
    int w = 0;
    for (const QString &t : texts)
        w = std::max(w, fm.horizontalAdvance(t));
    return w;
}

} // namespace

int label(const QLabel &label, const QStringList &texts, int given)
{
    const QFontMetrics fm(label.font());
    // What a label keeps beside its text: its contents margins (the frame
    // among them), its margin on both sides, and the indent a framed label
    // takes of its own accord.
    const QMargins m = label.contentsMargins();
    int indent = label.indent();
    if (indent < 0)
        indent = label.frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) - 2 * label.margin() : 0;
    const int chrome = m.left() + m.right() + 2 * label.margin() + std::max(indent, 0);
    return std::max(given, widest(fm, texts) + chrome);
}

int comboBox(const QComboBox &box, int given)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    // The text shows in the style's edit field, which is the box less its
    // frame and arrow; those stay the same as the box widens.
    QStyleOptionComboBox opt;
    opt.initFrom(&box);
    opt.rect = QRect(0, 0, given, box.height());
    opt.editable = box.isEditable();
    opt.frame = box.hasFrame();
    const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &box);
    return given + std::max(0, widest(QFontMetrics(box.font()), items) - field.width());
}

}
