#pragma once

#include "FaceCache.h"
#include "ShapedRun.h"

#include <QStringView>

#include <cstdint>
#include <vector>

typedef struct hb_buffer_t hb_buffer_t;
typedef const struct hb_language_impl_t *hb_language_t;
struct UBiDi;

// HarfBuzz shaping of a text in an open face, laid out as Unicode lays it
// out: the bidirectional algorithm (ICU), the paragraph's direction from
// its first strong character; then the runs of one direction split by
// script, common and inherited characters (spaces, digits, marks, emoji)
// joining the script around them; each part shaped with its own direction,
// script and language, and the parts placed in visual order. A text of
// Latin alone, left to right, is one part and costs one scan more than
// shaping it. With buffers of its own: one shaper a thread.
class TextShaper {
public:
    TextShaper();
    ~TextShaper();
    TextShaper(const TextShaper &) = delete;
    TextShaper &operator=(const TextShaper &) = delete;

    // The glyphs in visual order and their advances, at whole pixels;
    // synthetic bold widens each advance as the glyph is widened.
    ShapedRun shape(const FaceCache::OpenFace &f, const SampleFace &face, QStringView text);

    // Whether the text's paragraph runs right to left (its first strong
    // character is right-to-left), as shape() lays it out.
    static bool isRightToLeft(QStringView text);

private:
    struct Pen;
    // Units of the text that take the script before them, else the one
    // after them: resolved into m_scripts, one entry a UTF-16 unit.
    void resolveScripts(QStringView text);
    // One run of one direction, its script parts shaped in visual order.
    void shapeDirectionRun(Pen &pen, QStringView text, qsizetype start, qsizetype length, bool rightToLeft);
    void shapePart(Pen &pen, QStringView text, qsizetype start, qsizetype length, bool rightToLeft,
                   std::uint32_t script);
    static hb_language_t languageOf(std::uint32_t script);

    hb_buffer_t *m_buffer = nullptr;
    UBiDi *m_bidi = nullptr;   // opened for the first text that may run right to left
    std::vector<std::uint32_t> m_scripts;
};
