/*
 * Keeps texts and row heights side by side in a small model and lets callbacks measure and paint
 * the rows. setItems() stores the sorted texts, measureAll() fills in the heights, and only then
 * does a layout ask the delegate for row sizes. A paint first gathers the affected rows on the
 * canvas, then fills the area below them, then has the view call drawRow() through the delegate.
 * Calls from the program move the caret and selection silently; only the mouse and key handlers
 * emit userSelectionChanged().
 */
#include "OwnerDrawListBox.h"

#include "Application.h"

#include <QAbstractListModel>
#include <QCollator>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

class OwnerDrawListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The list is flat, so a valid parent, which would be a row, has no children.
        return parent.isValid() ? 0 : int(texts.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return texts.value(index.row());
        return {};
    }
    void reset(QStringList t)
    {
        beginResetModel();
        texts = std::move(t);
        // The size is read from texts because t has been moved from. Both lists must stay equally
        // long, since measureAll() writes heights by row number.
        heights = QList<int>(texts.size(), OwnerDrawListBox::NominalItemHeight);
        endResetModel();
    }

    QStringList texts;
    QList<int> heights;
};

class OwnerDrawListDelegate : public QStyledItemDelegate {
public:
    OwnerDrawListDelegate(OwnerDrawListBox *list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // Only the height matters: the view stretches each row across its own width.
        return {1, m_list->rowHeight(index.row())};
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_list->drawRow(painter, option, index.row());
    }

private:
    OwnerDrawListBox *m_list;
};

OwnerDrawListBox::OwnerDrawListBox(QWidget *parent) : QListView(parent), m_model(new OwnerDrawListModel(this)), m_canvas(std::make_unique<Canvas>())
{
    setModel(m_model);
    setItemDelegate(new OwnerDrawListDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Row heights differ, so the view must ask for each one instead of reusing the first.
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setMouseTracking(false);
    // The rows paint their own background; paintEvent() fills only what
    // they leave, rather than the whole view behind them first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

OwnerDrawListBox::~OwnerDrawListBox() = default;

int OwnerDrawListBox::count() const
{
    return int(m_model->texts.size());
}

QString OwnerDrawListBox::itemText(int index) const
{
    if (index < 0 || index >= count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return m_model->texts.at(index);
}

QStringList OwnerDrawListBox::items() const
{
    return m_model->texts;
}

int OwnerDrawListBox::rowHeight(int index) const
{
    // A row outside the list gets the nominal height instead of failing.
    return m_model->heights.value(index, NominalItemHeight);
}

void OwnerDrawListBox::setItems(const QStringList &entries)
{
    QStringList sorted = entries;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A strict less-than, as the sort requires. Entries that differ only in case compare equal and
    // keep the order they came in: b, A, a becomes A, a, b.
    const auto before = [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; };
    // A load or a narrowing hands over entries already in order: one pass
    // over them is enough then.
    if (!std::is_sorted(sorted.begin(), sorted.end(), before))
        std::stable_sort(sorted.begin(), sorted.end(), before);
    m_model->reset(std::move(sorted));
    // The texts must be in the model by now, because onMeasureItem gets only a row number and has
    // to look the entry up.
    measureAll();
    // Heights change without a model signal, so the view has to be told to ask for them again.
    doItemsLayout();
}

void OwnerDrawListBox::clearItems()
{
    m_model->reset({});
}

void OwnerDrawListBox::measureAll()
{
    for (int i = 0; i < count(); ++i) {
        // The callback receives the nominal height and may leave it as it is.
        int h = NominalItemHeight;
        if (onMeasureItem)
            onMeasureItem(i, h);
        m_model->heights[i] = h;
    }
}

int OwnerDrawListBox::itemIndex() const
{
    const QModelIndex c = currentIndex();
    return c.isValid() ? c.row() : -1;
}

void OwnerDrawListBox::setItemIndex(int index)
{
    if (index < 0 || index >= count()) {
        // Any index outside the list, including the -1 that itemIndex() returns, takes the caret
        // away and leaves the selection alone.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    // NoUpdate keeps the move apart from the selection; the view's own setCurrentIndex() would
    // select the row as well.
    selectionModel()->setCurrentIndex(m_model->index(index), QItemSelectionModel::NoUpdate);
}

int OwnerDrawListBox::selCount() const
{
    return int(selectionModel()->selectedRows().size());
}

bool OwnerDrawListBox::isSelected(int index) const
{
    return selectionModel()->isRowSelected(index, QModelIndex());
}

void OwnerDrawListBox::setSelected(int index, bool selected)
{
    selectionModel()->select(m_model->index(index),
                             selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

int OwnerDrawListBox::topIndex() const
{
    // Row 0 is also the answer when no row lies under the point, as in an empty list.
    const QModelIndex top = indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

std::pair<int, int> OwnerDrawListBox::rowsInView() const
{
    std::pair<int, int> rows{-1, -1};
    forRowsIn(viewport()->rect(), [&](int row, const QRect &) {
        // The first row is noted once and the last is overwritten on every call, so rows 3, 4 and
        // 5 give (3, 5). A row that shows only in part counts too.
        if (rows.first < 0)
            rows.first = row;
        rows.second = row;
    });
    return rows;
}

void OwnerDrawListBox::setTopIndex(int index)
{
    if (index >= 0 && index < count())
        scrollTo(m_model->index(index), QAbstractItemView::PositionAtTop);
}

void OwnerDrawListBox::remeasure()
{
    // Both are read before the layout, because new heights change which row lies at the top.
    const int top = topIndex();
    const int caret = itemIndex();
    selectionModel()->clearSelection();
    measureAll();
    doItemsLayout();
    setItemIndex(caret);
    // This comes last, because moving the caret can scroll the view.
    setTopIndex(top);
}

void OwnerDrawListBox::repaintNow()
{
    if (isVisible())
        viewport()->repaint();
}

void OwnerDrawListBox::drawRow(QPainter *painter, const QStyleOptionViewItem &option, int row)
{
    const bool selected = option.state & QStyle::State_Selected;
    // A copy, so that the colour chosen for this row does not stay in ownFont.
    FontSpec f = ownFont;
    f.color = palette().color(selected ? QPalette::HighlightedText : QPalette::Text);
    m_canvas->setFont(f);
    m_canvas->setBrushColor(palette().color(selected ? QPalette::Highlight : QPalette::Base));
    m_canvas->begin(painter, option.rect);
    if (onDrawItem)
        Application::guard([&] { onDrawItem(row, option.rect); });
    m_canvas->end();
    // The brush colour is read after onDrawItem has run, so that a background set by the callback
    // can reach the style.
    if ((option.state & QStyle::State_HasFocus) && row == itemIndex())
        drawFocusFrame(painter, option.rect, m_canvas->brushColor());
}

void OwnerDrawListBox::drawFocusFrame(QPainter *painter, const QRect &rect, const QColor &background)
{
    constexpr std::size_t FramesKept = 8;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The cached images hold for one palette, pixel ratio and style only, so a change in any of
    // them empties the cache. Size and background are compared frame by frame instead.
    if (m_focusPalette != palette().cacheKey() || m_focusRatio != ratio || m_focusStyle != style()) {
        m_focusFrames.clear();
        m_focusPalette = palette().cacheKey();
        m_focusRatio = ratio;
        m_focusStyle = style();
    }
    auto found = std::find_if(m_focusFrames.begin(), m_focusFrames.end(), [&](const FocusFrame &f) {
        return f.size == rect.size() && f.background == background.rgba();
    });
    if (found == m_focusFrames.end()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Styles that draw it only after a Tab would leave the caret row
        // unmarked after a click; the list shows its caret however the
        // focus came.
        focus.state |= QStyle::State_KeyboardFocusChange;
        focus.rect = QRect(QPoint(0, 0), rect.size());
        focus.backgroundColor = background;
        // The image is made in device pixels: a row of 200 by 18 at a ratio of 1.5 needs 300 by
        // 27. Setting the ratio below lets the style go on drawing in the row's own coordinates.
        QImage image((QSizeF(rect.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        // An empty row gives a null image, which is neither painted on nor cached.
        if (image.isNull())
            return;
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter p(&image);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
        p.end();
        // The frame created first is dropped. A hit does not move its frame back, so the order is
        // that of creation, not of use.
        if (m_focusFrames.size() >= FramesKept)
            m_focusFrames.erase(m_focusFrames.begin());
        m_focusFrames.push_back({rect.size(), background.rgba(), image});
        // The erase and the push_back invalidate the earlier iterator, so it is set again.
        found = std::prev(m_focusFrames.end());
    }
    painter->drawImage(rect.topLeft(), found->image);
}

template <typename F> void OwnerDrawListBox::forRowsIn(const QRect &area, F &&f) const
{
    // Rows follow one another from the top without gaps, so no row at the area's top edge means
    // none further down, and the loop starts at its end. With rows 16 high from y 0, an area from
    // 20 to 40 yields row 1 and row 2; row 3 starts at 48 and stops the loop.
    const QModelIndex first = indexAt(QPoint(0, area.top()));
    for (int row = first.isValid() ? first.row() : count(); row < count(); ++row) {
        const QRect rect = visualRect(m_model->index(row));
        // QRect::bottom() is the last line inside the area, so a row starting exactly there still
        // shows.
        if (rect.top() > area.bottom())
            break;
        f(row, rect);
    }
}

// The rows about to be painted, drawn once on a gathering canvas, so that
// their samples are rendered on several threads before the paint needs them
// one after another.
void OwnerDrawListBox::prepareRows(const QRect &area)
{
    if (!onDrawItem)
        return;
    if (!indexAt(QPoint(0, area.top())).isValid())
        return;
    m_canvas->beginGathering(area, viewport()->width(), viewport()->devicePixelRatioF());
    try {
        forRowsIn(area, [&](int row, const QRect &rect) {
            // The font is reset for each row as in drawRow(); otherwise a font left by one
            // callback would carry over and the wrong samples would be gathered.
            m_canvas->setFont(ownFont);
            onDrawItem(row, rect);
        });
    } catch (...) {
        // Only the head start is lost; the paint itself reports the error.
    }
    // Reached after an exception too, so the canvas has left gathering mode before the paint uses
    // it.
    m_canvas->endGathering();
}

void OwnerDrawListBox::fillBelowRows(const QRegion &area)
{
    // Starts as the whole area and loses each row's rectangle. Five rows of 16 in a view 100 high
    // leave 80 to 99 to fill; as the viewport counts as opaque, old pixels would stay there
    // otherwise.
    QRegion bare = area;
    forRowsIn(area.boundingRect(), [&](int, const QRect &rect) { bare -= rect; });
    if (bare.isEmpty())
        return;
    // Closed on return, before QListView::paintEvent() opens its own, since a widget takes one
    // painter at a time.
    QPainter painter(viewport());
    const QBrush background = viewport()->palette().brush(viewport()->backgroundRole());
    for (const QRect &r : bare)
        painter.fillRect(r, background);
}

void OwnerDrawListBox::prepareVisibleRows()
{
    const QRect area = viewport()->rect();
    prepareRows(area);
    const QModelIndex first = indexAt(QPoint(0, area.top()));
    if (!first.isValid())
        return;
    // The note is dropped once control is back in the event loop. While one is set, its timer is
    // still pending, so no second one is started.
    if (!m_prepared)
        QTimer::singleShot(0, this, [this] { m_prepared.reset(); });
    // The first row and its place are kept so that preparedAlready() can notice scrolling or
    // changed geometry.
    m_prepared = Prepared{area, first.row(), visualRect(first)};
}

bool OwnerDrawListBox::preparedAlready(const QRect &area) const
{
    if (!m_prepared || !m_prepared->area.contains(area))
        return false;
    const QModelIndex first = indexAt(QPoint(0, m_prepared->area.top()));
    // If the list was scrolled from row 3 to row 4 in between, the first row differs and the rows
    // are gathered again.
    return first.isValid() && first.row() == m_prepared->firstRow && visualRect(first) == m_prepared->firstRect;
}

void OwnerDrawListBox::paintEvent(QPaintEvent *e)
{
    if (!preparedAlready(e->rect()))
        prepareRows(e->rect());
    // The note serves one paint only and must be read before it is cleared here.
    m_prepared.reset();
    fillBelowRows(e->region());
    QListView::paintEvent(e);
    emit painted();
}

template <typename F> void OwnerDrawListBox::userAction(F &&base)
{
    const int caret = itemIndex();
    const QModelIndexList before = selectionModel()->selectedRows();
    // The state is compared around the base handler, so a key that changes nothing, such as Down
    // on an already selected last row, emits no signal.
    base();
    if (caret != itemIndex() || before != selectionModel()->selectedRows())
        emit userSelectionChanged();
}

void OwnerDrawListBox::mousePressEvent(QMouseEvent *e)
{
    // A right press moves neither caret nor selection; ignoring it passes it on to the parent.
    if (e->button() == Qt::RightButton) {
        e->ignore();
        return;
    }
    // Looked up before the base class runs, because handling the press can scroll another row
    // under the pointer.
    const bool onRow = indexAt(e->position().toPoint()).isValid();
    const int caret = itemIndex();
    const QModelIndexList before = selectionModel()->selectedRows();
    QListView::mousePressEvent(e);
    // A click on a row counts even when it changes nothing.
    if (onRow || caret != itemIndex() || before != selectionModel()->selectedRows())
        emit userSelectionChanged();
}

void OwnerDrawListBox::mouseMoveEvent(QMouseEvent *e)
{
    userAction([&] { QListView::mouseMoveEvent(e); });
}

void OwnerDrawListBox::keyPressEvent(QKeyEvent *e)
{
    userAction([&] { QListView::keyPressEvent(e); });
}

// The row a page away from `from` (direction +1 down, -1 up): the farthest
// one that still shows in one view together with `from`, and at least the
// next row whatever the heights, so that a row taller than the view (or two
// that do not fit side by side) never stops the caret.
int OwnerDrawListBox::pageStep(int from, int direction) const
{
    // At least 1, for a view that has no height yet. The sums are 64-bit because heights come from
    // a callback and could overflow an int.
    const qint64 view = std::max(1, viewport()->height());
    qint64 used = rowHeight(from);
    int to = from + direction;
    if (to < 0 || to >= count())
        return from;
    for (int next = to + direction; next >= 0 && next < count(); next += direction) {
        // After this, used covers the rows from the start through to, and the next one is tried on
        // top. With rows of 16 in a view of 100, a page down from row 0 ends on row 5: six rows
        // take 96, a seventh would need 112.
        used += rowHeight(to);
        if (used + rowHeight(next) > view)
            break;
        to = next;
    }
    return to;
}

QModelIndex OwnerDrawListBox::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if ((action == MovePageDown || action == MovePageUp) && count() > 0) {
        const int from = std::max(itemIndex(), 0);
        // Without a caret, either page key goes to the first row.
        if (itemIndex() < 0)
            return m_model->index(0);
        return m_model->index(pageStep(from, action == MovePageDown ? 1 : -1));
    }
    return QListView::moveCursor(action, modifiers);
}
