#include "CoverageIndex.h"

#include "FamilyKey.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

int fcInt(FcPattern *p, const char *object, int fallback)
{
    int v = 0;
    return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : fallback;
}

double fcNumber(FcPattern *p, const char *object, double fallback)
{
    double v = 0;
    return FcPatternGetDouble(p, object, 0, &v) == FcResultMatch ? v : fallback;
}

// How far a face is from its family's regular one: upright first, then the
// weight, then the width.
auto distance(int slant, int weight, double width)
{
    return std::make_tuple(slant != FC_SLANT_ROMAN, std::abs(weight - FC_WEIGHT_REGULAR),
                           std::abs(width - FC_WIDTH_NORMAL));
}

} // namespace

bool CoverageIndex::keyBefore(const Named &a, const Named &b)
{
    return a.hash != b.hash ? a.hash < b.hash : compareNames(a.name, b.name) < 0;
}

CoverageIndex::CoverageIndex(FcConfig *config) : m_config(config ? FcConfigReference(config) : nullptr) {}

CoverageIndex::~CoverageIndex()
{
    for (void *p : m_matches)
        FcPatternDestroy(static_cast<FcPattern *>(p));
    if (m_config)
        FcConfigDestroy(m_config);
}

void CoverageIndex::build()
{
    std::call_once(m_built, [this] {
        if (!m_config)
            return;
        // The config's own faces, read in place: a list made by FcFontList
        // would copy every pattern and hash every face's character set,
        // bringing all of the cache's sets into memory before the first row
        // asks about one. Read here, a set is paged in when it is asked.
        const FcSetName names[] = {FcSetSystem, FcSetApplication};
        std::vector<FcPattern *> faces;
        for (const FcSetName name : names)
            if (const FcFontSet *set = FcConfigGetFonts(m_config, name))
                faces.insert(faces.end(), set->fonts, set->fonts + set->nfont);
        m_faceCount = int(faces.size());
        m_byKey.reserve(std::size_t(m_faceCount));
        for (FcPattern *p : faces) {
            FcCharSet *charset = nullptr;
            if (FcPatternGetCharSet(p, FC_CHARSET, 0, &charset) != FcResultMatch)
                charset = nullptr;
            const Regular face{charset, fcInt(p, FC_SLANT, FC_SLANT_ROMAN), fcInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR),
                               fcNumber(p, FC_WIDTH, FC_WIDTH_NORMAL)};
            FcChar8 *name = nullptr;
            // Under every name the face carries, in any language.
            for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &name) == FcResultMatch; ++k) {
                const char *n = reinterpret_cast<const char *>(name);
                m_byKey.push_back(Named{comparedNameHash(n), n, face});
            }
        }
        // A family's faces side by side, in the order listed; the regular
        // one of each is kept.
        std::stable_sort(m_byKey.begin(), m_byKey.end(), keyBefore);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_byKey.size(); ++i) {
            const Named &n = m_byKey[i];
            if (kept > 0 && m_byKey[kept - 1].hash == n.hash && compareNames(m_byKey[kept - 1].name, n.name) == 0) {
                Regular &best = m_byKey[kept - 1].regular;
                const Regular &face = n.regular;
                if (!best.charset
                    || distance(face.slant, face.weight, face.width)
                        < distance(best.slant, best.weight, best.width))
                    best = face;
                continue;
            }
            m_byKey[kept++] = n;
        }
        m_byKey.resize(kept);
        m_byKey.shrink_to_fit();
    });
}

const FcCharSet *CoverageIndex::matched(const QString &family)
{
    if (auto it = m_matched.constFind(family); it != m_matched.constEnd())
        return *it;
    const FcCharSet *charset = nullptr;
    if (m_config) {
        // The catalogue draws such a name in the face fontconfig matches.
        FcPattern *p = FcPatternCreate();
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.toUtf8().constData()));
        FcPatternAddInteger(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
        FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ROMAN);
        FcConfigSubstitute(m_config, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult result = FcResultNoMatch;
        if (FcPattern *m = FcFontMatch(m_config, p, &result)) {
            FcCharSet *c = nullptr;
            if (FcPatternGetCharSet(m, FC_CHARSET, 0, &c) == FcResultMatch)
                charset = c;
            m_matches.push_back(m);
        }
        FcPatternDestroy(p);
    }
    m_matched.insert(family, charset);
    return charset;
}

std::vector<const FcCharSet *> CoverageIndex::charsets(const QStringList &families)
{
    build();
    std::vector<const FcCharSet *> sets;
    sets.reserve(std::size_t(families.size()));
    for (const QString &family : families) {
        const QByteArray utf8 = family.toUtf8();
        const Named wanted{comparedNameHash(utf8.constData()), utf8.constData(), {}};
        const auto it = std::lower_bound(m_byKey.begin(), m_byKey.end(), wanted, keyBefore);
        const bool found = it != m_byKey.end() && it->hash == wanted.hash && compareNames(it->name, wanted.name) == 0;
        sets.push_back(found ? it->regular.charset : matched(family));
    }
    return sets;
}

std::vector<char32_t> CoverageIndex::charactersOf(QStringView text)
{
    std::vector<char32_t> chars;
    for (const char32_t c : text.toUcs4())
        if (!QChar::isSpace(c))
            chars.push_back(c);
    // A huge text asks about each character once.
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    return chars;
}

std::vector<int> CoverageIndex::covering(const std::vector<const FcCharSet *> &sets, QStringView text)
{
    const std::vector<char32_t> chars = charactersOf(text);
    std::vector<int> found;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const FcCharSet *set = sets[i];
        if (!chars.empty() && !set)
            continue;
        // FcCharSetHasChar does not change the set; its parameter is not const.
        auto *s = const_cast<FcCharSet *>(set);
        if (std::all_of(chars.begin(), chars.end(), [s](char32_t c) { return FcCharSetHasChar(s, FcChar32(c)); }))
            found.push_back(int(i));
    }
    return found;
}
