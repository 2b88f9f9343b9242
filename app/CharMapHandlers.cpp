/*
 * Passes the character grid's paint, mouse, key and focus events to CharMapPane, with the window's
 * font, charset and size gathered afresh by mapFont() for the calls that need them. A press may
 * give back a code, which goes through CharsPaintBoxSelectCell, where FCurrentCode is changed. A
 * double-click brings no position of its own and relies on the one the last mouse move stored.
 */
#include "FontList.h"

#include "charmap/CharCursor.h"
#include "charmap/CharMapPane.h"
#include "platform/OwnerDrawListBox.h"
#include "platform/PaintBox.h"

#include <QLabel>
#include <QLineEdit>

// The main window's character map handlers, each a short call into charmap/.

CharMapPane::MapFont TMainForm::mapFont() const
{
    return {currentFont(), FCharMapSize, FCharset};
}

void TMainForm::CharsPaintBoxPaint()
{
    emit viewRefreshed(QStringLiteral("CharMap"));
    charMapPane().paint(mapFont(), AllFontsBox->canvas().font().style);
}

void TMainForm::RefreshAfterScroll()
{
    FontPaintBox->repaintNow();
    CharsPaintBox->repaintNow();
    if (CharLabel->isVisible()) {
        emit viewRefreshed(QStringLiteral("CharLabel"));
        CharLabel->repaint();
    }
}

void TMainForm::CharsPaintBoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y)
{
    // The cell pressed on becomes the current one.
    if (const auto code = charMapPane().press(button, QPoint(x, y), mapFont(), FPopupCharSize))
        CharsPaintBoxSelectCell(*code);
}

void TMainForm::CharsPaintBoxMouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    // Stored whether or not the magnifier is shown, since CharsPaintBoxDblClick picks the cell at
    // this point.
    FMouseX = x;
    FMouseY = y;
    // While the magnifier is up, a move counts as a left press at the new point, so the current
    // cell follows the pointer.
    if (charMapPane().magnifierShown())
        CharsPaintBoxMouseDown(Qt::LeftButton, shift, x, y);
}

void TMainForm::CharsPaintBoxMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    charMapPane().hideMagnifier();
}

void TMainForm::CharsPaintBoxDblClick()
{
    insertPick(charMapPane().pick(QPoint(FMouseX, FMouseY), mapFont()));
}

void TMainForm::insertPick(const QString &pick)
{
    // Replaces the selection without taking the focus; the change handler
    // then repaints the views.
    if (!pick.isEmpty())
        SampleTextEdit->insert(pick);
}

void TMainForm::CharsPaintBoxSelectCell(int code)
{
    code = CharCursor::clampCode(code);
    // Compared after clamping, so a code beyond the range that clamps to the current cell does not
    // count as a move.
    if (code == FCurrentCode)
        return;
    FCurrentCode = code;
    charMapPane().currentCellMoved();
}

bool TMainForm::CharsPaintBoxKeyDown(int key, Qt::KeyboardModifiers shift, bool autoRepeat)
{
    return charMapPane().keyDown(key, shift, autoRepeat, mapFont(), FPopupCharSize);
}

bool TMainForm::CharsPaintBoxKeyUp(int key, Qt::KeyboardModifiers, bool autoRepeat)
{
    return charMapPane().keyUp(key, autoRepeat);
}

void TMainForm::CharsPaintBoxFocusLost()
{
    charMapPane().focusLost();
}
