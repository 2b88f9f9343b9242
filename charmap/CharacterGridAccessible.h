#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>

class CharacterGridBox;

// The character grid as a screen reader meets it, as the character map is:
// a table of the grid's rows and columns whose cells are named by code
// point and Unicode name, the current cell selected (and focused while the
// grid has the focus), and the pick as each cell's action. Cells are made
// as they are asked for: a font may map tens of thousands.
class CharacterGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit CharacterGridAccessible(CharacterGridBox *box);
    ~CharacterGridAccessible() override;

    CharacterGridBox *box() const;

    // QAccessibleInterface
    void *interface_cast(QAccessible::InterfaceType t) override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

private:
    mutable QHash<int, QAccessible::Id> m_cells;
};
