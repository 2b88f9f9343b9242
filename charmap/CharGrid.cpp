/*
 * Converts between codes, cells and pixels of the fixed 32 by 7 grid, and draws its text and
 * lines. All geometry is a multiple of one cell size, so a grid matches the canvas just as long as
 * the canvas keeps the font it was measured in; forFont() sets that font before measuring. Pointer
 * positions go through clampToBox(), then cellAt(), then codeAt().
 */
#include "CharGrid.h"

#include "CellMetrics.h"

#include "platform/Canvas.h"

#include <algorithm>

void CharGrid::setFont(Canvas &canvas, const QString &family, int points, std::uint8_t charset,
                       FontStyle style)
{
    canvas.assignFont(FontSpec::sample(family, points, charset, style));
}

CharGrid CharGrid::forFont(Canvas &canvas, const QString &family, int points,
                           std::uint8_t charset, FontStyle style)
{
    setFont(canvas, family, points, charset, style);
    return CharGrid(CellMetrics::measure(canvas));
}

QSize CharGrid::boxSize() const
{
    // With cells of 20 by 24 the box is 32 * 20 + 2 = 642 wide and 7 * 24 + 2 = 170 high.
    return {Columns * m_cell.width() + Margin, Rows * m_cell.height() + Margin};
}

QPoint CharGrid::textOrigin(int row, int column) const
{
    return {column * m_cell.width() + TextIndent, row * m_cell.height()};
}

QRect CharGrid::cellRect(int code) const
{
    // A code outside the grid takes the first or last cell instead of giving a rectangle beyond
    // the box.
    const int index = std::clamp(code, FirstCode, FirstCode + Rows * Columns - 1) - FirstCode;
    const int row = index / Columns, column = index % Columns;
    // The extra pixel takes in the right and bottom lines, which are also the next cells' left and
    // top lines, so neighbouring rectangles overlap by one pixel.
    return {column * m_cell.width(), row * m_cell.height(), m_cell.width() + 1, m_cell.height() + 1};
}

QRect CharGrid::focusRect(int code) const
{
    return cellRect(code).adjusted(1, 1, -1, -1);
}

int CharGrid::codeAt(QPoint p) const
{
    const QPoint cell = cellAt(p);
    return codeAt(cell.y(), cell.x());
}

QPoint CharGrid::clampToBox(QPoint p, QSize box)
{
    // In a box 642 wide, x stops at 639, which cells 20 wide still put in column 31. In a box
    // narrower than the inset the limit is negative, and the last step raises it to 0.
    const int x = std::min(std::max(p.x(), 0), box.width() - EdgeInset);
    const int y = std::min(std::max(p.y(), 0), box.height() - EdgeInset);
    return {std::max(x, 0), std::max(y, 0)};
}

// Divides by the cell size, so neither of its dimensions may be zero.
QPoint CharGrid::cellAt(QPoint p) const
{
    // The clamp keeps the cell inside the grid as long as the box was sized
    // from these cells; a box left from an older font must still not give a
    // code outside 32..255.
    const int column = std::clamp(std::max(p.x(), 0) / m_cell.width(), 0, Columns - 1);
    const int row = std::clamp(std::max(p.y(), 0) / m_cell.height(), 0, Rows - 1);
    return {column, row};
}

void CharGrid::drawCharacters(Canvas &canvas) const
{
    // The two lists run in parallel, row by row: each text is drawn at the position with the same
    // index, in a single call for the whole grid.
    QList<QPoint> at;
    QStringList texts;
    at.reserve(Rows * Columns);
    texts.reserve(Rows * Columns);
    for (int row = 0; row < Rows; ++row)
        for (int column = 0; column < Columns; ++column) {
            at.append(textOrigin(row, column));
            texts.append(canvas.oneCharString(codeAt(row, column)));
        }
    canvas.textOuts(at, texts);
}

void CharGrid::prepareCharacters(Canvas &canvas, const QRect &clip, int deviceWidth, qreal ratio) const
{
    // The same drawing steps run between the two calls, so what is gathered matches what a later
    // paint draws.
    canvas.beginGathering(clip, deviceWidth, ratio);
    drawCharacters(canvas);
    canvas.endGathering();
}

void CharGrid::drawHorizontalLines(Canvas &canvas) const
{
    // One line more than there are rows, to close the grid at the bottom.
    for (int i = 0; i <= Rows; ++i) {
        canvas.moveTo(0, i * m_cell.height());
        canvas.lineTo(Columns * m_cell.width(), i * m_cell.height());
    }
}

void CharGrid::drawVerticalLines(Canvas &canvas) const
{
    for (int i = 0; i <= Columns; ++i) {
        canvas.moveTo(i * m_cell.width(), 0);
        canvas.lineTo(i * m_cell.width(), Rows * m_cell.height());
    }
}

void CharGrid::drawFocusRect(Canvas &canvas, int code) const
{
    canvas.focusRect(focusRect(code));
}

QString CharGrid::pickText(Canvas &canvas, int code)
{
    // A byte without a character is shown as the font's missing glyph, which
    // stands in for a noncharacter: that is nothing to insert.
    const QString s = canvas.oneCharString(code);
    return s.size() == 1 && s.at(0).isNonCharacter() ? QString() : s;
}
