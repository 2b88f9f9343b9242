#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>

// A grid of character cells as a screen reader meets it: a table whose
// cells, made as they are asked for, are read afresh from the widget at every
// call; the current cell is selected (and focused while the widget has the
// focus), and picking it or making it current are each cell's actions. The
// character map and the Characters page's grid say, by the cell's place
// (row by row from 0), what differs between them.
class CellTableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit CellTableAccessible(QWidget *widget);
    ~CellTableAccessible() override;

    // Tells screen readers that the current cell moved: selected, and
    // focused while the widget has the focus.
    static void announceCurrent(QWidget *widget, int index);

    // What the grid says of its cells.
    virtual int cellCount() const = 0;
    virtual int currentCell() const = 0;   // -1 for none
    virtual QString cellName(int index) const = 0;
    virtual QRect cellScreenRect(int index) const = 0;
    virtual bool cellInView(int index) const = 0;
    virtual int cellIndexAt(QPoint global) const = 0;   // -1 for none
    // The pick, and making the cell current.
    virtual void pressCell(int index) = 0;
    virtual void focusCell(int index) = 0;

    // QAccessibleInterface
    void *interface_cast(QAccessible::InterfaceType t) override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    // QAccessibleTableInterface; columnCount() and rowCount() are the grid's.
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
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
