#include "FontListContent.h"

#include "text/FontSystem.h"
#include "platform/OwnerDrawListBox.h"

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

void FontListContent::fill(OwnerDrawListBox &box, const QStringList &entries)
{
    box.setItems(entries);
    box.setItemIndex(0);
}
