#include "CharacterGridAccessible.h"

#include "CharacterGridBox.h"
#include "FontCharacters.h"

#include <QPointer>
#include <QWindow>

namespace {

// One cell, read afresh from the grid at every call.
class CharacterCellAccessible : public QAccessibleInterface,
                                public QAccessibleTableCellInterface,
                                public QAccessibleActionInterface {
public:
    CharacterCellAccessible(CharacterGridBox *box, int index) : m_box(box), m_index(index) {}

    // QAccessibleInterface
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }
    bool isValid() const override { return m_box && m_index < m_box->characters().count(); }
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
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Description))
            return {};
        return FontCharacters::describe(m_box->characters().at(m_index));
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_box->cellRect(m_index);
        return {m_box->viewport()->mapToGlobal(r.topLeft()), r.size()};
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        const bool current = m_box->current() == m_index;
        s.selectable = true;
        s.focusable = true;
        s.selected = current;
        s.focused = current && m_box->hasFocus();
        s.invisible = !m_box->isVisible();
        s.offscreen = !m_box->viewport()->rect().intersects(m_box->cellRect(m_index));
        return s;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return isValid() && m_box->current() == m_index; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_box ? m_index % m_box->columns() : 0; }
    int rowIndex() const override { return m_box ? m_index / m_box->columns() : 0; }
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
        if (name == pressAction()) {
            m_box->setCurrent(m_index);
            m_box->pickCurrent();
        } else if (name == setFocusAction()) {
            m_box->setCurrent(m_index);
            m_box->ensureVisible(m_index);
        }
    }

private:
    QPointer<CharacterGridBox> m_box;
    int m_index;
};

} // namespace

CharacterGridAccessible::CharacterGridAccessible(CharacterGridBox *box) : QAccessibleWidget(box, QAccessible::Table) {}

CharacterGridAccessible::~CharacterGridAccessible()
{
    for (const QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
}

CharacterGridBox *CharacterGridAccessible::box() const
{
    return static_cast<CharacterGridBox *>(widget());
}

void *CharacterGridAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

int CharacterGridAccessible::childCount() const
{
    return box()->characters().count();
}

QAccessibleInterface *CharacterGridAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    auto it = m_cells.constFind(index);
    if (it == m_cells.cend())
        it = m_cells.insert(index, QAccessible::registerAccessibleInterface(new CharacterCellAccessible(box(), index)));
    return QAccessible::accessibleInterface(*it);
}

int CharacterGridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        if (QAccessible::accessibleInterface(*it) == child)
            return it.key();
    return -1;
}

QAccessibleInterface *CharacterGridAccessible::childAt(int x, int y) const
{
    return child(box()->indexAt(box()->viewport()->mapFromGlobal(QPoint(x, y))));
}

QAccessibleInterface *CharacterGridAccessible::focusChild() const
{
    return box()->hasFocus() ? child(box()->current()) : nullptr;
}

QAccessibleInterface *CharacterGridAccessible::cellAt(int row, int column) const
{
    const int columns = box()->columns();
    if (row < 0 || column < 0 || column >= columns)
        return nullptr;
    const qint64 index = qint64(row) * columns + column;
    return index < childCount() ? child(int(index)) : nullptr;
}

int CharacterGridAccessible::selectedCellCount() const
{
    return box()->current() >= 0 ? 1 : 0;
}

QList<QAccessibleInterface *> CharacterGridAccessible::selectedCells() const
{
    if (QAccessibleInterface *cell = child(box()->current()))
        return {cell};
    return {};
}

int CharacterGridAccessible::columnCount() const
{
    return box()->columns();
}

int CharacterGridAccessible::rowCount() const
{
    return box()->rows();
}
