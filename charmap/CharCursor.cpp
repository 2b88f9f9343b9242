/*
 * Works out which code a key leads to by arithmetic on row and column, keeping no state. The
 * starting code is clamped first, so the results stay within the first and last codes.
 */
#include "CharCursor.h"

#include "CharGrid.h"

#include <algorithm>

int CharCursor::clampCode(int code)
{
    return std::clamp(code, FirstCode, LastCode);
}

std::optional<int> CharCursor::move(int code, int key, Qt::KeyboardModifiers modifiers, int pageRows)
{
    code = clampCode(code);
    const int index = code - FirstCode;
    const int row = index / CharGrid::Columns, column = index % CharGrid::Columns;
    // Clamps the row and keeps the column: Up from code 40 (row 0, column 8) gives 40 again, so a
    // key at an edge still counts as a move.
    const auto at = [column](int r) {
        return CharGrid::codeAt(std::clamp(r, 0, CharGrid::Rows - 1), column);
    };
    const bool ctrl = modifiers & Qt::ControlModifier;
    pageRows = std::max(pageRows, 1);

    switch (key) {
    case Qt::Key_Left: return clampCode(code - 1);
    case Qt::Key_Right: return clampCode(code + 1);
    case Qt::Key_Up: return at(row - 1);
    case Qt::Key_Down: return at(row + 1);
    case Qt::Key_PageUp: return at(row - pageRows);
    case Qt::Key_PageDown: return at(row + pageRows);
    case Qt::Key_Home: return ctrl ? FirstCode : CharGrid::codeAt(row, 0);
    case Qt::Key_End: return ctrl ? LastCode : CharGrid::codeAt(row, CharGrid::Columns - 1);
    default: return std::nullopt;
    }
}
