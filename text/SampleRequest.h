#pragma once

#include "SampleFace.h"

#include <QString>

// A text a paint is about to draw, rendered ahead: its line's left end at x,
// and the part from left to right (device pixels) visible; on paper, as
// outlines.
struct SampleRequest {
    SampleFace face;
    QString text;
    int x = 0;
    int left = 0;
    int right = 0;
    bool paper = false;
};
