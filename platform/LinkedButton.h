#pragma once

#include <QToolButton>

class QAction;

// A toolbar button linked to a menu item: it takes over the item's caption,
// hint, picture, enabled and check state once, when it is built; pressing
// the left button runs the item's command at the press. Afterwards only the
// handlers keep the two in step.
class LinkedButton : public QToolButton {
    Q_OBJECT
public:
    LinkedButton(QAction *item, QWidget *parent = nullptr);
    QAction *item() const { return m_item; }

protected:
    void nextCheckState() override {}

private:
    QAction *m_item;
};
