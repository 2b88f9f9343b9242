#pragma once

#include "FontSpec.h"
#include "RenderTarget.h"
#include "SampleFace.h"

#include <QString>

// A sample a paint or a printout is about to draw, handed down to be
// rendered ahead on helper threads: the canvas fills in the font, the text
// and where it shows (its line's left end at x, the part from left to right
// visible, in device pixels) and the target; the font system resolves the
// font to the face the engine draws with.
struct SampleRequest {
    SampleFace face;   // resolved from font by the font system
    QString text;
    int x = 0;
    int left = 0;
    int right = 0;
    RenderTarget target = RenderTarget::Screen;
    FontSpec font;
};
