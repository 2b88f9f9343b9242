/*
 * Presents the sections of a header view as accessible children. A child is built on first
 * request, registered with QAccessible and remembered in m_sections by section index, so later
 * requests return the same object. Each child holds just a guarded header pointer and its index,
 * and works out name, rectangle and state from them when asked. create is the factory that decides
 * which headers get this treatment.
 */
#include "HeaderAccessible.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QPointer>
#include <QWindow>

namespace {

// One section of the header, read afresh from the header at every call.
class SectionAccessible : public QAccessibleInterface {
public:
    SectionAccessible(QHeaderView *header, int section) : m_header(header), m_section(section) {}

    // The guarded pointer turns null once the header is destroyed, and the index can pass the end
    // when sections are removed; either makes the object invalid.
    bool isValid() const override { return m_header && m_section < m_header->count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_header ? m_header->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_header); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid() || !m_header->model())
            return {};
        return m_header->model()->headerData(m_section, m_header->orientation()).toString();
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The section position is relative to the viewport and allows for scrolling. A hidden
        // section has size 0, so its rectangle contains no point and childAt passes over it.
        const QRect r(m_header->sectionViewportPosition(m_section), 0, m_header->sectionSize(m_section),
                      m_header->height());
        return QRect(m_header->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !isValid() || m_header->isHidden() || m_header->isSectionHidden(m_section);
        return s;
    }

private:
    QPointer<QHeaderView> m_header;
    int m_section;
};

} // namespace

HeaderAccessible::HeaderAccessible(QHeaderView *header) : QAccessibleWidget(header, QAccessible::Pane) {}

HeaderAccessible::~HeaderAccessible()
{
    // Registration gave the section objects to QAccessible, so they are deleted through their ids.
    for (const QAccessible::Id id : std::as_const(m_sections))
        QAccessible::deleteAccessibleInterface(id);
}

QHeaderView *HeaderAccessible::header() const
{
    return static_cast<QHeaderView *>(widget());
}

int HeaderAccessible::childCount() const
{
    return header()->count();
}

QAccessibleInterface *HeaderAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    auto it = m_sections.constFind(index);
    // The id is stored rather than the pointer. An entry stays when the section count shrinks, but
    // the range check above keeps it from being returned.
    if (it == m_sections.cend())
        it = m_sections.insert(index, QAccessible::registerAccessibleInterface(
                                          new SectionAccessible(header(), index)));
    return QAccessible::accessibleInterface(*it);
}

int HeaderAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Matching is by object identity among the children created so far, without creating more.
    for (auto it = m_sections.cbegin(); it != m_sections.cend(); ++it)
        if (QAccessible::accessibleInterface(*it) == child)
            return it.key();
    return -1;
}

QAccessibleInterface *HeaderAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i)
        if (QAccessibleInterface *c = child(i); c && c->rect().contains(x, y))
            return c;
    return nullptr;
}

QAccessibleInterface *HeaderAccessible::create(const QString &className, QObject *object)
{
    auto *header = qobject_cast<QHeaderView *>(object);
    // Qt tries a class name and then its base classes, so a subclass of QHeaderView matches at its
    // base. Null leaves a header inside an item view to other factories.
    if (className != QLatin1String("QHeaderView") || !header
        || qobject_cast<QAbstractItemView *>(header->parentWidget()))
        return nullptr;
    return new HeaderAccessible(header);
}
