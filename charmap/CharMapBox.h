#pragma once

#include "platform/PaintBox.h"

#include <functional>

class CharGrid;
class QAccessibleInterface;

// The character map's paint box. Besides what every paint box does, it is
// reached with Tab (a click leaves the focus where it is, so a double-click
// pick goes on into the sample text), hands its keys to the handlers, shows
// a cell's description as its tooltip, and is an accessible table of its
// cells (CharMapAccessible). Cells are those of the last paint: the canvas
// keeps the map drawing font.
class CharMapBox : public PaintBox {
    Q_OBJECT
public:
    explicit CharMapBox(QWidget *parent = nullptr);

    // The handlers' part: the current cell, making a cell current, the pick
    // of a cell, and the keys. A key handler returns whether it used the key.
    std::function<int()> currentCode;
    std::function<void(int code)> onSelectCell;
    std::function<void(int code)> onPickCell;
    std::function<bool(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)> onKeyDown;
    std::function<bool(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)> onKeyUp;
    std::function<void()> onFocusLost;

    // The grid as last painted.
    CharGrid grid();
    // "0xC0: U+0410 CYRILLIC CAPITAL LETTER A", in the charset last painted.
    QString cellDescription(int code);
    int current() const;

    // Tells screen readers that the current cell moved.
    void currentCellChanged();

    // Accessible interface for this box (QAccessible::installFactory).
    static QAccessibleInterface *createAccessible(const QString &className, QObject *object);

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
};
