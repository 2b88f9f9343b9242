/*
 * Answers a screen reader's questions about a font's characters by passing them to the grid box.
 * An index here is a position in the box's list of characters, not a code point, and cellName()
 * looks up the character at that position.
 */
#include "CharacterGridAccessible.h"

#include "CharacterGridBox.h"
#include "FontCharacters.h"

CharacterGridAccessible::CharacterGridAccessible(CharacterGridBox *box) : CellTableAccessible(box) {}

CharacterGridBox *CharacterGridAccessible::box() const
{
    return static_cast<CharacterGridBox *>(widget());
}

int CharacterGridAccessible::cellCount() const
{
    return box()->characters().count();
}

int CharacterGridAccessible::currentCell() const
{
    return box()->current();
}

QString CharacterGridAccessible::cellName(int index) const
{
    return FontCharacters::describe(box()->characters().at(index));
}

QRect CharacterGridAccessible::cellScreenRect(int index) const
{
    const QRect r = box()->cellRect(index);
    // Cell rectangles are relative to the viewport, so the viewport does the mapping; the box's
    // own origin can differ from it by the frame.
    return {box()->viewport()->mapToGlobal(r.topLeft()), r.size()};
}

bool CharacterGridAccessible::cellInView(int index) const
{
    return box()->viewport()->rect().intersects(box()->cellRect(index));
}

int CharacterGridAccessible::cellIndexAt(QPoint global) const
{
    return box()->indexAt(box()->viewport()->mapFromGlobal(global));
}

void CharacterGridAccessible::pressCell(int index)
{
    // The pick takes no index and acts on the current cell, so the cell must be made current
    // first.
    box()->setCurrent(index);
    box()->pickCurrent();
}

void CharacterGridAccessible::focusCell(int index)
{
    // Making a cell current and scrolling to it are separate steps, and both are needed for the
    // focused cell to be seen.
    box()->setCurrent(index);
    box()->ensureVisible(index);
}

int CharacterGridAccessible::columnCount() const
{
    return box()->columns();
}

int CharacterGridAccessible::rowCount() const
{
    return box()->rows();
}
