#include "CharMapAccessible.h"

#include "CharGrid.h"
#include "CharMapBox.h"

#include <QPointer>
#include <QWindow>

namespace {

constexpr int CellCount = CharGrid::Rows * CharGrid::Columns;

// One cell, read afresh from the map at every call.
class CharCellAccessible : public QAccessibleInterface,
                           public QAccessibleTableCellInterface,
                           public QAccessibleActionInterface {
public:
    CharCellAccessible(CharMapBox *box, int index) : m_box(box), m_index(index) {}

    int code() const { return CharGrid::FirstCode + m_index; }

    // QAccessibleInterface
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }
    bool isValid() const override { return !m_box.isNull(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_box ? m_box->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_box); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text t) const override
    {
        if (!m_box || (t != QAccessible::Name && t != QAccessible::Description))
            return {};
        return m_box->cellDescription(code());
    }

    QRect rect() const override
    {
        if (!m_box)
            return {};
        const QRect r = m_box->grid().cellRect(code());
        return {m_box->mapToGlobal(r.topLeft()), r.size()};
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!m_box)
            return s;
        const bool current = m_box->current() == code();
        s.selectable = true;
        s.focusable = true;
        s.selected = current;
        s.focused = current && m_box->hasFocus();
        s.invisible = !m_box->isVisible();
        s.offscreen = !m_box->visibleRegion().intersects(m_box->grid().cellRect(code()));
        return s;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return m_box && m_box->current() == code(); }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_index % CharGrid::Columns; }
    int rowIndex() const override { return m_index / CharGrid::Columns; }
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
        if (!m_box)
            return;
        if (name == pressAction() && m_box->onPickCell)
            m_box->onPickCell(code());
        else if (name == setFocusAction() && m_box->onSelectCell)
            m_box->onSelectCell(code());
    }

private:
    QPointer<CharMapBox> m_box;
    int m_index;
};

} // namespace

CharMapAccessible::CharMapAccessible(CharMapBox *box) : QAccessibleWidget(box, QAccessible::Table) {}

CharMapAccessible::~CharMapAccessible()
{
    for (const QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
}

CharMapBox *CharMapAccessible::box() const
{
    return static_cast<CharMapBox *>(widget());
}

void *CharMapAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

int CharMapAccessible::childCount() const
{
    return CellCount;
}

QAccessibleInterface *CharMapAccessible::child(int index) const
{
    if (index < 0 || index >= CellCount)
        return nullptr;
    auto it = m_cells.constFind(index);
    if (it == m_cells.cend())
        it = m_cells.insert(index, QAccessible::registerAccessibleInterface(new CharCellAccessible(box(), index)));
    return QAccessible::accessibleInterface(*it);
}

int CharMapAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        if (QAccessible::accessibleInterface(*it) == child)
            return it.key();
    return -1;
}

QAccessibleInterface *CharMapAccessible::childAt(int x, int y) const
{
    const QPoint local = box()->mapFromGlobal(QPoint(x, y));
    if (!box()->rect().contains(local))
        return nullptr;
    return child(box()->grid().codeAt(CharGrid::clampToBox(local, box()->size())) - CharGrid::FirstCode);
}

QAccessibleInterface *CharMapAccessible::focusChild() const
{
    return box()->hasFocus() ? child(box()->current() - CharGrid::FirstCode) : nullptr;
}

QAccessibleInterface *CharMapAccessible::cellAt(int row, int column) const
{
    if (row < 0 || row >= CharGrid::Rows || column < 0 || column >= CharGrid::Columns)
        return nullptr;
    return child(row * CharGrid::Columns + column);
}

QList<QAccessibleInterface *> CharMapAccessible::selectedCells() const
{
    return {child(box()->current() - CharGrid::FirstCode)};
}

int CharMapAccessible::columnCount() const
{
    return CharGrid::Columns;
}

int CharMapAccessible::rowCount() const
{
    return CharGrid::Rows;
}
