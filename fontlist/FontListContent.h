#pragma once

#include <QString>
#include <QStringList>

class OwnerDrawListBox;

// What the font list holds: every installed family, or the entries selected
// in it; and which entry is the current one.
class FontListContent {
public:
    static const QStringList &installed();
    static QStringList selected(const OwnerDrawListBox &box);
    // The entry of the caret row, "" while the list is empty.
    static QString current(const OwnerDrawListBox &box);
    // Fills the list with nothing selected and the caret on `family`'s row,
    // shown, or on the first row when the family is not among the entries.
    static void fill(OwnerDrawListBox &box, const QStringList &entries, const QString &family = {});
    // The entries of the rows a page above and a page below those in view,
    // the next Page Up's or Down's; none while no row is in view.
    static QStringList aroundView(const OwnerDrawListBox &box);
};
