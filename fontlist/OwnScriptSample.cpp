#include "OwnScriptSample.h"

#include "ScriptSamples.h"

#include "text/CoverageIndex.h"
#include "text/FontSystem.h"

#include <QGuiApplication>
#include <QPalette>

#include <fontconfig/fontconfig.h>

namespace {

// FcCharSetHasChar does not change the set; its parameter is not const.
bool maps(const FcCharSet *set, char32_t c)
{
    return FcCharSetHasChar(const_cast<FcCharSet *>(set), FcChar32(c));
}

// Each script's line as the characters asked about, other than white space,
// each once: made once, as every face without the text is asked about all.
const std::vector<std::vector<char32_t>> &tableCharacters()
{
    static const std::vector<std::vector<char32_t>> table = [] {
        std::vector<std::vector<char32_t>> t;
        for (const ScriptSample &s : ScriptSamples::all())
            t.push_back(CoverageIndex::charactersOf(s.sample()));
        return t;
    }();
    return table;
}

bool drawable(char32_t c)
{
    return !QChar::isSpace(c) && QChar::isPrint(c) && QChar::category(c) != QChar::Other_Format;
}

// The first code points the set maps that draw something, in order.
QString firstMapped(const FcCharSet *set)
{
    auto *s = const_cast<FcCharSet *>(set);
    FcChar32 map[FC_CHARSET_MAP_SIZE];
    FcChar32 next = 0;
    QString line;
    int count = 0;
    for (FcChar32 base = FcCharSetFirstPage(s, map, &next); base != FC_CHARSET_DONE;
         base = FcCharSetNextPage(s, map, &next)) {
        for (int i = 0; i < FC_CHARSET_MAP_SIZE; ++i) {
            for (FcChar32 bits = map[i], bit = 0; bits; bits >>= 1, ++bit) {
                const char32_t c = base + FcChar32(i) * 32 + bit;
                if (!(bits & 1) || !drawable(c))
                    continue;
                line += QString::fromUcs4(&c, 1);
                if (++count == OwnScriptSample::SymbolCount)
                    return line;
            }
        }
    }
    return line;
}

} // namespace

bool OwnScriptSample::lacks(const FcCharSet *set, const std::vector<char32_t> &chars)
{
    if (!set || chars.empty())
        return false;
    // Asked until the answer is known: a long text is mostly decided early.
    const std::size_t n = chars.size();
    std::size_t mapped = 0, missing = 0;
    for (const char32_t c : chars) {
        ++(maps(set, c) ? mapped : missing);
        if (2 * mapped >= n)
            return false;
        if (2 * missing > n)
            return true;
    }
    return 2 * mapped < n;
}

QString OwnScriptSample::ownSample(const FcCharSet *set)
{
    if (!set)
        return {};
    // The script whose line the face maps the largest share of; the table's
    // order breaks ties.
    const std::span<const ScriptSample> samples = ScriptSamples::all();
    const std::vector<std::vector<char32_t>> &chars = tableCharacters();
    std::size_t best = samples.size();
    std::size_t bestMapped = 0, bestCount = 1;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t count = chars[i].size();
        std::size_t mapped = 0;
        for (const char32_t c : chars[i])
            mapped += maps(set, c) ? 1 : 0;
        if (count && mapped * bestCount > bestMapped * count) {
            best = i;
            bestMapped = mapped;
            bestCount = count;
        }
    }
    // A face that has half a script's letters draws that script; one with
    // less of every script is a face of symbols.
    if (best < samples.size() && 2 * bestMapped >= bestCount)
        return samples[best].sample().toString();
    return firstMapped(set);
}

QColor OwnScriptSample::screenColour()
{
    return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
}

const FcCharSet *OwnScriptSample::charset(const QString &family)
{
    if (auto it = m_sets.constFind(family); it != m_sets.constEnd())
        return *it;
    // The regular face the family's samples are drawn in: a family can hold
    // several faces of one style (a Type 1 and an OpenType file of one
    // font), whose character sets differ.
    const FcCharSet *set = FontSystem::instance().drawnCharset(FontSpec::sample(family, 12, 1, {}));
    m_sets.insert(family, set);
    return set;
}

const std::vector<char32_t> &OwnScriptSample::charactersOf(const QString &text)
{
    // A long sample text is sorted once, not once for every row.
    if (text != m_lastText) {
        m_lastText = text;
        m_lastChars = CoverageIndex::charactersOf(text);
    }
    return m_lastChars;
}

QString OwnScriptSample::replacement(const QString &family, const QString &text)
{
    if (!m_enabled)
        return {};
    const int generation = FontSystem::instance().coverageGeneration();
    if (generation != m_generation) {
        // The sets came from an index that is gone.
        m_generation = generation;
        m_sets.clear();
        m_ownSamples.clear();
        m_decisions.clear();
    }
    if (auto it = m_decisions.constFind(family); it != m_decisions.constEnd() && it->text == text)
        return it->shown;
    const FcCharSet *set = charset(family);
    QString shown;
    if (lacks(set, charactersOf(text))) {
        auto own = m_ownSamples.constFind(family);
        if (own == m_ownSamples.constEnd())
            own = m_ownSamples.insert(family, ownSample(set));
        shown = *own;
    }
    m_decisions.insert(family, {text, shown});
    return shown;
}
