#include "TextShaper.h"

#include "GlyphRasteriser.h"

#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>

#include <QChar>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Whatever advances a font claims, positions stay far inside an int.
int roundPixels(double fixed26_6) { return int(std::lround(std::clamp(fixed26_6 / 64.0, -1e9, 1e9))); }

// A unit that may belong to a right-to-left character or change the
// embedding levels: the blocks of the right-to-left scripts (the high
// surrogates of U+10800..U+10FFF and U+1E800..U+1EFFF among them), the
// marks and the explicit embeddings, overrides and isolates. Any other text
// lays out left to right with no reordering.
bool mayRunRightToLeft(char16_t u)
{
    return (u >= 0x0590 && u <= 0x08FF) || (u >= 0x200E && u <= 0x200F) || (u >= 0x202A && u <= 0x202E)
        || (u >= 0x2066 && u <= 0x2069) || (u >= 0xFB1D && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF)
        || u == 0xD802 || u == 0xD803 || u == 0xD83A || u == 0xD83B;
}

bool isLatinLetter(char16_t u)
{
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= 0xC0 && u < 0x250 && u != 0xD7 && u != 0xF7);
}

// Characters of no script of their own: they take their neighbours'.
bool takesNeighbours(hb_script_t s)
{
    return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

// 0: not a paired bracket; else the closing bracket of an opening one, or
// the negated character of a closing one.
std::int64_t bracketOf(char32_t c)
{
    if (c < 0x80) {
        switch (c) {
        case u'(': return u')';
        case u'[': return u']';
        case u'{': return u'}';
        case u')': case u']': case u'}': return -std::int64_t(c);
        default: return 0;
        }
    }
    switch (u_getIntPropertyValue(UChar32(c), UCHAR_BIDI_PAIRED_BRACKET_TYPE)) {
    case U_BPT_OPEN: return u_getBidiPairedBracket(UChar32(c));
    case U_BPT_CLOSE: return -std::int64_t(c);
    default: return 0;
    }
}

// The language a script is most likely written in (ICU's likely subtags):
// the user's own where the user's language is written in it. It picks the
// font's localized forms as a reader of that script expects them.
hb_language_t likelyLanguage(hb_script_t script)
{
    const hb_language_t fallback = hb_language_get_default();
    char tag[5] = {};
    hb_tag_to_string(hb_script_to_iso15924_tag(script), tag);
    auto maximised = [](const char *locale, char *language, char *scriptCode) {
        char full[ULOC_FULLNAME_CAPACITY] = {};
        UErrorCode err = U_ZERO_ERROR;
        uloc_addLikelySubtags(locale, full, sizeof full, &err);
        if (U_FAILURE(err))
            return false;
        uloc_getLanguage(full, language, ULOC_LANG_CAPACITY, &err);
        uloc_getScript(full, scriptCode, ULOC_SCRIPT_CAPACITY, &err);
        return U_SUCCESS(err) && *language;
    };
    char language[ULOC_LANG_CAPACITY] = {}, written[ULOC_SCRIPT_CAPACITY] = {};
    if (fallback && maximised(hb_language_to_string(fallback), language, written)
        && qstricmp(written, tag) == 0)
        return fallback;
    const QByteArray und = QByteArray("und_") + tag;
    if (maximised(und.constData(), language, written))
        return hb_language_from_string(language, -1);
    return fallback;
}

} // namespace

struct TextShaper::Pen {
    const FaceCache::OpenFace &f;
    int bold = 0;
    ShapedRun &run;
    double x = 0;   // 26.6, unscaled for bitmap faces
};

TextShaper::TextShaper() : m_buffer(hb_buffer_create())
{
    // HarfBuzz reads the locale the first time, which is not safe while
    // other threads do the same: the engine's own shaper is made first.
    hb_language_get_default();
}

TextShaper::~TextShaper()
{
    if (m_bidi)
        ubidi_close(m_bidi);
    hb_buffer_destroy(m_buffer);
}

bool TextShaper::isRightToLeft(QStringView text)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return mayRunRightToLeft(c.unicode()); }))
        return false;
    const qsizetype n = std::min<qsizetype>(text.size(), INT_MAX);
    return ubidi_getBaseDirection(text.utf16(), int32_t(n)) == UBIDI_RTL;
}

ShapedRun TextShaper::shape(const FaceCache::OpenFace &f, const SampleFace &face, QStringView text)
{
    ShapedRun run;
    // HarfBuzz counts in int.
    text = text.first(std::min<qsizetype>(text.size(), INT_MAX / 2));
    if (text.isEmpty())
        return run;
    Pen pen{f, face.bold && !f.bitmapOnly ? GlyphRasteriser::boldStrength(f) : 0, run};

    // One scan finds the common case: Latin (or no script at all), left to
    // right, one part, nothing allocated.
    bool simple = true, latin = false, mayReorder = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x0370) {
            simple = false;
            if (mayRunRightToLeft(u)) {
                mayReorder = true;
                break;
            }
        } else if (!latin) {
            latin = isLatinLetter(u);
        }
    }
    if (simple) {
        shapePart(pen, text, 0, text.size(), false, latin ? HB_SCRIPT_LATIN : HB_SCRIPT_COMMON);
    } else {
        resolveScripts(text);
        bool laidOut = false;
        if (mayReorder) {
            UErrorCode err = U_ZERO_ERROR;
            if (!m_bidi)
                m_bidi = ubidi_open();
            if (m_bidi)
                ubidi_setPara(m_bidi, text.utf16(), int32_t(text.size()), UBIDI_DEFAULT_LTR, nullptr, &err);
            const int32_t runs = m_bidi && U_SUCCESS(err) ? ubidi_countRuns(m_bidi, &err) : 0;
            if (m_bidi && U_SUCCESS(err)) {
                run.rightToLeft = ubidi_getParaLevel(m_bidi) & 1;
                for (int32_t i = 0; i < runs; ++i) {
                    int32_t start = 0, length = 0;
                    const UBiDiDirection dir = ubidi_getVisualRun(m_bidi, i, &start, &length);
                    shapeDirectionRun(pen, text, start, length, dir == UBIDI_RTL);
                }
                laidOut = true;
            }
        }
        // Nothing to reorder, or ICU failed (out of memory): left to right.
        if (!laidOut)
            shapeDirectionRun(pen, text, 0, text.size(), false);
    }
    const double width = std::clamp(pen.x * f.scale / 64.0, -1e9, 1e9);
    run.width = int(std::lround(width));
    return run;
}

void TextShaper::resolveScripts(QStringView text)
{
    const qsizetype n = text.size();
    m_scripts.resize(std::size_t(n));
    hb_unicode_funcs_t *unicode = hb_unicode_funcs_get_default();
    // The brackets open before this point, each with the script that its
    // closing bracket takes; a deeper nesting than this is rare enough to
    // be left to the neighbours rule.
    struct Open {
        char32_t closing;
        hb_script_t script;
    };
    std::array<Open, 32> open;
    std::size_t depth = 0;
    hb_script_t current = HB_SCRIPT_INVALID;
    for (qsizetype i = 0; i < n;) {
        char32_t c = text[i].unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        hb_script_t s = hb_unicode_script(unicode, c);
        if (takesNeighbours(s)) {
            s = current;
            if (const std::int64_t bracket = bracketOf(c); bracket > 0) {
                if (depth < open.size())
                    open[depth++] = {char32_t(bracket), current};
            } else if (bracket < 0) {
                // The closing bracket takes its opening one's script.
                for (std::size_t d = depth; d-- > 0;)
                    if (open[d].closing == char32_t(-bracket)) {
                        if (open[d].script != HB_SCRIPT_INVALID)
                            s = open[d].script;
                        depth = d;
                        break;
                    }
            }
        } else {
            if (current == HB_SCRIPT_INVALID) {
                // What came before the first script takes it.
                std::fill(m_scripts.begin(), m_scripts.begin() + i, std::uint32_t(s));
                for (std::size_t d = 0; d < depth; ++d)
                    open[d].script = s;
            }
            current = s;
        }
        m_scripts[std::size_t(i)] = s;
        if (units == 2)
            m_scripts[std::size_t(i + 1)] = s;
        i += units;
    }
    if (current == HB_SCRIPT_INVALID)
        std::fill(m_scripts.begin(), m_scripts.end(), std::uint32_t(HB_SCRIPT_COMMON));
}

void TextShaper::shapeDirectionRun(Pen &pen, QStringView text, qsizetype start, qsizetype length, bool rightToLeft)
{
    const qsizetype end = start + length;
    if (!rightToLeft) {
        for (qsizetype i = start; i < end;) {
            const std::uint32_t script = m_scripts[std::size_t(i)];
            qsizetype j = i + 1;
            while (j < end && m_scripts[std::size_t(j)] == script)
                ++j;
            shapePart(pen, text, i, j - i, false, script);
            i = j;
        }
        return;
    }
    // Right to left, the logically last part is the leftmost.
    for (qsizetype j = end; j > start;) {
        const std::uint32_t script = m_scripts[std::size_t(j - 1)];
        qsizetype i = j - 1;
        while (i > start && m_scripts[std::size_t(i - 1)] == script)
            --i;
        shapePart(pen, text, i, j - i, true, script);
        j = i;
    }
}

void TextShaper::shapePart(Pen &pen, QStringView text, qsizetype start, qsizetype length, bool rightToLeft,
                           std::uint32_t script)
{
    hb_buffer_t *buffer = m_buffer;
    hb_buffer_clear_contents(buffer);
    // The whole text is the context: a part's first and last letters join
    // or shape as their neighbours in the text ask.
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()), int(text.size()), unsigned(start),
                        int(length));
    const hb_script_t s = hb_script_t(script);
    hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, s);
    hb_buffer_set_language(buffer, languageOf(script));
    unsigned flags = HB_BUFFER_FLAG_DEFAULT;
    if (start == 0)
        flags |= HB_BUFFER_FLAG_BOT;
    if (start + length == text.size())
        flags |= HB_BUFFER_FLAG_EOT;
    hb_buffer_set_flags(buffer, hb_buffer_flags_t(flags));
    hb_shape(pen.f.hb, buffer, nullptr, 0);

    unsigned int n = 0;
    const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &n);
    const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &n);
    std::vector<PlacedGlyph> &glyphs = pen.run.glyphs;
    glyphs.reserve(glyphs.size() + n);
    const double scale = pen.f.scale;
    for (unsigned int i = 0; i < n; ++i) {
        const double advance = pos[i].x_advance ? double(pos[i].x_advance) + pen.bold : 0.0;
        PlacedGlyph p;
        p.glyph = info[i].codepoint;
        p.x = roundPixels((pen.x + pos[i].x_offset) * scale);
        p.y = -roundPixels(pos[i].y_offset * scale);
        p.advance = roundPixels(advance * scale);
        glyphs.push_back(p);
        pen.x += advance;
    }
}

hb_language_t TextShaper::languageOf(std::uint32_t script)
{
    if (takesNeighbours(hb_script_t(script)))
        return hb_language_get_default();
    // Each thread keeps its own: the helpers make a shaper for every face.
    thread_local std::vector<std::pair<std::uint32_t, hb_language_t>> languages;
    for (const auto &[s, language] : languages)
        if (s == script)
            return language;
    const hb_language_t language = likelyLanguage(hb_script_t(script));
    languages.emplace_back(script, language);
    return language;
}
