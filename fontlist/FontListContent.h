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
    // Fills the list and puts the caret on its first row, nothing selected.
    static void fill(OwnerDrawListBox &box, const QStringList &entries);
    // The entries of the rows a page above and a page below those in view,
    // the next Page Up's or Down's; none while no row is in view.
    static QStringList aroundView(const OwnerDrawListBox &box);
};
