/*
 * Turns each drawing call into an Op appended to one list, in call order, together with the font
 * and pen of that moment. The two filters copy matching entries out of it and keep that order.
 */
#include "RecordingCanvas.h"

QList<QSize> RecordingCanvas::textExtents(const QStringList &texts)
{
    QList<QSize> r;
    for (const QString &t : texts)
        r.append(extent(m_font, t));
    return r;
}

void RecordingCanvas::textOut(int x, int y, const QString &t)
{
    ops.append({Op::TextOut, QRect(), QPoint(x, y), t, m_font, m_pen});
}

void RecordingCanvas::textRect(const QRect &r, int x, int y, const QString &t)
{
    ops.append({Op::TextRect, r, QPoint(x, y), t, m_font, m_pen});
}

void RecordingCanvas::fillRect(const QRect &r)
{
    ops.append({Op::Fill, r, QPoint(), QString(), m_font, m_pen});
}

void RecordingCanvas::lineTo(int x, int y)
{
    // From (10, 5) to (2, 5) this rectangle has width -7; its corners hold the end points only
    // while nobody normalises it.
    ops.append({Op::Line, QRect(penPos(), QPoint(x, y)), QPoint(), QString(), m_font, m_pen});
    moveTo(x, y);
}

QList<RecordingCanvas::Op> RecordingCanvas::textOps() const
{
    QList<Op> r;
    for (const Op &o : ops)
        if (o.kind == Op::TextOut || o.kind == Op::TextRect)
            r.append(o);
    return r;
}

QList<RecordingCanvas::Op> RecordingCanvas::lineOps() const
{
    QList<Op> r;
    for (const Op &o : ops)
        if (o.kind == Op::Line)
            r.append(o);
    return r;
}
