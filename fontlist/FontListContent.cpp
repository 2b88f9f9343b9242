/*
 * Reads and fills the font list box for its callers and keeps no state of its own. Entries are
 * identified by their text, so a caret is carried over a refill by taking current() first and
 * passing the name to fill().
 */
#include "FontListContent.h"

#include "text/FontSystem.h"
#include "platform/OwnerDrawListBox.h"

#include <algorithm>

const QStringList &FontListContent::installed()
{
    return FontSystem::instance().installedFamilies();
}

QStringList FontListContent::selected(const OwnerDrawListBox &box)
{
    QStringList entries;
    for (int i = 0; i < box.count(); ++i)
        if (box.isSelected(i))
            entries.append(box.itemText(i));
    return entries;
}

QString FontListContent::current(const OwnerDrawListBox &box)
{
    const int i = box.itemIndex();
    return i >= 0 && i < box.count() ? box.itemText(i) : QString();
}

void FontListContent::fill(OwnerDrawListBox &box, const QStringList &entries, const QString &family)
{
    box.setItems(entries);
    const int row = family.isEmpty() ? -1 : int(box.items().indexOf(family));
    // Covers an empty name, a family not found (-1) and the first row itself; none of them needs
    // centring.
    if (row <= 0) {
        box.setItemIndex(0);
        return;
    }
    box.setItemIndex(row);
    box.scrollTo(box.model()->index(row, 0), QAbstractItemView::PositionAtCenter);
}

QStringList FontListContent::aroundView(const OwnerDrawListBox &box)
{
    const auto [first, last] = box.rowsInView();
    QStringList entries;
    if (first < 0)
        return entries;
    const int page = last - first + 1;
    // With rows 10 to 19 of 40 in view the page is 10, and rows 0 to 9 and 20 to 29 are collected.
    // The bounds cut this short at either end of the list.
    for (int i = std::max(0, first - page); i < std::min(box.count(), last + 1 + page); ++i)
        if (i < first || i > last)
            entries.append(box.itemText(i));
    return entries;
}
