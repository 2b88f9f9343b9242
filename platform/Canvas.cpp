#include "Canvas.h"

#include "text/CodePage.h"
#include "text/FontSystem.h"
#include "SystemMetrics.h"
#include "text/TextEngine.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTransform>

#include <algorithm>

namespace {

// A character no font maps: drawn and measured, it is the missing glyph.
constexpr char16_t MissingGlyphChar = 0xFDD0;

// Widths past a few thousand screens are of no use to any caller.
constexpr int MeasureLimit = 1 << 20;

// Only the part of a text that can reach `width` pixels is laid out and
// drawn, so a pasted megabyte costs no more than a screenful. Every
// grapheme cluster is assumed to advance at least an eighth of the pixel
// size, and the part ends where a cluster ends: an emoji sequence, a
// conjunct or a letter with its marks shows whole or not at all.
QString visibleClusters(const QString &text, int width, int pixelSize)
{
    const qsizetype limit = qsizetype(std::max(width, 0)) / std::max(1, pixelSize / 8) + 2;
    if (text.size() <= limit)
        return text;
    // Up to U+02FF every character is one unit and a cluster of its own
    // (but CR LF), the one after the cut included.
    if (std::all_of(text.cbegin(), text.cbegin() + limit + 1,
                    [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x300; }))
        return text.left(limit);
    // Clusters counted over the start of the text, longer until it holds
    // enough of them: a boundary before the window's end is one in the text.
    for (qsizetype window = std::min(text.size(), limit * 4 + 16);; window = std::min(text.size(), window * 2)) {
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, QStringView(text).first(window));
        qsizetype count = 0;
        for (qsizetype at = clusters.toNextBoundary(); at > 0; at = clusters.toNextBoundary())
            if (++count == limit) {
                if (at < window || window == text.size())
                    return text.left(at);
                break;
            }
        if (window == text.size())
            return text;
    }
}

// One character (one code point), as the character map and the magnifier
// draw it.
bool isOneCharacter(const QString &text)
{
    return text.size() == 1 || (text.size() == 2 && text.at(0).isHighSurrogate());
}

bool isPaper(const QPainter *painter)
{
    const QPaintDevice *device = painter->device();
    const QPaintEngine *engine = painter->paintEngine();
    return (device && device->devType() == QInternal::Printer)
        || (engine && engine->type() == QPaintEngine::Pdf);
}

} // namespace

Canvas::Canvas(int dpiY) : m_dpiY(dpiY > 0 ? dpiY : SystemMetrics::screenDpiY()) {}

Canvas::~Canvas()
{
    end();
}

void Canvas::begin(QPainter *painter, const QRect &clip)
{
    // One paint on screen checks each font file once; a printout spans
    // many event loops, so it does not hold the check off.
    if (!m_inPass && painter && !isPaper(painter)) {
        FontSystem::instance().engine().faces().beginPass();
        m_inPass = true;
    }
    m_painter = painter;
    m_clip = clip;
}

void Canvas::end()
{
    if (m_inPass) {
        FontSystem::instance().engine().faces().endPass();
        m_inPass = false;
    }
    m_painter = nullptr;
    m_clip = QRect();
}

void Canvas::beginGathering(const QRect &clip, int deviceWidth, qreal ratio)
{
    if (deviceWidth <= 0 && m_painter && m_painter->device())
        deviceWidth = m_painter->device()->width();
    if (ratio <= 0)
        ratio = m_painter ? TextEngine::pixelRatio(*m_painter) : 1;
    m_gatherRatio = ratio;
    m_bound = {m_painter, m_clip};
    m_painter = nullptr;
    m_clip = clip;
    m_deviceWidth = deviceWidth;
    m_gathering = true;
    m_gathered.clear();
}

void Canvas::endGathering()
{
    if (!m_gathering)
        return;
    m_gathering = false;
    m_painter = m_bound.first;
    const RenderTarget to = target();
    std::vector<SampleRequest> requests = std::move(m_gathered);
    for (SampleRequest &r : requests)
        r.target = to;
    m_gathered.clear();
    m_clip = m_bound.second;
    m_bound = {};
    FontSystem::instance().prepareSamples(m_dpiY, std::move(requests), m_gatherRatio);
}

void Canvas::renderAhead(const std::vector<SampleRequest> &samples)
{
    if (!m_painter || m_gathering)
        return;
    // Gathered as drawn, each in its own cell: drawText() cuts every text
    // to the part that can show, as it will when it draws them.
    const auto cellOf = [](const SampleRequest &s) { return QRect(s.left, 0, s.right - s.left, 1); };
    QRect cells;
    for (const SampleRequest &s : samples)
        cells |= cellOf(s);
    const FontSpec font = m_font;
    beginGathering(cells);
    for (const SampleRequest &s : samples) {
        m_font = s.font;
        const QRect cell = cellOf(s);
        drawText(s.x, cell.y(), s.text, &cell);
    }
    m_font = font;
    endGathering();
}

QFontMetrics Canvas::metrics(const QFont &f) const
{
    // Measured for the device being painted, so a printout resolves each
    // font once, for the printer, not a second time for the screen.
    if (m_painter && m_painter->device())
        return QFontMetrics(f, m_painter->device());
    return QFontMetrics(f);
}

QSize Canvas::textExtent(const QString &text)
{
    return {textWidth(text), textHeight(text)};
}

RenderTarget Canvas::target() const
{
    const QPainter *painter = m_gathering ? m_bound.first : m_painter;
    return painter && isPaper(painter) ? RenderTarget::Paper : RenderTarget::Screen;
}

int Canvas::pixelSize(const FontSpec &font) const
{
    return FontSystem::pixelSize(font, m_dpiY, font.isSample ? target() : RenderTarget::Screen);
}

// What stands in for the sample of a face that cannot be opened: its name
// in the interface font, or in a character cell a box.
FontSpec Canvas::standInFont() const
{
    FontSpec f = FontSpec::interfaceFont();
    f.color = m_font.color;
    return f;
}

bool Canvas::standsInAsBox(const QString &text) const
{
    return m_characterCells && isOneCharacter(text);
}

int Canvas::standInWidth(const QString &text)
{
    if (standsInAsBox(text))
        return std::max(2, pixelSize(m_font) / 2);
    return metrics(FontSystem::instance().qfont(standInFont(), m_dpiY)).horizontalAdvance(m_font.family);
}

int Canvas::sampleWidth(const QString &text)
{
    const QString shown = visibleClusters(text, MeasureLimit, pixelSize(m_font));
    if (const std::optional<int> w = FontSystem::instance().sampleWidth(m_font, m_dpiY, shown, target()))
        return *w;
    return standInWidth(text);
}

int Canvas::textWidth(const QString &text)
{
    if (m_font.isSample)
        return sampleWidth(text);
    FontSystem &fs = FontSystem::instance();
    const QFont f = fs.qfont(m_font, m_dpiY);
    return metrics(f).horizontalAdvance(visibleClusters(text, MeasureLimit, pixelSize(m_font)));
}

int Canvas::textHeight(const QString &)
{
    return FontSystem::instance().lineHeight(m_font, m_dpiY, target());
}

QList<QSize> Canvas::textExtents(const QStringList &texts)
{
    FontSystem &fs = FontSystem::instance();
    const int height = fs.lineHeight(m_font, m_dpiY, target());
    const int px = pixelSize(m_font);
    QList<QSize> extents;
    extents.reserve(texts.size());
    if (m_font.isSample) {
        // One face for all the texts (the map measures 256 at a time).
        QStringList shown;
        shown.reserve(texts.size());
        for (const QString &t : texts)
            shown.append(visibleClusters(t, MeasureLimit, px));
        const std::optional<QList<int>> widths = fs.sampleWidths(m_font, m_dpiY, shown, target());
        for (qsizetype i = 0; i < texts.size(); ++i)
            extents.append(QSize(widths ? widths->at(i) : standInWidth(texts.at(i)), height));
        return extents;
    }
    const QFontMetrics fm = metrics(fs.qfont(m_font, m_dpiY));
    for (const QString &t : texts) {
        const int width = t.size() == 1 ? fm.horizontalAdvance(t.at(0))
                                        : fm.horizontalAdvance(visibleClusters(t, MeasureLimit, px));
        extents.append(QSize(width, height));
    }
    return extents;
}

void Canvas::drawQtText(const FontSpec &font, int x, int y, const QString &text, int right)
{
    FontSystem &fs = FontSystem::instance();
    const QFont f = fs.qfont(font, m_dpiY);
    const QString shown = visibleClusters(text, right - x, pixelSize(font));
    const QFontMetrics fm = metrics(f);
    m_painter->setFont(f);
    m_painter->setPen(font.color);
    m_painter->drawText(QPoint(x, y + fm.ascent()), shown);
}

// A paragraph that runs right to left starts at its right end: one wider
// than the room from x to right is drawn flush with right, so that its
// start shows, and is cut at the left. Any other text starts at x.
int Canvas::sampleStart(int x, int right, const QString &shown)
{
    if (!TextShaper::isRightToLeft(shown))
        return x;
    const std::optional<int> width = FontSystem::instance().sampleWidth(m_font, m_dpiY, shown, target());
    return width && *width > right - x ? right - *width : x;
}

void Canvas::drawText(int x, int y, const QString &text, const QRect *clip)
{
    if (m_gathering && m_font.isSample && !text.isEmpty()) {
        QRect visible = m_clip & QRect(0, m_clip.y(), m_deviceWidth, m_clip.height());
        if (clip)
            visible &= *clip;
        // Cut and placed as drawing will: the same text, the same start. A
        // line that cannot reach the visible rows (a map cell scrolled away)
        // renders nothing ahead: a size beyond the line, for marks.
        const int right = clip ? std::min(m_deviceWidth, clip->x() + clip->width()) : m_deviceWidth;
        const int px = pixelSize(m_font);
        const bool rowShows = !visible.isEmpty() && y - px < visible.y() + visible.height()
            && y + FontSystem::instance().lineHeight(m_font, m_dpiY) + px >= visible.y();
        if (rowShows && x < visible.x() + visible.width()) {
            const QString shown = visibleClusters(text, right - x, px);
            const int start = sampleStart(x, right, shown);
            const int left = start != x && !clip ? std::max(visible.x(), x) : visible.x();
            m_gathered.push_back(
                {.text = shown, .x = start, .left = left, .right = visible.x() + visible.width(), .font = m_font});
        }
        return;
    }
    if (!m_painter || text.isEmpty())
        return;
    FontSystem &fs = FontSystem::instance();
    const RenderTarget to = target();
    int right = m_painter->device() ? m_painter->device()->width() : 1 << 20;
    if (clip)
        right = std::min(right, clip->x() + clip->width());
    const QString shown = visibleClusters(text, right - x, pixelSize(m_font));
    const int height = fs.lineHeight(m_font, m_dpiY, to);
    const int start = m_font.isSample ? sampleStart(x, right, shown) : x;
    // A sample with no clip leaves the painter as it was; a map paint draws
    // 224 of them, and saving the painter's state is costly.
    const bool keepState = clip || !m_font.isSample || start != x;
    if (keepState)
        m_painter->save();
    if (clip)
        m_painter->setClipRect(*clip, Qt::IntersectClip);
    else if (start != x)
        m_painter->setClipRect(QRect(x, y, right - x, height), Qt::IntersectClip);
    // Within its clip, the text's background is the clip's, filled already.
    const QColor background = clip ? QColor() : m_brush;
    if (!m_font.isSample) {
        if (!clip)
            m_painter->fillRect(QRect(x, y, metrics(fs.qfont(m_font, m_dpiY)).horizontalAdvance(shown), height),
                                m_brush);
        drawQtText(m_font, x, y, shown, right);
    } else if (!fs.drawSample(*m_painter, m_font, m_dpiY, start, y, shown, background, to)) {
        // The stand-in sets the painter up as it needs.
        m_painter->save();
        if (!clip)
            m_painter->fillRect(QRect(x, y, standInWidth(shown), height), m_brush);
        drawStandIn(x, y, shown, right);
        m_painter->restore();
    }
    if (keepState)
        m_painter->restore();
}

void Canvas::drawStandIn(int x, int y, const QString &text, int right)
{
    if (standsInAsBox(text)) {
        const FontSystem::LineMetrics lm = FontSystem::instance().lineMetrics(m_font, m_dpiY, target());
        const int px = pixelSize(m_font);
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->fillPath(TextEngine::missingBox(standInWidth(text), lm.ascent, px).translated(x, y + lm.ascent),
                            m_font.color);
        return;
    }
    drawQtText(standInFont(), x, y, m_font.family, right);
}

void Canvas::textOut(int x, int y, const QString &text)
{
    drawText(x, y, text, nullptr);
}

void Canvas::textOuts(const QList<QPoint> &at, const QStringList &texts)
{
    if (!m_gathering && m_painter && m_font.isSample && !isPaper(m_painter)) {
        const int px = pixelSize(m_font);
        const int width = m_painter->device() ? m_painter->device()->width() : 1 << 20;
        QStringList shown;
        shown.reserve(texts.size());
        for (qsizetype i = 0; i < texts.size() && i < at.size(); ++i)
            shown.append(visibleClusters(texts.at(i), width - at.at(i).x(), px));
        if (FontSystem::instance().drawSamples(*m_painter, m_font, m_dpiY, at, shown, m_brush))
            return;
    }
    for (qsizetype i = 0; i < texts.size() && i < at.size(); ++i)
        textOut(at.at(i).x(), at.at(i).y(), texts.at(i));
}

void Canvas::textRect(const QRect &r, int x, int y, const QString &text)
{
    if (r.isEmpty())
        return;
    fillRect(r);
    drawText(x, y, text, &r);
}

void Canvas::fillRect(const QRect &r)
{
    if (m_painter && !r.isEmpty())
        m_painter->fillRect(r, m_brush);
}

void Canvas::moveTo(int x, int y)
{
    m_penPos = {x, y};
}

void Canvas::lineTo(int x, int y)
{
    const QPoint from = m_penPos;
    m_penPos = {x, y};
    if (!m_painter || from == m_penPos)
        return;
    QPen pen(m_pen.color, m_pen.width, m_pen.style, Qt::FlatCap);
    if (m_pen.width <= 1)
        pen.setCosmetic(true);
    m_painter->save();
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setPen(pen);
    const int dx = x - from.x(), dy = y - from.y();
    if (dx == 0 || dy == 0) {
        // Axis-aligned: the last pixel is one step short of the end point.
        const QPoint last(x - (dx > 0) + (dx < 0), y - (dy > 0) + (dy < 0));
        if (m_pen.width <= 1 && m_pen.style == Qt::SolidLine) {
            fillHairline(QRect(from, last).normalized(), m_pen.color);
        } else {
            m_painter->drawLine(from, last);
        }
    } else {
        m_painter->drawLine(from, m_penPos);
    }
    m_painter->restore();
}

// A one-pixel line as a rectangle one pixel across. At a device pixel ratio
// other than 1 the logical pixel covers one or two device pixels by where it
// falls; the line is drawn one device pixel across instead, at the device
// pixel where the logical one starts, so that a grid's lines all look alike.
void Canvas::fillHairline(const QRect &line, const QColor &color)
{
    const QTransform toDevice = m_painter->deviceTransform();
    if (toDevice.type() > QTransform::TxScale || (toDevice.m11() == 1 && toDevice.m22() == 1)) {
        m_painter->fillRect(line, color);
        return;
    }
    const QRectF mapped = toDevice.mapRect(QRectF(line));
    const int left = qRound(mapped.left()), top = qRound(mapped.top());
    int right = qRound(mapped.right()), bottom = qRound(mapped.bottom());
    if (line.width() == 1)
        right = left + 1;
    if (line.height() == 1)
        bottom = top + 1;
    m_painter->save();
    // Drawn in device pixels: the world transform undoes the device's scale.
    m_painter->setWorldTransform(toDevice.inverted() * m_painter->worldTransform());
    m_painter->fillRect(QRect(left, top, right - left, bottom - top), color);
    m_painter->restore();
}

void Canvas::focusRect(const QRect &r)
{
    if (!m_painter || r.width() < 1 || r.height() < 1)
        return;
    // Every other pixel along the edge, as the classic focus rectangle.
    m_painter->save();
    for (int x = r.left(); x <= r.right(); x += 2) {
        m_painter->fillRect(x, r.top(), 1, 1, m_pen.color);
        m_painter->fillRect(x, r.bottom(), 1, 1, m_pen.color);
    }
    for (int y = r.top(); y <= r.bottom(); y += 2) {
        m_painter->fillRect(r.left(), y, 1, 1, m_pen.color);
        m_painter->fillRect(r.right(), y, 1, 1, m_pen.color);
    }
    m_painter->restore();
}

QString Canvas::decodedByte(int code)
{
    const bool symbol = m_font.charset == 2 && FontSystem::instance().isSymbolFont(m_font);
    return CodePage::decodeByte(m_font.charset, std::uint8_t(code), symbol);
}

QString Canvas::oneCharString(int code)
{
    const QString s = decodedByte(code);
    return s.isEmpty() ? QString(QChar(MissingGlyphChar)) : s;
}
