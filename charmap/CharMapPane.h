#pragma once

#include "CharGrid.h"

#include "text/FontSpec.h"

#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class SampleLabel;
class QScrollArea;
class QWidget;
class PaintBox;

// The character map's widgets and what they do: the grid's paint, the
// magnifier shown over the cell under the pointer while the left button is
// held, and the pick on a double-click. The window owns the widgets and the
// display parameters; this only acts on them.
class CharMapPane {
public:
    struct Widgets {
        QScrollArea *scrollBox = nullptr;   // holds the grid
        PaintBox *grid = nullptr;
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

    explicit CharMapPane(const Widgets &w) : m_w(w) {}

    // Paints the grid and sizes its box to it. With no family the grid stays
    // empty, sized in the box's own font; `style` is the style to draw in.
    // The cell of `focusCode`, if any, gets a focus rectangle.
    // `prepared` is the grid prepare() gave for this font and style a moment
    // ago: the map is then neither measured nor gathered again.
    void paint(const MapFont &font, FontStyle style, std::optional<int> focusCode = std::nullopt,
               const std::optional<CharGrid> &prepared = std::nullopt) const;
    // Has what paint() will draw for the font rendered ahead (see
    // Canvas::beginGathering), and gives the grid it measured. The box
    // takes the grid's size now, so that the paint that follows is its only
    // one.
    std::optional<CharGrid> prepare(const MapFont &font, FontStyle style) const;

    // Follows the pointer (grid coordinates) with the magnifier, scrolling
    // the map to keep it in view; `refreshAfterScroll` runs after each step.
    // Returns the code of the cell magnified (nothing while there is no
    // family).
    std::optional<int> magnify(QPoint pointer, const MapFont &font, int popupPoints,
                               const std::function<void()> &refreshAfterScroll) const;
    // The magnifier over a cell, as a press on the cell's middle shows it.
    void magnifyCell(int code, const MapFont &font, int popupPoints,
                     const std::function<void()> &refreshAfterScroll) const;
    void hideMagnifier() const;
    bool magnifierShown() const;

    // The text a double-click at the pointer inserts; "" for a byte with no
    // character, and while there is no family.
    QString pick(QPoint pointer, const MapFont &font) const;
    // The same for the cell of a code, as Enter on the current cell picks.
    QString pickCell(int code, const MapFont &font) const;

    // Scrolls the map so that the cell of a code is in view.
    void showCell(int code) const;
    // How many rows of cells a page key moves: those in view, at least one.
    int pageRows() const;

private:
    // Width first, then height; an unchanged size does nothing.
    void fitBox(const CharGrid &grid) const;

    Widgets m_w;
};
