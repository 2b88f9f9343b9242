#pragma once

#include "text/FontSpec.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QStyle>
#include <initializer_list>

class QLabel;
class QPushButton;
class QWidget;

// Building blocks shared by the two dialogs, which are laid out at fixed
// pixel positions.
namespace DialogLayout {

// The font for request on w's screen, resolved by the font system.
QFont font(const FontSpec &request, const QWidget *w);

// A label at topLeft that takes the size of its text.
QLabel *label(QWidget *parent, const char *name, const QString &text, QPoint topLeft);

// A push button with one of the style's standard glyphs.
QPushButton *button(QWidget *parent, const char *name, const QString &text,
                    QStyle::StandardPixmap glyph, const QRect &geometry);

// How far the widest of widgets, plus gap, reaches past limit (0 if not).
// The layouts were drawn with narrower fonts than the ones that stand in for
// them here; the dialogs grow by this much rather than cut a text short.
int overflow(std::initializer_list<const QWidget *> widgets, int gap, int limit);

// Moves each widget right by dx.
void shiftRight(std::initializer_list<QWidget *> widgets, int dx);

// Rows of widgets from the top down: each row that reaches within gap of
// the rows above it moves down, with every row below it, until it is clear.
// Returns how far the last row moved.
int stackRows(std::initializer_list<std::initializer_list<QWidget *>> rows, int gap);

// Moves a window so that it is centred on its screen.
void centreOnScreen(QWidget *window);

}
