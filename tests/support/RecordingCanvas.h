#pragma once

#include "platform/Canvas.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

// A canvas that draws nothing, records every drawing call and answers text
// extents from a function the test gives, so geometry is checked exactly.
class RecordingCanvas : public Canvas {
public:
    struct Op {
        enum Kind { TextOut, TextRect, Fill, Line } kind;
        QRect rect;       // TextRect/Fill: the rectangle; Line: from/to as topLeft/bottomRight
        QPoint at;        // TextOut/TextRect: the text's corner
        QString text;
        FontSpec font;    // the font in force
        Pen pen;          // Line: the pen in force
    };

    explicit RecordingCanvas(int dpiY = 96) : Canvas(dpiY) {}

    // Extent of a text in a font; default: 10 x 16 for every text.
    std::function<QSize(const FontSpec &, const QString &)> extent =
        [](const FontSpec &, const QString &) { return QSize(10, 16); };

    QList<Op> ops;

    QSize textExtent(const QString &t) override { return extent(m_font, t); }
    int textWidth(const QString &t) override { return extent(m_font, t).width(); }
    int textHeight(const QString &t) override { return extent(m_font, t).height(); }
    QList<QSize> textExtents(const QStringList &texts) override;
    void textOut(int x, int y, const QString &t) override;
    void textOuts(const QList<QPoint> &at, const QStringList &texts) override
    {
        for (qsizetype i = 0; i < texts.size() && i < at.size(); ++i)
            textOut(at.at(i).x(), at.at(i).y(), texts.at(i));
    }
    void textRect(const QRect &r, int x, int y, const QString &t) override;
    void fillRect(const QRect &r) override;
    void lineTo(int x, int y) override;

    QList<Op> textOps() const;
    QList<Op> lineOps() const;
};
