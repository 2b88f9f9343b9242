/*
 * Connects the map's widget to Qt: key, focus and tooltip events come in here and go out to the
 * handlers set on the box, while accessibility requests get a CharMapAccessible. The box stores no
 * current cell or grid of its own; it asks currentCode for the one and measures the canvas's font
 * for the other whenever needed.
 */
#include "CharMapBox.h"

#include "CellDescription.h"
#include "CellMetrics.h"
#include "CharCursor.h"
#include "CharGrid.h"
#include "CharMapAccessible.h"
#include "platform/Application.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

CharMapBox::CharMapBox(QWidget *parent) : PaintBox(parent)
{
    // Before anything asks for this box's accessible face, which Qt keeps
    // once made.
    static const bool factoryInstalled = (QAccessible::installFactory(createAccessible), true);
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::TabFocus);
    // One character a cell: a face that cannot be opened shows boxes.
    canvas().setCharacterCells(true);
}

CharGrid CharMapBox::grid()
{
    // Measured on each call, so the cells follow a change of the canvas's font.
    return CharGrid(CellMetrics::measure(canvas()));
}

QString CharMapBox::cellDescription(int code)
{
    return CellDescription::text(code, canvas().decodedByte(code));
}

int CharMapBox::current() const
{
    // With no handler set the first code stands in, and a handler's result outside the map is
    // clamped, so callers can use it as a cell without checking.
    return CharCursor::clampCode(currentCode ? currentCode() : CharCursor::FirstCode);
}

void CharMapBox::currentCellChanged()
{
    if (!QAccessible::isActive())
        return;
    CellTableAccessible::announceCurrent(this, current() - CharCursor::FirstCode);
}

QAccessibleInterface *CharMapBox::createAccessible(const QString &className, QObject *object)
{
    auto *box = qobject_cast<CharMapBox *>(object);
    // Qt offers objects of other classes to an installed factory too; null leaves them to other
    // factories.
    if (className != QLatin1String("CharMapBox") || !box)
        return nullptr;
    return new CharMapAccessible(box);
}

bool CharMapBox::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        // One grid serves both the code and the tip's rectangle, so the two agree on the cell.
        const CharGrid g = grid();
        const QPoint at = CharGrid::clampToBox(help->pos(), size());
        const int code = g.codeAt(at);
        // The tip stays up while the pointer is inside the cell it names.
        QToolTip::showText(help->globalPos(), cellDescription(code), this, g.cellRect(code));
        return true;
    }
    return PaintBox::event(e);
}

void CharMapBox::keyPressEvent(QKeyEvent *e)
{
    bool used = false;
    if (onKeyDown)
        Application::guard([&] { used = onKeyDown(e->key(), e->modifiers(), e->isAutoRepeat()); });
    // A key that no handler used goes on to the base class, as does one that comes while no
    // handler is set.
    if (!used)
        PaintBox::keyPressEvent(e);
}

void CharMapBox::keyReleaseEvent(QKeyEvent *e)
{
    bool used = false;
    if (onKeyUp)
        Application::guard([&] { used = onKeyUp(e->key(), e->modifiers(), e->isAutoRepeat()); });
    if (!used)
        PaintBox::keyReleaseEvent(e);
}

void CharMapBox::focusInEvent(QFocusEvent *e)
{
    PaintBox::focusInEvent(e);
    // The focus rectangle is painted just while the box has the focus, so gaining or losing it
    // needs a repaint.
    update();
    currentCellChanged();
}

void CharMapBox::focusOutEvent(QFocusEvent *e)
{
    PaintBox::focusOutEvent(e);
    update();
    // A key released after the focus has gone is not reported to this box, so a handler that waits
    // for the release needs this call to finish.
    if (onFocusLost)
        Application::guard(onFocusLost);
}
