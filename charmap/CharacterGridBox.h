#pragma once

#include "FontCharacters.h"

#include "platform/Canvas.h"
#include "text/FontSpec.h"
#include "text/FontSystem.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <memory>

class QAccessibleInterface;

// Every character of a face in a scrolled grid of fixed-size cells, drawn
// in the face by the text engine; only the rows in view are drawn. As many
// columns as the width holds. One cell is current: a click, the arrows,
// Page Up/Down and Home/End (with Ctrl, the first and last character) move
// it; Enter, Space or a double-click pick it, Ctrl+C copies it. Screen
// readers meet a table of cells named "U+0041 LATIN CAPITAL LETTER A"
// (CharacterGridAccessible).
class CharacterGridBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int DefaultPoints = 20;
    // Cells have this much room around the face's line, and are at least
    // as wide as they are high.
    static constexpr int Padding = 4;
    // Rendering ahead ends this long after it began when no paint came.
    static constexpr int AheadMs = 250;

    explicit CharacterGridBox(QWidget *parent = nullptr);
    ~CharacterGridBox() override;

    // The characters shown and the face they are drawn in (a sample font:
    // family and style; its size is the cells' point size).
    void setCharacters(const FontCharacters &characters, const FontSpec &font);
    const FontCharacters &characters() const { return m_chars; }
    const FontSpec &drawingFont() const { return m_font; }

    // The current cell, an index into characters(); -1 while there is none.
    int current() const { return m_chars.isEmpty() ? -1 : m_current; }
    void setCurrent(int index);
    // The current cell's character, empty while there is none.
    QString currentText() const;
    // The current cell's character inserted (picked) or copied.
    void pickCurrent();
    void copyCurrent() const;

    // The index's row scrolled to the top (as far as the range goes).
    void scrollToTop(int index);
    void ensureVisible(int index);

    // Geometry, in viewport coordinates: the cell of an index with its
    // lines, and the index under a point (-1 off the cells).
    QSize cellSize() const { return m_cell; }
    int columns() const;
    // The columns are centred in the width.
    int gridLeft() const;
    int rows() const;
    QRect cellRect(int index) const;
    int indexAt(QPoint viewportPos) const;
    // The rows a page key moves: those in view, at least one.
    int pageRows() const;

    // Accessible interface for the box (QAccessible::installFactory).
    static QAccessibleInterface *createAccessible(const QString &className, QObject *object);

signals:
    void currentChanged(int index);
    void picked(const QString &character);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    bool viewportEvent(QEvent *e) override;

private:
    // The cells of rows first..last with the characters centred on them,
    // the grid scrolled to `top`; those wider than a cell apart.
    struct Laid {
        QList<QPoint> at;
        QStringList texts;
        std::vector<int> wide;   // indices
        QStringList all;         // every cell's text, from the first row's first
        QList<QSize> extents;
        int first = 0, end = 0;
    };
    Laid lay(Canvas &canvas, int firstRow, int lastRow, int top) const;
    // After a paint, the screenful the grid last moved towards is rendered
    // on the helper threads while this one waits for the next event; the
    // next paint takes in what they made. Rendering ahead ends by the next
    // paint, or soon after when none comes.
    void renderAhead();
    void endAhead();

    void measure();
    void updateScrollRange();
    // Tells screen readers that the current cell moved.
    void announceCurrent();
    int keyTarget(int key, Qt::KeyboardModifiers modifiers) const;

    FontCharacters m_chars;
    FontSpec m_font;
    Canvas m_canvas;
    QSize m_cell{24, 24};
    int m_lineHeight = 16;
    int m_current = 0;
    Canvas m_aheadCanvas;
    std::unique_ptr<FontSystem::Batch> m_ahead;
    QTimer m_aheadStart, m_aheadEnd;
    int m_direction = 1;        // the way the view last moved: down 1, up -1
    int m_paintedTop = 0;
};
