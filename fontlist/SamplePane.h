#pragma once

#include "text/FontSpec.h"

#include <QString>
#include <optional>

class Canvas;
class OwnScriptSample;
class PaintBox;

// The large sample pane: the sample text (or the family's name while the
// text is empty) at the pane's top-left corner in the current entry's sample
// font; only the background while there is no current entry. Given
// `ownScript`, a face that lacks most of that text shows its own line.
class SamplePane {
public:
    static void paint(Canvas &canvas, const std::optional<FontSpec> &sample, const QString &text,
                      OwnScriptSample *ownScript = nullptr);
    // The same in the pane's box, which a screen reader then reads as what
    // it shows.
    static void paint(PaintBox &box, const std::optional<FontSpec> &sample, const QString &text,
                      OwnScriptSample *ownScript = nullptr);
    // Has what paint() will draw in the box rendered ahead (see
    // Canvas::beginGathering).
    static void prepare(PaintBox &box, const FontSpec &sample, const QString &text,
                        OwnScriptSample *ownScript = nullptr);

private:
    // What the pane shows, and whether it is the face's own line.
    static std::pair<QString, bool> shown(const FontSpec &sample, const QString &text,
                                          OwnScriptSample *ownScript);
};
