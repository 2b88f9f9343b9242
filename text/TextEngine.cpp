#include "TextEngine.h"

#include <QPainter>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

TextEngine::TextEngine() = default;

TextEngine::~TextEngine() = default;

std::optional<TextEngine::Run> TextEngine::layout(const SampleFace &face, QStringView text)
{
    const FaceCache::OpenFace f = acquire(face);
    if (!f)
        return std::nullopt;
    return shape(f, face, text);
}

std::optional<int> TextEngine::width(const SampleFace &face, QStringView text)
{
    const FaceCache::OpenFace f = acquire(face);
    if (!f)
        return std::nullopt;
    if (text.isEmpty())
        return 0;
    return shape(f, face, text).width;
}

std::optional<QList<int>> TextEngine::widths(const SampleFace &face, const QStringList &texts)
{
    const FaceCache::OpenFace f = acquire(face);
    if (!f)
        return std::nullopt;
    QList<int> result;
    result.reserve(texts.size());
    for (const QString &t : texts)
        result.append(t.isEmpty() ? 0 : shape(f, face, t).width);
    return result;
}

bool TextEngine::isSymbolFace(const SampleFace &face)
{
    const FaceCache::OpenFace f = acquire(face);
    if (!f)
        return false;
    for (int i = 0; i < f.ft->num_charmaps; ++i)
        if (f.ft->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL)
            return true;
    return false;
}

const TextEngine::Glyph &TextEngine::glyph(const SampleFace &face, std::uint32_t id, RenderTarget target)
{
    m_ahead.settleFor(face, target);
    const FaceCache::OpenFace f = acquire(face);
    if (!f)
        return m_glyphs.failed();
    return m_glyphs.glyph(f, face, id, target);
}

std::optional<int> TextEngine::draw(QPainter &painter, const SampleFace &face, int x, int top, QStringView text,
                                    const Paint &paint)
{
    m_ahead.settleFor(face, paint.target);
    const FaceCache::OpenFace f = acquire(face);
    if (!f)
        return std::nullopt;
    const Run run = shape(f, face, text);
    if (paint.background.isValid())
        painter.fillRect(QRect(x, top, std::max(run.width, 0), face.ascent + face.descent), paint.background);
    const int baseline = top + face.ascent;
    if (paint.target == RenderTarget::Paper)
        m_compositor.drawOnPaper(painter, f, face, x, baseline, run, paint.color);
    else
        m_compositor.drawOnScreen(painter, f, face, x, baseline, run, paint.color);
    if (paint.underline || paint.strikeOut)
        Compositor::drawLines(painter, f, face, x, baseline, std::max(run.width, 0), paint.color, paint.underline,
                              paint.strikeOut);
    return run.width;
}

bool TextEngine::drawMany(QPainter &painter, const SampleFace &face, const QList<QPoint> &at,
                          const QStringList &texts, const Paint &paint)
{
    m_ahead.settleFor(face, RenderTarget::Screen);
    const FaceCache::OpenFace f = acquire(face);
    if (!f)
        return false;
    const QRect visible = Compositor::visibleArea(painter);
    const GlyphCache::Holding holding(m_glyphs);
    Compositor::Layer layer;
    for (qsizetype i = 0; i < texts.size() && i < at.size(); ++i) {
        const Run run = shape(f, face, texts.at(i));
        const int x = at.at(i).x(), top = at.at(i).y();
        if (paint.background.isValid())
            painter.fillRect(QRect(x, top, std::max(run.width, 0), face.ascent + face.descent), paint.background);
        if (!visible.isEmpty())
            m_compositor.place(layer, f, face, x, top + face.ascent, run, visible);
        if (paint.underline || paint.strikeOut)
            Compositor::drawLines(painter, f, face, x, top + face.ascent, std::max(run.width, 0), paint.color,
                                  paint.underline, paint.strikeOut);
    }
    if (!visible.isEmpty())
        Compositor::composite(painter, layer, visible, paint.color);
    return true;
}
