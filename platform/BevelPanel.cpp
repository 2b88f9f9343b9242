/*
 * Uses the QFrame border as the bevel and places the child by hand, without a layout, when it is
 * set and on each resize.
 */
#include "BevelPanel.h"

BevelPanel::BevelPanel(Bevel bevel, QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | (bevel == Raised ? QFrame::Raised : QFrame::Sunken));
    setLineWidth(1);
    setAutoFillBackground(true);
}

void BevelPanel::setFillChild(QWidget *child)
{
    m_child = child;
    m_child->setGeometry(contentsRect());
}

void BevelPanel::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    if (m_child)
        m_child->setGeometry(contentsRect());
}
