/*
 * Picks the line to show, the typed sample or the face's own, and then draws it, names it for
 * accessibility or renders it ahead. Painting and preparing run the same drawing code, so prepared
 * samples match the later paint.
 */
#include "SamplePane.h"

#include "FontRow.h"
#include "OwnScriptSample.h"

#include "platform/Canvas.h"
#include "platform/PaintBox.h"

std::pair<QString, bool> SamplePane::shown(const FontSpec &sample, const QString &text,
                                           OwnScriptSample *ownScript)
{
    const QString typed = FontRow::sampleText(sample.family, text);
    const QString own = ownScript ? ownScript->replacement(sample.family, typed) : QString();
    return own.isEmpty() ? std::pair(typed, false) : std::pair(own, true);
}

void SamplePane::paint(Canvas &canvas, const std::optional<FontSpec> &sample, const QString &text,
                       OwnScriptSample *ownScript)
{
    const QRect clip = canvas.clipRect();
    canvas.fillRect(clip);
    if (!sample)
        return;
    const auto [line, own] = shown(*sample, text, ownScript);
    canvas.assignFont(*sample);
    // The canvas keeps its font colour between paints, so the own line's colour is undone below;
    // otherwise later typed text would take it.
    const QColor colour = canvas.font().color;
    if (own)
        canvas.font().color = OwnScriptSample::screenColour();
    canvas.textOut(clip.x(), clip.y(), line);
    canvas.font().color = colour;
}

void SamplePane::paint(PaintBox &box, const std::optional<FontSpec> &sample, const QString &text,
                       OwnScriptSample *ownScript)
{
    const QString line = sample ? shown(*sample, text, ownScript).first : QString();
    if (box.accessibleName() != line)
        box.setAccessibleName(line);
    paint(box.canvas(), sample, text, ownScript);
}

void SamplePane::prepare(PaintBox &box, const FontSpec &sample, const QString &text,
                         OwnScriptSample *ownScript)
{
    Canvas &canvas = box.canvas();
    // paint() takes the text position from the clip, so the clip is the whole box.
    canvas.beginGathering(box.rect(), box.width(), box.devicePixelRatioF());
    paint(canvas, sample, text, ownScript);
    canvas.endGathering();
}
