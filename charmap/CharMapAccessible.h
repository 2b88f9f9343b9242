#pragma once

#include "CellTableAccessible.h"

class CharMapBox;

// The character map as a screen reader meets it: a table of 7 rows by 32
// columns whose cells are named by their descriptions, the current cell
// selected (and focused while the map has the focus), and the pick as each
// cell's action.
class CharMapAccessible : public CellTableAccessible {
public:
    explicit CharMapAccessible(CharMapBox *box);

    CharMapBox *box() const;

    int cellCount() const override;
    int currentCell() const override;
    QString cellName(int index) const override;
    QRect cellScreenRect(int index) const override;
    bool cellInView(int index) const override;
    int cellIndexAt(QPoint global) const override;
    void pressCell(int index) override;
    void focusCell(int index) override;

    int columnCount() const override;
    int rowCount() const override;
};
