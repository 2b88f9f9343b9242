#pragma once

#include "text/FontSpec.h"
#include "text/RenderTarget.h"
#include "text/SampleRequest.h"

#include <QColor>
#include <QFontMetrics>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QPainter;

// A rectangle from left, top, right and bottom, right and bottom excluded.
inline QRect rectLTRB(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// A drawing surface: the font, pen and brush belong to the canvas and stay
// from one paint or measure to the next, as the program relies on. While a
// paint runs, the canvas is bound to a QPainter; measuring works at any time.
// The methods are virtual so tests can record what is drawn and fix extents.
class Canvas {
public:
    struct Pen {
        QColor color = Qt::black;
        int width = 1;
        Qt::PenStyle style = Qt::SolidLine;
        bool operator==(const Pen &) const = default;
    };

    explicit Canvas(int dpiY = 0);   // 0: the screen's resolution
    virtual ~Canvas();

    FontSpec &font() { return m_font; }
    const FontSpec &font() const { return m_font; }
    void setFont(const FontSpec &f) { m_font = f; }
    // Family, size, charset and style from f; the text colour stays.
    void assignFont(const FontSpec &f)
    {
        const QColor c = m_font.color;
        m_font = f;
        m_font.color = c;
    }

    Pen &pen() { return m_pen; }
    void setPen(const Pen &p) { m_pen = p; }
    QColor brushColor() const { return m_brush; }
    void setBrushColor(const QColor &c) { m_brush = c; }

    int dpiY() const { return m_dpiY; }
    void setDpiY(int dpi) { m_dpiY = dpi; }

    // A canvas that draws single characters in cells of their own (a
    // character map, the magnifier): there a one-character sample whose
    // face cannot be opened shows a hollow box. Anywhere else the sample of
    // such a face is its name in the interface font, whatever its length.
    void setCharacterCells(bool cells) { m_characterCells = cells; }
    bool characterCells() const { return m_characterCells; }

    // Bind to a painter for one paint; clip is the bounding rectangle of the
    // area being repainted.
    void begin(QPainter *painter, const QRect &clip);
    void end();
    QRect clipRect() const { return m_clip; }

    // Between these, drawing draws nothing and records the samples it would
    // draw inside clip on a device `deviceWidth` wide (0: the bound
    // painter's); endGathering() has them rendered ahead, on several
    // threads, so that drawing them for real right after is mostly copying.
    // They are rendered for a device of pixel ratio `ratio` (0: the bound
    // painter's, else 1), which must be the paint's for the work to serve
    // it. A paint the canvas is bound to stays bound.
    void beginGathering(const QRect &clip, int deviceWidth = 0, qreal ratio = 0);
    void endGathering();
    // Samples this canvas is about to draw, each in its font with its line
    // starting at x, clipped to its cell from left to right: rendered ahead
    // as gathering does, for a printout, which knows its rows before it lays
    // them out. The target is the bound painter's. Nothing without a painter.
    void renderAhead(const std::vector<SampleRequest> &samples);

    // Extent of a text in the current font: width is the advance, height the
    // font's line height (the same for every text).
    virtual QSize textExtent(const QString &text);
    virtual int textWidth(const QString &text);
    virtual int textHeight(const QString &text);
    // Extents of many texts in the current font, measured with one set of
    // font metrics rather than one per text. A one-character text measures
    // as the font's advance for that character, with no line layout: a tab
    // is the font's tab character, not a jump to the next tab stop.
    virtual QList<QSize> textExtents(const QStringList &texts);

    // Text with its top-left corner at (x, y) on an opaque background of the
    // brush colour, not clipped by the canvas.
    virtual void textOut(int x, int y, const QString &text);
    // Many texts, text i as textOut(at[i], texts[i]) draws it; samples on
    // screen are composited at once (the map draws 224).
    virtual void textOuts(const QList<QPoint> &at, const QStringList &texts);
    // Fill r with the brush, then draw the text at (x, y) clipped to r.
    virtual void textRect(const QRect &r, int x, int y, const QString &text);
    virtual void fillRect(const QRect &r);
    virtual void moveTo(int x, int y);
    // A line from the pen position to (x, y), the end point excluded.
    virtual void lineTo(int x, int y);

    // A dotted rectangle just inside r in the pen's colour, the mark of the
    // item that has the keyboard focus.
    virtual void focusRect(const QRect &r);

    QPoint penPos() const { return m_penPos; }

    // The character the one-byte string of `code` shows in the current font
    // (charset code page); a byte that decodes to nothing gives a character
    // that no font maps, so the font's missing glyph stands for it.
    QString oneCharString(int code);
    // What the one-byte string of `code` decodes to in the current font's
    // charset: empty when the byte decodes to nothing.
    QString decodedByte(int code);

protected:
    QFontMetrics metrics(const QFont &f) const;
    // `clip` given and already filled with the brush: the text's own
    // background is not filled again.
    void drawText(int x, int y, const QString &text, const QRect *clip);
    void drawQtText(const FontSpec &font, int x, int y, const QString &text, int right);
    int sampleWidth(const QString &text);
    // Where the bound painter draws: paper for a printer or a PDF file.
    RenderTarget target() const;
    // The font's pixel size for that target.
    int pixelSize(const FontSpec &font) const;
    int sampleStart(int x, int right, const QString &shown);
    bool standsInAsBox(const QString &text) const;
    FontSpec standInFont() const;
    int standInWidth(const QString &text);
    void drawStandIn(int x, int y, const QString &text, int right);
    void fillHairline(const QRect &line, const QColor &color);

    FontSpec m_font;
    Pen m_pen;
    QColor m_brush = Qt::white;
    int m_dpiY;
    QPainter *m_painter = nullptr;
    QRect m_clip;
    QPoint m_penPos;

    bool m_characterCells = false;
    bool m_inPass = false;
    bool m_gathering = false;
    std::pair<QPainter *, QRect> m_bound;
    int m_deviceWidth = 0;
    qreal m_gatherRatio = 1;
    std::vector<SampleRequest> m_gathered;
};
