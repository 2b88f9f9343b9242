#pragma once

#include "CellTableAccessible.h"

class CharacterGridBox;

// The character grid as a screen reader meets it, as the character map is:
// a table of the grid's rows and columns whose cells are named by code
// point and Unicode name, the current cell selected (and focused while the
// grid has the focus), and the pick as each cell's action. Cells are made
// as they are asked for: a font may map tens of thousands.
class CharacterGridAccessible : public CellTableAccessible {
public:
    explicit CharacterGridAccessible(CharacterGridBox *box);

    CharacterGridBox *box() const;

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
