#pragma once

#include "CharGrid.h"

#include "text/FontSpec.h"

#include <QPoint>
#include <QString>
#include <Qt>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class CharMapBox;
class QLabel;
class SampleLabel;
class QScrollArea;
class QWidget;
class PaintBox;

// The character map's widgets and what they do: the grid's paint, the
// magnifier shown over the cell under the pointer while the left button (or
// Shift+Space) is held, the keys, and the pick on a double-click. The window
// owns the widgets and the display parameters; this acts on them and keeps
// what lasts from one event to the next: the grid measured ahead of a paint,
// and whether the keyboard holds the magnifier.
class CharMapPane {
public:
    struct Widgets {
        QScrollArea *scrollBox = nullptr;   // holds the grid
        CharMapBox *grid = nullptr;
        PaintBox *scratch = nullptr;        // measures the magnifier font
        QWidget *panel = nullptr;           // the magnifier
        SampleLabel *label = nullptr;            // the magnified character
        QWidget *area = nullptr;            // holds the scroll box and the panel
    };

    // The map font, for the current entry's family ("" while there is none).
    struct MapFont {
        QString family;
        int points = 12;
        std::uint8_t charset = 1;
        bool operator==(const MapFont &) const = default;
    };

    // What the window repaints around the map: after each step of the
    // magnifier's scrolling, and once the magnifier is taken down.
    struct Repaints {
        std::function<void()> afterScroll;
        std::function<void()> afterHide;
    };

    CharMapPane(const Widgets &w, Repaints repaints);

    // Paints the grid and sizes its box to it. With no family the grid stays
    // empty, sized in the box's own font; `style` is the style to draw in.
    // While the box has the focus, its current cell gets a focus rectangle.
    // A grid prepare() kept for this font and style is used, neither
    // measured nor gathered again; whatever it kept is dropped.
    void paint(const MapFont &font, FontStyle style);
    // Has what paint() will draw for the font rendered ahead (see
    // Canvas::beginGathering), and keeps the grid it measured for the paint
    // that follows. The box takes the grid's size now, so that this paint is
    // its only one.
    void prepare(const MapFont &font, FontStyle style);

    // Follows the pointer (grid coordinates) with the magnifier, scrolling
    // the map to keep it in view. Returns the code of the cell magnified
    // (nothing while there is no family).
    std::optional<int> magnify(QPoint pointer, const MapFont &font, int popupPoints) const;
    // The same for a press of a button: only the left one magnifies.
    std::optional<int> press(Qt::MouseButton button, QPoint pointer, const MapFont &font,
                             int popupPoints) const;
    // The magnifier over a cell, as a press on the cell's middle shows it.
    void magnifyCell(int code, const MapFont &font, int popupPoints) const;
    // Takes the magnifier down, by the mouse or by the keyboard.
    void hideMagnifier() const;
    bool magnifierShown() const;

    // The text a double-click at the pointer inserts; "" for a byte with no
    // character, and while there is no family.
    QString pick(QPoint pointer, const MapFont &font) const;
    // The same for the cell of a code, as Enter on the current cell picks.
    QString pickCell(int code, const MapFont &font) const;

    // A key the box hands on; returns whether it was used (none is while
    // there is no family). Shift+Space shows the magnifier over the current
    // cell, as a held button would, and it follows the cursor keys until the
    // key is released; Space or Enter picks the current cell (the box's
    // onPickCell); the cursor keys make another cell current (its
    // onSelectCell).
    bool keyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, const MapFont &font,
                 int popupPoints);
    // The release of Space or Shift takes down what Shift+Space showed;
    // returns whether it did.
    bool keyUp(int key, bool autoRepeat);
    // The same when the box loses the focus, which the release then misses.
    void focusLost();
    // The box's current cell moved: its focus rectangle is drawn again, and
    // screen readers are told.
    void currentCellMoved() const;

    // Scrolls the map so that the cell of a code is in view.
    void showCell(int code) const;
    // How many rows of cells a page key moves: those in view, at least one.
    int pageRows() const;

private:
    // Width first, then height; an unchanged size does nothing.
    void fitBox(const CharGrid &grid) const;

    // The grid prepare() measured, with what it was measured for.
    struct Prepared {
        MapFont font;
        FontStyle style;
        CharGrid grid;
    };

    Widgets m_w;
    Repaints m_repaints;
    std::optional<Prepared> m_prepared;
    bool m_keyMagnifier = false;   // shown by Shift+Space, not by the mouse
};
