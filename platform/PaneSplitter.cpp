/*
 * Holds a pane at a wanted height below an area that takes the rest. m_paneHeight is the lasting
 * value; applyPaneHeight() turns it into splitter sizes after each resize, showing or change.
 * During a drag the bar only reports positions to showDragLine(), and finishDrag() converts the
 * last one into a new pane height.
 */
#include "PaneSplitter.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

class HatchedLine : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QBrush(palette().color(QPalette::WindowText), Qt::Dense4Pattern));
    }
};

// Handles the mouse without calling the base class, so the splitter's own dragging never starts.
class Bar : public QSplitterHandle {
public:
    Bar(PaneSplitter *parent) : QSplitterHandle(Qt::Vertical, parent), m_splitter(parent)
    {
        setCursor(Qt::SplitVCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A bevelled bar: light above, shadow below.
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(0, 0, width() - 1, 0);
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        m_dragging = true;
        // The handle's widget is taller than the bar it draws; measure the
        // drag from where the bar is, not from the widget's edge.
        m_start = m_splitter->sizes().value(0);
        // Measured in the splitter's coordinates, the same ones the bar position uses.
        m_pressY = parentY(e);
        m_splitter->showDragLine(barPos(e));
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (m_dragging)
            m_splitter->showDragLine(barPos(e));
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (!m_dragging || e->button() != Qt::LeftButton)
            return;
        m_dragging = false;
        m_splitter->finishDrag(barPos(e));
    }

private:
    int parentY(QMouseEvent *e) const { return mapToParent(e->position().toPoint()).y(); }
    // A bar at 200 pressed at 201 and dragged to 251 gives 250, so the grip point stays under the
    // pointer.
    int barPos(QMouseEvent *e) const { return m_start + parentY(e) - m_pressY; }

    PaneSplitter *m_splitter;
    bool m_dragging = false;
    int m_start = 0;
    int m_pressY = 0;
};

} // namespace

// The pane's height at this moment becomes the wanted one, so the caller sizes the pane first.
PaneSplitter::PaneSplitter(QWidget *above, QWidget *pane, QWidget *parent)
    : QSplitter(Qt::Vertical, parent), m_pane(pane), m_paneHeight(std::max(pane->height(), MinPane))
{
    setHandleWidth(BarHeight);
    setChildrenCollapsible(false);
    setOpaqueResize(false);
    addWidget(above);
    addWidget(pane);
    setStretchFactor(0, 1);
    setStretchFactor(1, 0);
    above->setMinimumHeight(0);
    pane->setMinimumHeight(MinPane);
}

void PaneSplitter::setPaneHeight(int h)
{
    // While the pane is hidden, the height is only remembered.
    m_paneHeight = std::max(h, MinPane);
    applyPaneHeight();
}

void PaneSplitter::setPaneShown(bool shown)
{
    if (!shown) {
        bar()->hide();
        m_pane->hide();
        return;
    }
    QWidget *above = widget(0);
    above->hide();
    m_pane->show();
    bar()->show();
    above->show();
    // This must follow show(), because applyPaneHeight() does nothing for a hidden pane.
    applyPaneHeight();
}

void PaneSplitter::applyPaneHeight()
{
    if (m_pane->isHidden())
        return;
    const int total = height();
    // With a height of 400 and a pane of 120, the area above gets 277. If the pane does not fit,
    // that area gets 0, never a negative size.
    setSizes({std::max(0, total - BarHeight - m_paneHeight), m_paneHeight});
}

int PaneSplitter::clampBarPosition(int y) const
{
    const int highest = MinAbove;
    const int lowest = height() - BarHeight - MinPane;
    // The range is 30 to 357 at a height of 400. At 60 the lower limit would be 17, so both ends
    // become 30, since std::clamp needs ordered bounds.
    return std::clamp(y, highest, std::max(highest, lowest));
}

void PaneSplitter::showDragLine(int y)
{
    if (!m_dragLine)
        m_dragLine = new HatchedLine(this);
    m_dragLine->setGeometry(0, clampBarPosition(y), width(), BarHeight);
    m_dragLine->show();
    m_dragLine->raise();
}

void PaneSplitter::finishDrag(int y)
{
    if (m_dragLine)
        m_dragLine->hide();
    // Without this test, a mere click on the bar of a very low splitter would overwrite the
    // remembered height.
    const int lowest = height() - BarHeight - MinPane;
    if (lowest < MinAbove)
        return;   // no room for both: the drag changes nothing
    // Reverses the sum in applyPaneHeight(): a bar at 250 of 400 gives a pane of 147.
    setPaneHeight(height() - BarHeight - clampBarPosition(y));
}

QSplitterHandle *PaneSplitter::createHandle()
{
    return new Bar(this);
}

void PaneSplitter::resizeEvent(QResizeEvent *e)
{
    QSplitter::resizeEvent(e);
    // The base class shares out the new height first; this then gives the pane back its own.
    applyPaneHeight();
}
