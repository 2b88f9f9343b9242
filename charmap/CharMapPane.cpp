/*
 * Runs the character map from the events handed to it: it paints the grid, moves the magnifier,
 * and turns pointer positions and keys into picks and selections. Geometry, drawing and decoding
 * all depend on the font the grid box's canvas holds, so that font is set before they are used. An
 * optional prepare() leaves a measured grid, which the next paint() uses or drops. The flag set by
 * Shift+Space links keyDown(), keyUp() and focusLost().
 */
#include "CharMapPane.h"

#include "CellMetrics.h"
#include "CharCursor.h"
#include "CharGrid.h"
#include "CharMapBox.h"
#include "Magnifier.h"

#include "text/FontSystem.h"
#include "platform/PaintBox.h"
#include "platform/SampleLabel.h"
#include "platform/SystemMetrics.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <utility>

CharMapPane::CharMapPane(const Widgets &w, Repaints repaints) : m_w(w), m_repaints(std::move(repaints))
{
    // The grid's cells, the magnifier and its measure draw one character
    // each: a face that cannot be opened shows a box there.
    for (Canvas *canvas : {m_w.grid ? &m_w.grid->canvas() : nullptr, m_w.scratch ? &m_w.scratch->canvas() : nullptr,
                           m_w.label ? &m_w.label->canvas() : nullptr})
        if (canvas)
            canvas->setCharacterCells(true);
}

void CharMapPane::paint(const MapFont &font, FontStyle style)
{
    std::optional<CharGrid> prepared;
    // The style is compared as well as the font, since either can change the cell size. The grid
    // is copied out before the reset, so it serves one paint at most.
    if (m_prepared && m_prepared->font == font && m_prepared->style == style)
        prepared = m_prepared->grid;
    m_prepared.reset();
    Canvas &canvas = m_w.grid->canvas();
    // The box paints its own background, the map's white.
    canvas.fillRect(canvas.clipRect());
    // A kept grid skips forFont(), which would have set the canvas's font, so the font has to be
    // set here.
    const bool fresh = prepared && !font.family.isEmpty();
    if (fresh)
        CharGrid::setFont(canvas, font.family, font.points, font.charset, style);
    const CharGrid grid = fresh ? *prepared
        : font.family.isEmpty()
        ? CharGrid(CellMetrics::measure(canvas))
        : CharGrid::forFont(canvas, font.family, font.points, font.charset, style);

    // The lines and characters are drawn from this grid, so the box takes its size first.
    fitBox(grid);

    if (!font.family.isEmpty()) {
        // The cells' glyphs rendered on several threads first.
        if (!fresh)
            grid.prepareCharacters(canvas, canvas.clipRect());
        grid.drawCharacters(canvas);
    }
    grid.drawHorizontalLines(canvas);
    grid.drawVerticalLines(canvas);
    // Drawn last, so the lines do not cover it.
    if (m_w.grid->hasFocus() && !font.family.isEmpty())
        grid.drawFocusRect(canvas, m_w.grid->current());
}

void CharMapPane::fitBox(const CharGrid &grid) const
{
    const QSize box = grid.boxSize();
    m_w.grid->resize(box.width(), m_w.grid->height());
    m_w.grid->resize(m_w.grid->width(), box.height());
}

void CharMapPane::prepare(const MapFont &font, FontStyle style)
{
    if (font.family.isEmpty())
        return;
    Canvas &canvas = m_w.grid->canvas();
    const CharGrid grid = CharGrid::forFont(canvas, font.family, font.points, font.charset, style);
    // Resized before the visible region is read below, because that region depends on the box's
    // size.
    fitBox(grid);
    // Only the cells the map's view shows: at a large size most of the
    // grid is scrolled away, each of its glyphs megabytes.
    const QSize box = grid.boxSize();
    const QRect shown = m_w.grid->visibleRegion().boundingRect() & QRect(QPoint(0, 0), box);
    // With nothing in view no grid is kept, and paint() measures and gathers for itself. One kept
    // earlier may remain, which the comparison in paint() guards against.
    if (shown.isEmpty())
        return;
    // Nothing is being painted here, so the width and pixel ratio of the coming paint are passed
    // along.
    grid.prepareCharacters(canvas, shown, box.width(), m_w.grid->devicePixelRatioF());
    m_prepared = Prepared{font, style, grid};
}

std::optional<int> CharMapPane::magnify(QPoint pointer, const MapFont &font, int popupPoints) const
{
    if (font.family.isEmpty())
        return std::nullopt;
    QScrollArea *map = m_w.scrollBox;
    QScrollBar *h = map->horizontalScrollBar();
    QScrollBar *v = map->verticalScrollBar();
    // The area for following the pointer is the scroll box less the size of a scroll bar arrow in
    // each direction.
    const QSize usable(map->width() - SystemMetrics::horizontalScrollArrowWidth(),
                       map->height() - SystemMetrics::verticalScrollArrowHeight());
    PaintBox *gridBox = m_w.grid;
    // Sizes and positions are passed as functions, so they are read afresh after each scrolling
    // step.
    const Magnifier::ScrollBox scrollBox{
        [gridBox] { return gridBox->size(); },
        [h] { return h->value(); },
        [v] { return v->value(); },
        [h](int pos) { h->setValue(pos); },
        [v](int pos) { v->setValue(pos); },
        m_repaints.afterScroll,
    };
    const QPoint at = Magnifier::followPointer(pointer, usable, scrollBox);

    Canvas &canvas = gridBox->canvas();
    // Read before forFont() assigns a new font, so the magnifier keeps the style the canvas
    // already has.
    const FontStyle style = canvas.font().style;
    const CharGrid grid = CharGrid::forFont(canvas, font.family, font.points, font.charset, style);
    // The larger font is measured on a canvas of its own, which leaves the map font on the grid's
    // canvas.
    Canvas &scratch = m_w.scratch->canvas();
    scratch.assignFont(FontSpec::sample(font.family, popupPoints, font.charset, style));
    const QSize magnifier = CellMetrics::measure(scratch);
    const QPoint cell = grid.cellAt(at);

    m_w.label->setSampleFont(scratch.font());
    m_w.label->setText(scratch.oneCharString(CharGrid::codeAt(cell.y(), cell.x())));
    // Resized first, because the placement below uses the panel's size. The scroll values are
    // likewise read after followPointer(), which may have changed them.
    m_w.panel->resize(magnifier);
    const QRect panel = Magnifier::panelRect(cell, grid.cell(), m_w.panel->size(),
                                             map->mapTo(m_w.area, QPoint(0, 0)),
                                             QPoint(h->value(), v->value()));
    // Moved before it is shown, so it does not appear at its previous place.
    m_w.panel->move(panel.topLeft());
    m_w.panel->raise();
    m_w.panel->show();
    return CharGrid::codeAt(cell.y(), cell.x());
}

std::optional<int> CharMapPane::press(Qt::MouseButton button, QPoint pointer, const MapFont &font,
                                      int popupPoints) const
{
    if (button != Qt::LeftButton)
        return std::nullopt;
    return magnify(pointer, font, popupPoints);
}

void CharMapPane::magnifyCell(int code, const MapFont &font, int popupPoints) const
{
    // With cells of 20 by 24, code 33 has the rectangle (20, 0) sized 21 by 25, and its centre is
    // (30, 12), well clear of the lines. From there magnify() finds the same cell again.
    const QPoint centre = CharGrid(CellMetrics::measure(m_w.grid->canvas())).cellRect(code).center();
    magnify(centre, font, popupPoints);
}

void CharMapPane::hideMagnifier() const
{
    m_w.panel->hide();
    m_repaints.afterHide();
}

bool CharMapPane::magnifierShown() const
{
    // Asks whether the panel itself was hidden; isVisible() would also be false while a parent is
    // hidden.
    return !m_w.panel->isHidden();
}

QString CharMapPane::pick(QPoint pointer, const MapFont &font) const
{
    if (font.family.isEmpty())
        return QString();
    // A click on the last line or the margin thus picks the edge cell.
    const QPoint at = CharGrid::clampToBox(pointer, m_w.grid->size());
    Canvas &canvas = m_w.grid->canvas();
    const CharGrid grid = CharGrid::forFont(canvas, font.family, font.points, font.charset,
                                            canvas.font().style);
    const QPoint cell = grid.cellAt(at);
    return CharGrid::pickText(canvas, CharGrid::codeAt(cell.y(), cell.x()));
}

QString CharMapPane::pickCell(int code, const MapFont &font) const
{
    if (font.family.isEmpty())
        return QString();
    Canvas &canvas = m_w.grid->canvas();
    // The byte is decoded in the canvas's font, so the map font must be set before pickText().
    CharGrid::setFont(canvas, font.family, font.points, font.charset, canvas.font().style);
    return CharGrid::pickText(canvas, code);
}

bool CharMapPane::keyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, const MapFont &font,
                          int popupPoints)
{
    if (font.family.isEmpty())
        return false;
    CharMapBox *box = m_w.grid;
    // Keys on the numeric keypad carry this modifier; left in, it would keep the keypad's Enter
    // from matching the test for no modifiers.
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    if (key == Qt::Key_Space && mods == Qt::ShiftModifier) {
        // The keyboard's form of holding the left button; a held key
        // repeats, and the magnifier is shown once.
        if (!autoRepeat) {
            m_keyMagnifier = true;
            magnifyCell(box->current(), font, popupPoints);
        }
        // Repeats count as used too, so they are not passed on as unhandled keys.
        return true;
    }
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // This handler and onSelectCell are called without a test, so both must be set before keys
        // arrive.
        box->onPickCell(box->current());
        return true;
    }
    // Shift may still be down from Shift+Space: it moves all the same.
    const std::optional<int> to = CharCursor::move(box->current(), key, mods & ~Qt::ShiftModifier, pageRows());
    if (!to)
        return false;
    // The handler is expected to change the current cell, so the magnifier below asks the box for
    // it again instead of using the code computed here.
    box->onSelectCell(*to);
    // With Shift+Space held the magnifier goes along, as in a drag.
    if (m_keyMagnifier && magnifierShown())
        magnifyCell(box->current(), font, popupPoints);
    return true;
}

bool CharMapPane::keyUp(int key, bool autoRepeat)
{
    // A held key also sends repeated releases, which must not end the magnifier. Shift counts as
    // well as Space, because either may be let go first.
    if (autoRepeat || !m_keyMagnifier || (key != Qt::Key_Space && key != Qt::Key_Shift))
        return false;
    m_keyMagnifier = false;
    hideMagnifier();
    return true;
}

void CharMapPane::focusLost()
{
    // The flag is cleared as it is read, so a later release does nothing. While it is false, as
    // when the mouse shows the magnifier, the panel is left alone.
    if (std::exchange(m_keyMagnifier, false))
        hideMagnifier();
}

void CharMapPane::currentCellMoved() const
{
    // The focus rectangle is the one part of the painting that depends on the current cell, so
    // without the focus no repaint is needed. Screen readers are told either way.
    if (m_w.grid->hasFocus())
        m_w.grid->update();
    m_w.grid->currentCellChanged();
}

void CharMapPane::showCell(int code) const
{
    const QRect cell = CharGrid(CellMetrics::measure(m_w.grid->canvas())).cellRect(code);
    // The margins reach from the centre past the cell's edges, so the whole cell comes into view:
    // a rectangle of 21 by 25 gives margins of 11 and 13.
    m_w.scrollBox->ensureVisible(cell.center().x(), cell.center().y(), cell.width() / 2 + 1,
                                 cell.height() / 2 + 1);
}

int CharMapPane::pageRows() const
{
    const int cellHeight = CellMetrics::measure(m_w.grid->canvas()).height();
    // A view 200 high with cells of 24 gives 8 rows, and one 20 high gives 0, raised to 1. The
    // inner maximum prevents a division by zero.
    return std::max(1, m_w.scrollBox->viewport()->height() / std::max(cellHeight, 1));
}
