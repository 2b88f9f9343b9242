#pragma once

#include "Canvas.h"

#include <QImage>
#include <QListView>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class OwnerDrawListModel;

// A sorted, owner-drawn list box with a height per row and extended
// multi-selection. Each row's height is measured once, when the row is
// added, through onMeasureItem; rows on screen are drawn through onDrawItem
// on the list's canvas, whose font stays from one measure or draw to the
// next. Before each row is drawn the canvas gets the list's own font and
// background (highlight colours for a selected row); after it, the caret
// row gets a focus rectangle while the list has the focus.
class OwnerDrawListBox : public QListView {
    Q_OBJECT
public:
    explicit OwnerDrawListBox(QWidget *parent = nullptr);
    ~OwnerDrawListBox() override;

    static constexpr int NominalItemHeight = 16;

    std::function<void(int index, int &height)> onMeasureItem;
    std::function<void(int index, const QRect &rect)> onDrawItem;

    Canvas &canvas() { return *m_canvas; }
    // Tests put a recording canvas in place of the screen's.
    void replaceCanvas(std::unique_ptr<Canvas> c) { m_canvas = std::move(c); }
    FontSpec ownFont;

    int count() const;
    // Fails (std::out_of_range) for a row outside 0..count-1.
    QString itemText(int index) const;
    QStringList items() const;
    int rowHeight(int index) const;

    // Replace all entries; they are sorted ignoring case with the user's
    // collation and measured one by one. No row is selected afterwards.
    void setItems(const QStringList &entries);
    void clearItems();

    int itemIndex() const;             // the caret row, -1 when empty
    void setItemIndex(int index);      // moves the caret, selects nothing
    int selCount() const;
    bool isSelected(int index) const;
    void setSelected(int index, bool selected);
    int topIndex() const;
    // The first and the last row that show; (-1, -1) when none does.
    std::pair<int, int> rowsInView() const;
    void setTopIndex(int index);

    // Every row's height computed again; entries, caret row and top row are
    // kept and the selection is cleared.
    void remeasure();
    // Every visible row drawn again before returning; nothing when hidden.
    void repaintNow();

    // Has the rows in view rendered ahead (see Canvas::beginGathering). A
    // paint of them before control returns to the event loop does not
    // gather them again.
    void prepareVisibleRows();

    // The list gives up its whole height before anything else shrinks.
    QSize minimumSizeHint() const override { return {0, 0}; }

signals:
    // The selection or caret changed by mouse or keyboard.
    void userSelectionChanged();
    // A paint of the rows finished.
    void painted();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    friend class OwnerDrawListDelegate;
    void measureAll();
    int pageStep(int from, int direction) const;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, int row);
    // Calls f(row, rect) for each row that shows in area, top to bottom.
    template <typename F> void forRowsIn(const QRect &area, F &&f) const;
    void prepareRows(const QRect &area);
    bool preparedAlready(const QRect &area) const;
    void fillBelowRows(const QRegion &area);
    void drawFocusFrame(QPainter *painter, const QRect &rect, const QColor &background);
    template <typename F> void userAction(F &&base);

    OwnerDrawListModel *m_model;
    std::unique_ptr<Canvas> m_canvas;
    // The caret row's focus frame as the style draws it, for a few row
    // sizes (rows differ in height) in one palette and style: some styles
    // take milliseconds to draw it.
    struct FocusFrame {
        QSize size;
        QRgb background = 0;
        QImage image;
    };
    std::vector<FocusFrame> m_focusFrames;   // most recent last
    qint64 m_focusPalette = 0;
    qreal m_focusRatio = 0;
    const QStyle *m_focusStyle = nullptr;
    // The rows prepareVisibleRows() has just gathered.
    struct Prepared {
        QRect area;
        int firstRow = -1;
        QRect firstRect;
    };
    std::optional<Prepared> m_prepared;
};
