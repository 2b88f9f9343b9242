/*
 * Answers a screen reader's questions about the map by passing them to the box, and turns its
 * actions into the box's handlers. Indexes count from 0 while the box works in codes, so index 0
 * is code 32 and index 223 is code 255.
 */
#include "CharMapAccessible.h"

#include "CharGrid.h"
#include "CharMapBox.h"

namespace {

constexpr int CellCount = CharGrid::Rows * CharGrid::Columns;

int codeOf(int index)
{
    return CharGrid::FirstCode + index;
}

} // namespace

CharMapAccessible::CharMapAccessible(CharMapBox *box) : CellTableAccessible(box) {}

CharMapBox *CharMapAccessible::box() const
{
    return static_cast<CharMapBox *>(widget());
}

int CharMapAccessible::cellCount() const
{
    return CellCount;
}

int CharMapAccessible::currentCell() const
{
    // The box clamps its current code, so this stays within 0 to 223.
    return box()->current() - CharGrid::FirstCode;
}

QString CharMapAccessible::cellName(int index) const
{
    return box()->cellDescription(codeOf(index));
}

QRect CharMapAccessible::cellScreenRect(int index) const
{
    const QRect r = box()->grid().cellRect(codeOf(index));
    return {box()->mapToGlobal(r.topLeft()), r.size()};
}

bool CharMapAccessible::cellInView(int index) const
{
    // The visible region leaves out what the scroll area clips, so a cell scrolled away is not in
    // view.
    return box()->visibleRegion().intersects(box()->grid().cellRect(codeOf(index)));
}

int CharMapAccessible::cellIndexAt(QPoint global) const
{
    const QPoint local = box()->mapFromGlobal(global);
    // Tested before the clamp, which would turn a point outside the box into a cell at its edge.
    if (!box()->rect().contains(local))
        return -1;
    return box()->grid().codeAt(CharGrid::clampToBox(local, box()->size())) - CharGrid::FirstCode;
}

void CharMapAccessible::pressCell(int index)
{
    // Without a handler the press does nothing.
    if (box()->onPickCell)
        box()->onPickCell(codeOf(index));
}

void CharMapAccessible::focusCell(int index)
{
    if (box()->onSelectCell)
        box()->onSelectCell(codeOf(index));
}

int CharMapAccessible::columnCount() const
{
    return CharGrid::Columns;
}

int CharMapAccessible::rowCount() const
{
    return CharGrid::Rows;
}
