#include "SamplePane.h"

#include "FontRow.h"

#include "platform/Canvas.h"

void SamplePane::paint(Canvas &canvas, const std::optional<FontSpec> &sample, const QString &text)
{
    const QRect clip = canvas.clipRect();
    canvas.fillRect(clip);
    if (!sample)
        return;
    canvas.assignFont(*sample);
    canvas.textOut(clip.x(), clip.y(), FontRow::sampleText(sample->family, text));
}
