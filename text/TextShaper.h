#pragma once

#include "FaceCache.h"
#include "ShapedRun.h"

#include <QStringView>

typedef struct hb_buffer_t hb_buffer_t;

// HarfBuzz shaping of a text in an open face, with a buffer of its own: one
// shaper a thread.
class TextShaper {
public:
    TextShaper();
    ~TextShaper();
    TextShaper(const TextShaper &) = delete;
    TextShaper &operator=(const TextShaper &) = delete;

    // The glyphs and advances, at whole pixels; synthetic bold widens each
    // advance as the glyph is widened.
    ShapedRun shape(const FaceCache::OpenFace &f, const SampleFace &face, QStringView text);

private:
    hb_buffer_t *m_buffer = nullptr;
};
