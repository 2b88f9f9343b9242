#pragma once

#include <QFrame>

// A panel with a one-pixel bevel whose single content control fills it
// inside the bevel.
class BevelPanel : public QFrame {
    Q_OBJECT
public:
    enum Bevel { Lowered, Raised };
    BevelPanel(Bevel bevel, QWidget *parent = nullptr);
    void setFillChild(QWidget *child);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QWidget *m_child = nullptr;
};
