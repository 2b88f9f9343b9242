#pragma once

#include "Canvas.h"

#include <QWidget>
#include <functional>

// A control that the program paints itself. Before every paint the canvas
// gets the box's own font and colour as brush; then onPaint runs with the
// canvas bound to a painter. Mouse events go to the handlers; a right-click
// is left to the pane around the box.
class PaintBox : public QWidget {
    Q_OBJECT
public:
    explicit PaintBox(QWidget *parent = nullptr);

    Canvas &canvas() { return m_canvas; }
    FontSpec ownFont;
    QColor color = Qt::white;

    std::function<void()> onPaint;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> onMouseDown;
    std::function<void(Qt::KeyboardModifiers, int x, int y)> onMouseMove;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> onMouseUp;
    std::function<void()> onDblClick;

    // Takes the brush colour and the font's colour from the palette at every
    // paint, so the box follows the theme.
    void setPaletteColors(QPalette::ColorRole background, QPalette::ColorRole text);

    // Paint now, before the caller goes on; a hidden box paints nothing.
    void repaintNow();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    Canvas m_canvas;
    bool m_paletteColors = false;
    QPalette::ColorRole m_background = QPalette::Window;
    QPalette::ColorRole m_text = QPalette::WindowText;
};
