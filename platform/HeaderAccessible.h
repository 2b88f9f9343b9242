#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>

class QHeaderView;

// A header control that stands on its own, above a list it is not part of:
// each section is a column header named by its caption, so a screen reader
// reads "Font Name" and "Sample" beside the list.
class HeaderAccessible : public QAccessibleWidget {
public:
    explicit HeaderAccessible(QHeaderView *header);
    ~HeaderAccessible() override;

    QHeaderView *header() const;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    // Qt's own factory for a header outside an item view makes an empty
    // table of it; this one takes that header instead.
    static QAccessibleInterface *create(const QString &className, QObject *object);

private:
    mutable QHash<int, QAccessible::Id> m_sections;
};
