/*
 * Shows characters as a scrolled grid of square cells and turns keys, clicks and tooltips into
 * indices of characters. The geometry methods work from the viewport size, the cell size and the
 * scroll bar's value on each call, so painting and hit testing agree; a new font or width needs
 * the scroll range worked out again. Input moves the current cell through setCurrent(), which
 * repaints the old and new cells and emits currentChanged. Each paint records where the view
 * stands and starts a timer, after which renderAhead() prepares the rows beyond the view for the
 * following paint.
 */
#include "CharacterGridBox.h"

#include "CharacterGridAccessible.h"

#include "platform/Application.h"
#include "text/FontSystem.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

CharacterGridBox::CharacterGridBox(QWidget *parent) : QAbstractScrollArea(parent)
{
    // Before anything asks for this box's accessible face, which Qt keeps
    // once made.
    static const bool factoryInstalled = (QAccessible::installFactory(createAccessible), true);
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
    m_canvas.setCharacterCells(true);
    m_aheadCanvas.setCharacterCells(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that came and went would change the viewport's width, so the number of columns, and
    // with it the content height that decides whether a bar is needed.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // paintEvent() fills the whole clip itself, so Qt need not erase the background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(false);
    // A stand-by font, so that measure() has a line height to work from before setCharacters() is
    // called.
    m_font = FontSpec::sample(FontSystem::instance().defaultFamily(), DefaultPoints, 1, FontStyle{});
    measure();
    m_aheadStart.setSingleShot(true);
    // A zero interval fires once the event loop has dealt with what is waiting, so rendering ahead
    // does not hold up pending input.
    m_aheadStart.setInterval(0);
    connect(&m_aheadStart, &QTimer::timeout, this, [this] { Application::guard([this] { renderAhead(); }); });
    m_aheadEnd.setSingleShot(true);
    m_aheadEnd.setInterval(AheadMs);
    connect(&m_aheadEnd, &QTimer::timeout, this, &CharacterGridBox::endAhead);
}

CharacterGridBox::~CharacterGridBox()
{
    endAhead();
}

// Dropping the batch also lets renderAhead() start another, as it returns early while m_ahead is
// set. With no batch both calls do nothing, so callers need not check.
void CharacterGridBox::endAhead()
{
    m_aheadEnd.stop();
    m_ahead.reset();
}

// Computes the texts and positions for a paint or for rendering ahead. `all` and `extents` hold
// one entry per cell, found at index - first; `at` and `texts` run in step with each other but
// leave out the wide characters, so they must not be indexed that way.
CharacterGridBox::Laid CharacterGridBox::lay(Canvas &canvas, int firstRow, int lastRow, int top) const
{
    Laid l;
    const int cols = columns();
    const int cw = m_cell.width(), ch = m_cell.height();
    // Callers may pass rows off either end. When nothing is left, the result is empty with first
    // and end both 0.
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, rows() - 1);
    if (lastRow < firstRow)
        return l;
    l.first = firstRow * cols;
    // The last row may be part full: with 95 characters in 10 columns, rows 8 to 9 give indices 80
    // up to, not including, 95.
    l.end = std::min(m_chars.count(), (lastRow + 1) * cols);
    l.all.reserve(l.end - l.first);
    for (int i = l.first; i < l.end; ++i)
        l.all.append(FontCharacters::text(m_chars.at(i)));
    l.extents = canvas.textExtents(l.all);
    const int lineTop = (ch - m_lineHeight) / 2;
    l.at.reserve(l.all.size());
    l.texts.reserve(l.all.size());
    for (int i = l.first; i < l.end; ++i) {
        const int k = i - l.first;
        const int w = l.extents.at(k).width();
        // One pixel of the cell's width is its left line, which leaves cw - 1 for the character. A
        // wider one would run into its neighbour, so only its index is kept, for the caller to
        // draw by itself.
        if (w > cw - 1) {
            l.wide.push_back(i);
            continue;
        }
        // Centred between the lines: in a cell 40 wide, a character 19 wide starts 1 + (39 - 19) /
        // 2 = 11 pixels from the cell's left edge.
        l.at.append(QPoint(gridLeft() + (i % cols) * cw + 1 + (cw - 1 - w) / 2, (i / cols) * ch - top + lineTop));
        l.texts.append(l.all.at(k));
    }
    return l;
}

// Picks the rows just past the painted view, on the side it last moved to. With cells 40 high, a
// view of 400 and a painted top of 800, rows 20 to 30 count as visible and a page is 11 rows, so
// moving down takes rows 31 to 41 and moving up rows 9 to 19.
void CharacterGridBox::renderAhead()
{
    if (m_ahead || !isVisible() || m_chars.isEmpty())
        return;
    const int ch = m_cell.height();
    const int top = m_paintedTop;
    const int page = pageRows() + 1;
    const int firstVisible = top / ch;
    const int lastVisible = (top + viewport()->height()) / ch;
    const int from = m_direction > 0 ? lastVisible + 1 : firstVisible - page;
    const int to = m_direction > 0 ? lastVisible + page : firstVisible - 1;
    // Nothing lies that way: the view is at the first or last row already. A range that only
    // partly leaves the grid goes on, and lay() trims it.
    if (to < 0 || from >= rows())
        return;
    FontSpec font = m_font;
    font.color = palette().color(QPalette::Text);
    m_aheadCanvas.setFont(font);
    // Laid out as if scrolled to the rows: only what is left and right of
    // the view is cut, not what is above or below.
    const Laid l = lay(m_aheadCanvas, from, to, std::max(0, from) * ch);
    m_ahead = std::make_unique<FontSystem::Batch>();
    m_aheadCanvas.beginGathering(viewport()->rect(), viewport()->width(), viewport()->devicePixelRatioF());
    m_aheadCanvas.textOuts(l.at, l.texts);
    m_aheadCanvas.endGathering();
    m_aheadEnd.start();
}

// The order matters: measure() reads the new font, the scroll range needs the new count and cell
// size, and the bar is reset once its range fits.
void CharacterGridBox::setCharacters(const FontCharacters &characters, const FontSpec &font)
{
    m_chars = characters;
    m_font = font;
    m_font.isSample = true;
    // This is 0 even for an empty set; current() is what turns that into -1.
    m_current = 0;
    measure();
    updateScrollRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent reset(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&reset);
    }
    // Emitted even if the index was 0 before, because the character behind it may differ.
    // Listeners get -1 for an empty set.
    emit currentChanged(current());
}

// The line height is at least 1, so a cell is at least 1 + 2 * 4 = 9 pixels a side and the
// divisions by its size cannot meet zero. Callers update the scroll range afterwards.
void CharacterGridBox::measure()
{
    m_lineHeight = std::max(1, FontSystem::instance().lineHeight(m_font, m_canvas.dpiY()));
    const int side = m_lineHeight + 2 * Padding;
    m_cell = QSize(side, side);
}

// One pixel is set aside for the line closing the last column: cells 40 wide fit 10 times into 401
// pixels but 9 times into 400. The result is at least 1, as other methods divide by it.
int CharacterGridBox::columns() const
{
    return std::max(1, (viewport()->width() - 1) / m_cell.width());
}

// Halves what the columns and their closing line leave over: 420 pixels with 10 columns of 40 give
// (420 - 400 - 1) / 2 = 9. A view narrower than one cell starts at 0.
int CharacterGridBox::gridLeft() const
{
    return std::max(0, (viewport()->width() - columns() * m_cell.width() - 1) / 2);
}

// Rounds up so that a part-full row counts: 95 characters in 10 columns make 104 / 10 = 10 rows,
// and no characters make none.
int CharacterGridBox::rows() const
{
    const int cols = columns();
    return (m_chars.count() + cols - 1) / cols;
}

int CharacterGridBox::pageRows() const
{
    return std::max(1, viewport()->height() / m_cell.height());
}

// One pixel larger than the cell each way, to take in the right and bottom lines it shares with
// its neighbours. An index out of range gives an empty rectangle, for which update() repaints
// nothing.
QRect CharacterGridBox::cellRect(int index) const
{
    if (index < 0 || index >= m_chars.count())
        return {};
    const int cols = columns();
    const int row = index / cols, column = index % cols;
    return {gridLeft() + column * m_cell.width(), row * m_cell.height() - verticalScrollBar()->value(), m_cell.width() + 1,
            m_cell.height() + 1};
}

int CharacterGridBox::indexAt(QPoint p) const
{
    const int cols = columns();
    p.rx() -= gridLeft();
    // Without this check a point beside the grid would count as a cell of a neighbouring row.
    if (p.x() < 0 || p.x() >= cols * m_cell.width())
        return -1;
    const int y = p.y() + verticalScrollBar()->value();
    if (y < 0)
        return -1;
    // With 10 columns of cells 40 a side, a point 85 from the grid's left and 130 down the content
    // is row 3, column 2, so index 32. The blank end of a part-full last row gives -1.
    const qint64 index = qint64(y / m_cell.height()) * cols + p.x() / m_cell.width();
    return index < m_chars.count() ? int(index) : -1;
}

void CharacterGridBox::updateScrollRange()
{
    QScrollBar *v = verticalScrollBar();
    // Counted in 64 bits because a long list of tall rows could pass the range of int before the
    // clamp. The extra pixel is the bottom line: 100 rows of 40 in a view of 400 scroll from 0 to
    // 3601.
    const qint64 content = qint64(rows()) * m_cell.height() + 1;
    v->setRange(0, int(std::clamp<qint64>(content - viewport()->height(), 0, INT_MAX)));
    v->setSingleStep(m_cell.height());
    // One row less than the view, so that a row stays in sight across a page step.
    v->setPageStep(std::max(1, viewport()->height() - m_cell.height()));
}

// Clamps the index and stays silent when the cell is current already. It does not scroll; callers
// that need the cell in view call ensureVisible() or scrollToTop() afterwards.
void CharacterGridBox::setCurrent(int index)
{
    if (m_chars.isEmpty())
        return;
    index = std::clamp(index, 0, m_chars.count() - 1);
    if (index == m_current)
        return;
    // The old cell is marked for repaint before m_current changes, or its highlight would stay
    // behind.
    viewport()->update(cellRect(m_current));
    m_current = index;
    viewport()->update(cellRect(m_current));
    emit currentChanged(m_current);
    announceCurrent();
}

QString CharacterGridBox::currentText() const
{
    return m_chars.isEmpty() ? QString() : FontCharacters::text(m_chars.at(m_current));
}

void CharacterGridBox::pickCurrent()
{
    const QString text = currentText();
    if (!text.isEmpty())
        emit picked(text);
}

void CharacterGridBox::copyCurrent() const
{
    const QString text = currentText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void CharacterGridBox::scrollToTop(int index)
{
    if (index < 0 || index >= m_chars.count())
        return;
    verticalScrollBar()->setValue((index / columns()) * m_cell.height());
}

// Scrolls by the least that shows the whole cell with its bottom line. From the top of a view 400
// high, row 12 of cells 40 high spans 480 to 521, so the value becomes 121.
void CharacterGridBox::ensureVisible(int index)
{
    if (index < 0 || index >= m_chars.count())
        return;
    QScrollBar *v = verticalScrollBar();
    const int top = (index / columns()) * m_cell.height();
    const int bottom = top + m_cell.height() + 1;
    if (top < v->value())
        v->setValue(top);
    else if (bottom > v->value() + viewport()->height())
        v->setValue(bottom - viewport()->height());
}

void CharacterGridBox::announceCurrent()
{
    if (!QAccessible::isActive() || m_chars.isEmpty())
        return;
    CellTableAccessible::announceCurrent(this, m_current);
}

// Qt tries a factory with the names of an object's class and its base classes. Null for other
// names leaves those objects to other factories.
QAccessibleInterface *CharacterGridBox::createAccessible(const QString &className, QObject *object)
{
    auto *box = qobject_cast<CharacterGridBox *>(object);
    if (className != QLatin1String("CharacterGridBox") || !box)
        return nullptr;
    return new CharacterGridAccessible(box);
}

void CharacterGridBox::paintEvent(QPaintEvent *e)
{
    // What was rendered ahead taken in first: most of this paint's glyphs,
    // when it shows what the grid moved to.
    endAhead();
    QPainter painter(viewport());
    const QPalette pal = palette();
    const QColor base = pal.color(QPalette::Base);
    FontSpec font = m_font;
    font.color = pal.color(QPalette::Text);
    m_canvas.setFont(font);
    m_canvas.setBrushColor(base);
    m_canvas.begin(&painter, e->rect());
    Application::guard([&] {
        const QRect clip = e->rect();
        m_canvas.fillRect(clip);
        const int cols = columns();
        const int top = verticalScrollBar()->value();
        const int cw = m_cell.width(), ch = m_cell.height();
        const int lastRow = rows() - 1;
        // The line closing a row lies on the first pixel of the next, so one pixel is taken off to
        // include the row above. With cells 40 high and no scrolling, a clip starting at 80 begins
        // with row 1, whose bottom line is there.
        const int firstVisible = std::max(0, (clip.top() + top - 1) / ch);
        const int lastVisible = std::min(lastRow, (clip.bottom() + top) / ch);
        // This leaves only the lambda; the canvas is still ended and the scroll position recorded
        // below.
        if (lastVisible < firstVisible)
            return;
        const Laid l = lay(m_canvas, firstVisible, lastVisible, top);
        const int first = l.first, end = l.end;
        const QStringList &texts = l.all;
        const QList<QSize> &extents = l.extents;
        const QList<QPoint> &at = l.at;
        const QStringList &narrow = l.texts;
        const std::vector<int> &wide = l.wide;
        const int lineTop = (ch - m_lineHeight) / 2;

        // The background is filled already: the characters' own is none,
        // so that one reaching past its advance is not cut by the next.
        m_canvas.setBrushColor(QColor(0, 0, 0, 0));
        // The same run goes out twice, first within the gathering and then to be drawn, so the
        // font, points and texts must stay the same between the two calls.
        m_canvas.beginGathering(clip);
        m_canvas.textOuts(at, narrow);
        m_canvas.endGathering();
        m_canvas.textOuts(at, narrow);
        m_canvas.setBrushColor(base);
        // Places one character inside its cell's lines by the same centring as lay(), so the
        // highlighted one does not shift. One wider than the cell starts at the left edge rather
        // than at a negative offset.
        const auto drawCut = [&](int i, const QString &text) {
            const QRect r = cellRect(i).adjusted(1, 1, -1, -1);
            const int w = extents.at(i - first).width();
            m_canvas.textRect(r, r.x() + std::max(0, (r.width() - w) / 2), cellRect(i).y() + lineTop, text);
        };
        for (const int i : wide)
            drawCut(i, texts.at(i - first));

        // Painted over the plain drawing of the same cell. The range check matters because the
        // current cell may be outside the rows laid out, and `texts` has no entry for it then. The
        // colours are put back afterwards.
        if (m_current >= first && m_current < end) {
            m_canvas.setBrushColor(pal.color(QPalette::Highlight));
            m_canvas.font().color = pal.color(QPalette::HighlightedText);
            drawCut(m_current, texts.at(m_current - first));
            m_canvas.font().color = pal.color(QPalette::Text);
            m_canvas.setBrushColor(base);
        }

        Canvas::Pen pen;
        pen.color = pal.color(QPalette::Mid);
        m_canvas.setPen(pen);
        const int width = cols * cw;
        for (int row = firstVisible; row <= lastVisible + 1; ++row) {
            const int y = row * ch - top;
            // The line below the last row ends with its last cell: 95 characters in 10 columns
            // give 94 % 10 + 1 = 5 cells.
            const int right = row <= lastRow ? width : ((m_chars.count() - 1) % cols + 1) * cw;
            m_canvas.moveTo(gridLeft(), y);
            m_canvas.lineTo(gridLeft() + right + 1, y);
        }
        for (int row = firstVisible; row <= lastVisible; ++row) {
            const int inRow = std::min(cols, m_chars.count() - row * cols);
            for (int column = 0; column <= inRow; ++column) {
                const int x = gridLeft() + column * cw;
                m_canvas.moveTo(x, row * ch - top);
                m_canvas.lineTo(x, (row + 1) * ch - top);
            }
        }
        // Drawn last, so that neither the highlight nor the grid lines cover the focus frame.
        if (hasFocus() && m_current >= first && m_current < end) {
            pen.color = pal.color(QPalette::HighlightedText);
            m_canvas.setPen(pen);
            m_canvas.focusRect(cellRect(m_current).adjusted(1, 1, -1, -1));
        }
    });
    m_canvas.end();
    const int top = verticalScrollBar()->value();
    // A repaint without scrolling keeps the earlier direction, so a mere change of the current
    // cell does not turn rendering ahead around.
    if (top != m_paintedTop)
        m_direction = top > m_paintedTop ? 1 : -1;
    m_paintedTop = top;
    m_aheadStart.start();
}

void CharacterGridBox::hideEvent(QHideEvent *e)
{
    QAbstractScrollArea::hideEvent(e);
    // A start still pending from the last paint is cancelled as well as a batch already begun.
    m_aheadStart.stop();
    endAhead();
}

void CharacterGridBox::resizeEvent(QResizeEvent *e)
{
    // The current cell stays in view as the columns change.
    QAbstractScrollArea::resizeEvent(e);
    // The range comes first: new columns change the number of rows, and the value ensureVisible()
    // sets is cut to the range in force.
    updateScrollRange();
    ensureVisible(current());
}

// Repaints the whole viewport instead of shifting its pixels; paintEvent() reads the new position
// from the scroll bar.
void CharacterGridBox::scrollContentsBy(int, int)
{
    viewport()->update();
}

// Gives the index a key leads to, or -1 for a key that does not move. The caller makes sure there
// are characters, as `last` would be -1 otherwise.
int CharacterGridBox::keyTarget(int key, Qt::KeyboardModifiers modifiers) const
{
    const int last = m_chars.count() - 1;
    const int cols = columns();
    const int row = m_current / cols, column = m_current % cols;
    const int lastRow = last / cols;
    // Keeps the column and stays within the rows; a short last row gives its last cell. With 95
    // characters in 10 columns, Down from 87 aims at 97 and lands on 94.
    const auto at = [&](int r) { return std::min(last, std::clamp(r, 0, lastRow) * cols + column); };
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Left: return std::max(0, m_current - 1);
    case Qt::Key_Right: return std::min(last, m_current + 1);
    case Qt::Key_Up: return at(row - 1);
    case Qt::Key_Down: return at(row + 1);
    case Qt::Key_PageUp: return at(row - pageRows());
    case Qt::Key_PageDown: return at(row + pageRows());
    case Qt::Key_Home: return ctrl ? 0 : row * cols;
    case Qt::Key_End: return ctrl ? last : std::min(last, row * cols + cols - 1);
    default: return -1;
    }
}

void CharacterGridBox::keyPressEvent(QKeyEvent *e)
{
    if (m_chars.isEmpty()) {
        e->ignore();
        return;
    }
    if (e->matches(QKeySequence::Copy)) {
        copyCurrent();
        return;
    }
    // Keys on the numeric keypad carry this modifier; without removing it their Enter and arrows
    // would not count as unmodified.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && mods == Qt::NoModifier) {
        pickCurrent();
        return;
    }
    // Ctrl goes with Home and End only: Ctrl+Page Down and the like are
    // left to the tabs around the grid.
    const bool moves = mods == Qt::NoModifier
        || (mods == Qt::ControlModifier && (key == Qt::Key_Home || key == Qt::Key_End));
    if (const int to = moves ? keyTarget(key, mods) : -1; to >= 0) {
        setCurrent(to);
        ensureVisible(to);
        return;
    }
    // Keys not used here go on to the parent widget.
    e->ignore();
}

void CharacterGridBox::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        const int index = indexAt(e->position().toPoint());
        if (index >= 0) {
            setCurrent(index);
            // A click can land on a row cut by the view's edge, which is then scrolled in fully.
            ensureVisible(index);
        }
    }
}

void CharacterGridBox::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Looked up anew, since the first press may have scrolled a cut row into view and put another
    // cell under the pointer.
    const int index = indexAt(e->position().toPoint());
    if (index >= 0) {
        setCurrent(index);
        pickCurrent();
    }
}

void CharacterGridBox::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    // The focus frame is drawn only while the grid has focus, so the current cell is repainted on
    // gaining and on losing it.
    viewport()->update(cellRect(current()));
    announceCurrent();
}

void CharacterGridBox::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update(cellRect(current()));
}

bool CharacterGridBox::viewportEvent(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const int index = indexAt(help->pos());
        if (index < 0) {
            QToolTip::hideText();
            return true;
        }
        // The cell's rectangle makes Qt hide the tip once the pointer leaves that cell.
        QToolTip::showText(help->globalPos(), FontCharacters::describe(m_chars.at(index)), viewport(),
                           cellRect(index));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}
