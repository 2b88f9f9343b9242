#pragma once

#include <QLayout>
#include <QList>
#include <QWidget>

class QAccessibleInterface;

// Lays its items out left to right and wraps onto a further row when the
// width runs out, so a toolbar in it grows to hold the rows.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int i) const override { return m_items.value(i); }
    QLayoutItem *takeAt(int i) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int doLayout(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> m_items;
};

// The toolbar: an etched line along its top, then its items in rows.
class FlowToolBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int EdgeHeight = 2;
    explicit FlowToolBar(QWidget *parent = nullptr);
    FlowLayout *flow() const { return m_flow; }
    // A separator of the given width.
    void addSeparator(const QString &name, int width);

    // Its accessible face: a tool bar, not a nameless filler.
    static QAccessibleInterface *createAccessible(const QString &className, QObject *object);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    FlowLayout *m_flow;
};
