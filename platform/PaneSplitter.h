#pragma once

#include <QSplitter>

// A vertical split of an area above and a pane docked at the bottom, with
// the splitter bar between them. Resizing gives the whole change to the area
// above; the pane keeps its height, also while hidden. Dragging the bar shows
// a hatched line and sets the pane's height on release, keeping the pane at
// least MinPane and the area above at least MinAbove high.
class PaneSplitter : public QSplitter {
    Q_OBJECT
public:
    static constexpr int MinPane = 40;
    static constexpr int MinAbove = 30;
    static constexpr int BarHeight = 3;

    PaneSplitter(QWidget *above, QWidget *pane, QWidget *parent = nullptr);

    QWidget *pane() const { return m_pane; }
    QSplitterHandle *bar() const { return handle(1); }

    int paneHeight() const { return m_paneHeight; }
    void setPaneHeight(int h);
    // Shows or hides the pane with its bar; shown again, the pane comes back
    // with the height it had, and the area above takes the rest.
    void setPaneShown(bool shown);

    // Called by the bar while it is dragged.
    void showDragLine(int y);
    void finishDrag(int y);
    // The bar position a drag to y may take.
    int clampBarPosition(int y) const;

protected:
    QSplitterHandle *createHandle() override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void applyPaneHeight();

    QWidget *m_pane;
    QWidget *m_dragLine = nullptr;
    int m_paneHeight;
};
