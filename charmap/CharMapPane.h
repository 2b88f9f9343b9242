#pragma once

#include "platform/FontSpec.h"

#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>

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
    };

    explicit CharMapPane(const Widgets &w) : m_w(w) {}

    // Paints the grid and sizes its box to it. With no family the grid stays
    // empty, sized in the box's own font; `style` is the style to draw in.
    void paint(const MapFont &font, FontStyle style) const;

    // Follows the pointer (grid coordinates) with the magnifier, scrolling
    // the map to keep it in view; `refreshAfterScroll` runs after each step.
    void magnify(QPoint pointer, const MapFont &font, int popupPoints,
                 const std::function<void()> &refreshAfterScroll) const;
    void hideMagnifier() const;
    bool magnifierShown() const;

    // The text a double-click at the pointer inserts; "" for a byte with no
    // character, and while there is no family.
    QString pick(QPoint pointer, const MapFont &font) const;

private:
    Widgets m_w;
};
