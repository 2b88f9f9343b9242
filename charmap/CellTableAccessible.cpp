/*
 * Presents a widget's grid to screen readers as a table whose cells hold only a table pointer, a
 * guarded widget pointer and an index. Requests by index, screen point or row and column end in
 * child(), which makes a cell on first use, registers it with Qt and keeps its id, so later
 * requests get the same object. Cells pass questions and actions back to the table's virtual
 * methods, which a subclass answers for its grid. The destructor unregisters the cells, since they
 * point to the table.
 */
#include "CellTableAccessible.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// One cell, read afresh from its table at every call. The table deletes its
// cells when it goes, with its widget; the widget is watched all the same.
class CellAccessible : public QAccessibleInterface,
                       public QAccessibleTableCellInterface,
                       public QAccessibleActionInterface {
public:
    CellAccessible(CellTableAccessible *table, QWidget *widget, int index)
        : m_table(table), m_widget(widget), m_index(index)
    {
    }

    // QAccessibleInterface
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // Each base has its own address inside the object, so the cast must name the exact
        // interface: the caller turns the void pointer straight back into that type.
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }
    // The widget is tested first because the table goes with it. The count is asked again each
    // time, so a cell kept from a larger grid turns invalid once its index is past the end.
    bool isValid() const override { return m_widget && m_index < m_table->cellCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_widget ? m_widget->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_widget); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Description))
            return {};
        return m_table->cellName(m_index);
    }

    QRect rect() const override { return isValid() ? m_table->cellScreenRect(m_index) : QRect(); }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        const bool current = m_table->currentCell() == m_index;
        s.selectable = true;
        s.focusable = true;
        s.selected = current;
        s.focused = current && m_widget->hasFocus();
        s.invisible = !m_widget->isVisible();
        s.offscreen = !m_table->cellInView(m_index);
        return s;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return isValid() && m_table->currentCell() == m_index; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    // Cells run row by row: with 16 columns, index 35 is column 3 of row 2.
    int columnIndex() const override { return m_widget ? m_index % m_table->columnCount() : 0; }
    int rowIndex() const override { return m_widget ? m_index / m_table->columnCount() : 0; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    // QAccessibleActionInterface: the pick, and making the cell current.
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == pressAction())
            return {QStringLiteral("Return"), QStringLiteral("Space")};
        return {};
    }
    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        if (name == pressAction())
            m_table->pressCell(m_index);
        else if (name == setFocusAction())
            m_table->focusCell(m_index);
    }

private:
    CellTableAccessible *m_table;
    QPointer<QWidget> m_widget;
    int m_index;
};

} // namespace

CellTableAccessible::CellTableAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Table) {}

CellTableAccessible::~CellTableAccessible()
{
    // Qt's registry owns the cells, so they are released by id, not deleted through a pointer.
    for (const QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
}

void CellTableAccessible::announceCurrent(QWidget *widget, int index)
{
    // The event carries the widget and a child index, which Qt resolves through child(), so the
    // cell need not exist beforehand.
    QAccessibleEvent selection(widget, QAccessible::Selection);
    selection.setChild(index);
    QAccessible::updateAccessibility(&selection);
    if (widget->hasFocus()) {
        QAccessibleEvent focus(widget, QAccessible::Focus);
        focus.setChild(index);
        QAccessible::updateAccessibility(&focus);
    }
}

void *CellTableAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

int CellTableAccessible::childCount() const
{
    return cellCount();
}

QAccessibleInterface *CellTableAccessible::child(int index) const
{
    if (index < 0 || index >= cellCount())
        return nullptr;
    auto it = m_cells.constFind(index);
    // Registering again would give one index two objects, and indexOfChild() would know only the
    // later one.
    if (it == m_cells.cend()) {
        // Cells need a non-const table because pressCell() and focusCell() act on the grid.
        auto *self = const_cast<CellTableAccessible *>(this);
        it = m_cells.insert(index, QAccessible::registerAccessibleInterface(new CellAccessible(self, widget(), index)));
    }
    return QAccessible::accessibleInterface(*it);
}

int CellTableAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Searches only the cells made so far and makes none; a foreign interface gives -1.
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        if (QAccessible::accessibleInterface(*it) == child)
            return it.key();
    return -1;
}

QAccessibleInterface *CellTableAccessible::childAt(int x, int y) const
{
    // A point outside the cells gives -1, which child() turns into null.
    return child(cellIndexAt(QPoint(x, y)));
}

QAccessibleInterface *CellTableAccessible::focusChild() const
{
    return widget()->hasFocus() ? child(currentCell()) : nullptr;
}

QAccessibleInterface *CellTableAccessible::cellAt(int row, int column) const
{
    const int columns = columnCount();
    // Without the column bound, row 0, column 16 of a 16-column grid would name the first cell of
    // row 1.
    if (row < 0 || column < 0 || column >= columns)
        return nullptr;
    // The 64-bit product keeps a huge row number from overflowing int before the range check.
    const qint64 index = qint64(row) * columns + column;
    return index < cellCount() ? child(int(index)) : nullptr;
}

int CellTableAccessible::selectedCellCount() const
{
    return currentCell() >= 0 ? 1 : 0;
}

QList<QAccessibleInterface *> CellTableAccessible::selectedCells() const
{
    // With no current cell, child(-1) is null and the list stays empty.
    if (QAccessibleInterface *cell = child(currentCell()))
        return {cell};
    return {};
}
