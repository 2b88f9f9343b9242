#include "SamplePane.h"

#include "FontRow.h"

#include "platform/Canvas.h"
#include "platform/PaintBox.h"

void SamplePane::paint(Canvas &canvas, const std::optional<FontSpec> &sample, const QString &text)
{
    const QRect clip = canvas.clipRect();
    canvas.fillRect(clip);
    if (!sample)
        return;
    canvas.assignFont(*sample);
    canvas.textOut(clip.x(), clip.y(), FontRow::sampleText(sample->family, text));
}

void SamplePane::paint(PaintBox &box, const std::optional<FontSpec> &sample, const QString &text)
{
    const QString shown = sample ? FontRow::sampleText(sample->family, text) : QString();
    if (box.accessibleName() != shown)
        box.setAccessibleName(shown);
    paint(box.canvas(), sample, text);
}

void SamplePane::prepare(PaintBox &box, const FontSpec &sample, const QString &text)
{
    Canvas &canvas = box.canvas();
    canvas.beginGathering(box.rect(), box.width(), box.devicePixelRatioF());
    paint(canvas, sample, text);
    canvas.endGathering();
}
