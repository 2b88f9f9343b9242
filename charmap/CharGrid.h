#pragma once

#include "text/FontSpec.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

class Canvas;

// The character grid: 7 rows of 32 cells holding the codes 32..255, with
// one-pixel lines between the cells and a one-pixel margin beyond the last
// lines. Geometry and drawing steps over a canvas; the cell size comes from
// CellMetrics.
class CharGrid {
public:
    static constexpr int Columns = 32;
    static constexpr int Rows = 7;
    static constexpr int FirstCode = 32;
    // A character starts this far right of its cell's left line.
    static constexpr int TextIndent = 2;
    // The paint box reaches this far beyond the grid's right and bottom edges
    // (the last line plus one free pixel).
    static constexpr int Margin = 2;
    // Pointer positions are kept this far inside the paint box's size, so
    // the last line and the margin beyond it count as the last cell.
    static constexpr int EdgeInset = 3;

    explicit CharGrid(QSize cell) : m_cell(cell) {}

    // The map drawing font: family, point size, charset and style, keeping
    // the canvas's text colour.
    static void setFont(Canvas &canvas, const QString &family, int points, std::uint8_t charset,
                        FontStyle style);
    // The map font set on the canvas, and the grid measured in it.
    static CharGrid forFont(Canvas &canvas, const QString &family, int points,
                            std::uint8_t charset, FontStyle style);

    static int codeAt(int row, int column) { return FirstCode + Columns * row + column; }

    QSize cell() const { return m_cell; }
    // The paint box size that holds the grid.
    QSize boxSize() const;
    // Top-left corner of the character of a cell.
    QPoint textOrigin(int row, int column) const;
    // A cell with the lines around it, in paint-box coordinates.
    QRect cellRect(int code) const;
    // Inside a cell's lines: where its focus rectangle goes.
    QRect focusRect(int code) const;
    // The code of the cell under a position clamped to the box.
    int codeAt(QPoint p) const;

    // A pointer position kept inside a paint box of the given size, as the
    // magnifier's auto-scroll and the pick both clamp it.
    static QPoint clampToBox(QPoint p, QSize box);
    // The cell (x = column, y = row) under a position clamped to the box.
    QPoint cellAt(QPoint p) const;

    // Paint steps: the characters first, then the lines over them.
    void drawCharacters(Canvas &canvas) const;
    // Has the cells inside clip rendered ahead (see Canvas::beginGathering).
    void prepareCharacters(Canvas &canvas, const QRect &clip, int deviceWidth = 0, qreal ratio = 0) const;
    void drawHorizontalLines(Canvas &canvas) const;
    void drawVerticalLines(Canvas &canvas) const;
    void drawFocusRect(Canvas &canvas, int code) const;

    // The character a pick inserts for a code: the one-character string in
    // the canvas's font, or empty when the byte decodes to no character.
    static QString pickText(Canvas &canvas, int code);

private:
    QSize m_cell;
};
