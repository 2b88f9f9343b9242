#include "FontSystem.h"

#include <QCollator>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QSet>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Fonts of the rows on screen keep their Qt engines while they stay in here;
// Qt frees the engines of fonts nobody holds.
constexpr int KeptQtFonts = 256;
// FreeType faces kept open for the few fonts whose heights need FreeType
// itself at every size (Type 1, bare CFF, embedded bitmaps).
constexpr int KeptFreeTypeFaces = 16;

QString fcString(FcPattern *p, const char *object, int n)
{
    FcChar8 *v = nullptr;
    if (FcPatternGetString(p, object, n, &v) != FcResultMatch || !v)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(v));
}

bool fcHas(FcPattern *p, const char *object, int n)
{
    FcChar8 *v = nullptr;
    return FcPatternGetString(p, object, n, &v) == FcResultMatch && v;
}

int fcInt(FcPattern *p, const char *object, int fallback)
{
    int v = 0;
    return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : fallback;
}

bool isEnglish(const QString &lang)
{
    return lang.isEmpty() || lang == QLatin1String("en") || lang.startsWith(QLatin1String("en-"));
}

// Family names compare as fontconfig compares them: ASCII case and blanks
// ignored.
QString familyKey(QStringView name)
{
    QString k;
    k.reserve(name.size());
    for (QChar c : name) {
        if (c == u' ')
            continue;
        k += c.unicode() < 128 ? c.toLower() : c;
    }
    return k;
}

bool isDefaultName(const QString &family)
{
    return family.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0;
}

// Qt's line-height arithmetic on a design-unit value: x * P / unitsPerEm in
// 26.6 fixed point, truncated to int first, then divided with rounding.
int qtScaled(int x, int px, int upem, bool negate)
{
    const double d = double(x) * px * 64;
    int v = (d >= 2147483648.0 || d < -2147483648.0) ? INT_MIN : int(d);
    if (negate)
        v = int(0u - unsigned(v));
    qint64 a = v;
    const qint64 b = qint64(upem) * 64;
    bool neg = false;
    if (a < 0) {
        a = -a;
        neg = true;
    }
    const int res = int(((a << 6) + (b >> 1)) / b);
    return neg ? -res : res;
}

int roundedPixels(qint64 fixed26_6)
{
    return int((fixed26_6 + 32) >> 6);
}

quint16 be16(const std::vector<FT_Byte> &t, size_t at)
{
    return quint16((t[at] << 8) | t[at + 1]);
}

std::vector<FT_Byte> sfntTable(FT_Face face, FT_ULong tag)
{
    FT_ULong len = 0;
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &len) != 0 || len == 0)
        return {};
    std::vector<FT_Byte> t(len);
    if (FT_Load_Sfnt_Table(face, tag, 0, t.data(), &len) != 0)
        return {};
    return t;
}

bool hasSfntTable(FT_Face face, FT_ULong tag)
{
    FT_ULong len = 0;
    return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &len) == 0 && len > 0;
}

struct FaceRecord {
    FcPattern *pattern = nullptr;   // belongs to the kept config's font set
    QByteArray file;
    int index = 0;
    QString qtFamily;
    QString style;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;

    // Where the line height comes from, read at first need.
    enum class Source : quint8 { Unread, Tables, FreeType, Qt };
    Source source = Source::Unread;
    bool symbol = false;
    bool negateDescent = false;   // hhea and typo descents are negative
    int upem = 0;
    int ascent = 0;               // design units, from hhea or OS/2
    int descent = 0;
    // Heights by pixel size for the faces whose heights are not a formula
    // of the tables.
    std::unique_ptr<std::unordered_map<int, int>> heights;
};

struct Resolution {
    int face = -1;
    bool bold = false;
    bool italic = false;
};

struct Family {
    std::vector<int> faces;          // empty: a name no face carries
    FcFontSet *set = nullptr;        // those faces, for FcFontSetMatch
    std::array<Resolution, 4> res;
    quint8 resolved = 0;             // bit per (bold, italic)
};

} // namespace

struct FontSystem::Impl {
    FcConfig *config = nullptr;
    FT_Library ft = nullptr;
    std::vector<FaceRecord> faces;
    QHash<QPair<QByteArray, int>, int> faceByFile;
    std::vector<Family> families;
    QHash<QString, int> familyByName;   // exact name
    QHash<QString, int> familyByKey;    // fontconfig's comparison
    QStringList names;
    QString defaultName;
    bool defaultKnown = false;

    std::list<std::pair<int, FT_Face>> openFaces;   // most recent first

    struct KeptFont {
        quint64 key;
        QFont font;
    };
    std::list<KeptFont> kept;   // most recent first
    QHash<quint64, std::list<KeptFont>::iterator> keptByKey;
    bool postRoutineAdded = false;

    ~Impl();
    void load();
    void addFaces(FcFontSet *set);
    void buildNames();
    void assignQtFamilies();

    Family &familyFor(const QString &name);
    Resolution resolve(const QString &family, bool bold, bool italic);
    Resolution match(Family &fam, const QString &name, bool bold, bool italic);
    int faceOf(FcPattern *match) const;
    const QString &defaultFamily();

    void readMetrics(FaceRecord &f);
    FT_Face openFace(int faceIndex);
    int freeTypeHeight(int faceIndex, int px);
    int height(int faceIndex, int px, const Resolution &r);

    QFont qtFont(const Resolution &r, int px, bool underline, bool strikeOut);
    void dropQtFonts();
};

namespace {
// Qt's font cache goes with the application object; fonts held past it
// would free their engines into nothing.
std::function<void()> dropKeptFonts;

void dropQtFontsAtExit()
{
    if (dropKeptFonts)
        dropKeptFonts();
}
} // namespace

FontSystem::Impl::~Impl()
{
    dropKeptFonts = nullptr;
    dropQtFonts();
    for (auto &[i, face] : openFaces)
        FT_Done_Face(face);
    if (ft)
        FT_Done_FreeType(ft);
    for (Family &fam : families)
        if (fam.set)
            FcFontSetDestroy(fam.set);
    if (config)
        FcConfigDestroy(config);
}

void FontSystem::Impl::load()
{
    // The config is kept referenced, so the faces read here stay valid and
    // every later match sees the same fonts, whatever reloads fontconfig.
    config = FcConfigReference(nullptr);
    FT_Init_FreeType(&ft);
    if (!config)
        return;
    addFaces(FcConfigGetFonts(config, FcSetSystem));
    addFaces(FcConfigGetFonts(config, FcSetApplication));
    buildNames();
    assignQtFamilies();
}

void FontSystem::Impl::addFaces(FcFontSet *set)
{
    if (!set)
        return;
    faces.reserve(faces.size() + set->nfont);
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern *p = set->fonts[i];
        FcChar8 *file = nullptr;
        if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || !fcHas(p, FC_FAMILY, 0))
            continue;
        FaceRecord f;
        f.pattern = p;
        f.file = QByteArray(reinterpret_cast<const char *>(file));
        f.index = fcInt(p, FC_INDEX, 0);
        const auto id = qMakePair(f.file, f.index);
        if (faceByFile.contains(id))
            continue;
        f.style = fcString(p, FC_STYLE, 0);
        f.weight = fcInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
        f.slant = fcInt(p, FC_SLANT, FC_SLANT_ROMAN);
        faceByFile.insert(id, int(faces.size()));
        faces.push_back(std::move(f));
    }
}

void FontSystem::Impl::buildNames()
{
    QSet<QString> seen;
    for (int fi = 0; fi < int(faces.size()); ++fi) {
        FcPattern *p = faces[fi].pattern;
        bool any = false;
        auto add = [&](const QString &name) {
            any = true;
            int id;
            auto it = familyByName.constFind(name);
            if (it != familyByName.constEnd()) {
                id = *it;
            } else {
                const QString key = familyKey(name);
                auto kt = familyByKey.constFind(key);
                if (kt != familyByKey.constEnd()) {
                    id = *kt;
                } else {
                    id = int(families.size());
                    families.emplace_back();
                    familyByKey.insert(key, id);
                }
                familyByName.insert(name, id);
            }
            std::vector<int> &list = families[id].faces;
            if (list.empty() || list.back() != fi)
                list.push_back(fi);
            if (!seen.contains(name)) {
                seen.insert(name);
                names.append(name);
            }
        };
        for (int k = 0; fcHas(p, FC_FAMILY, k); ++k) {
            if (isEnglish(fcString(p, FC_FAMILYLANG, k)))
                add(fcString(p, FC_FAMILY, k));
        }
        // A face with localized names only still shows, under its first.
        if (!any)
            add(fcString(p, FC_FAMILY, 0));
    }
    if (!seen.contains(QStringLiteral("Default")))
        names.append(QStringLiteral("Default"));

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QCollatorSortKey, int>> keys;
    keys.reserve(names.size());
    for (int i = 0; i < names.size(); ++i)
        keys.emplace_back(collator.sortKey(names.at(i)), i);
    std::stable_sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
        const int c = a.first.compare(b.first);
        return c != 0 ? c < 0 : names.at(a.second) < names.at(b.second);
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const auto &k : keys)
        sorted.append(names.at(k.second));
    names = std::move(sorted);
}

// Qt lists a face under its first family name, and under a further name of
// the same language but another style as a family of its own; a family that
// comes from several foundries is asked for as "Family [foundry]".
void FontSystem::Impl::assignQtFamilies()
{
    QHash<QString, QSet<QString>> foundries;
    for (const FaceRecord &f : faces) {
        const QString foundry = fcString(f.pattern, FC_FOUNDRY, 0).toLower();
        const QString lang0 = fcString(f.pattern, FC_FAMILYLANG, 0);
        foundries[fcString(f.pattern, FC_FAMILY, 0).toLower()].insert(foundry);
        for (int k = 1; fcHas(f.pattern, FC_FAMILY, k); ++k) {
            const QString style = fcHas(f.pattern, FC_STYLE, k) ? fcString(f.pattern, FC_STYLE, k) : f.style;
            const QString lang = fcHas(f.pattern, FC_FAMILYLANG, k) ? fcString(f.pattern, FC_FAMILYLANG, k) : lang0;
            if (lang == lang0 && style != f.style)
                foundries[fcString(f.pattern, FC_FAMILY, k).toLower()].insert(foundry);
        }
    }
    for (FaceRecord &f : faces) {
        f.qtFamily = fcString(f.pattern, FC_FAMILY, 0);
        const QString foundry = fcString(f.pattern, FC_FOUNDRY, 0);
        if (!foundry.isEmpty() && foundries.value(f.qtFamily.toLower()).size() > 1)
            f.qtFamily += QStringLiteral(" [") + foundry + QLatin1Char(']');
    }
}

// "Default" is the desktop's general UI family as Qt reports it: the
// platform theme's font where there is one, else Qt's "Sans Serif", which is
// Qt's name for fontconfig's sans-serif and is resolved as that.
const QString &FontSystem::Impl::defaultFamily()
{
    if (!defaultKnown) {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            defaultName = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        static const std::pair<const char *, const char *> qtGenerics[] = {
            {"Sans Serif", "sans-serif"}, {"Serif", "serif"}, {"Monospace", "monospace"}};
        for (const auto &[qt, fc] : qtGenerics)
            if (defaultName.compare(QLatin1String(qt), Qt::CaseInsensitive) == 0)
                defaultName = QLatin1String(fc);
        if (defaultName.isEmpty() || isDefaultName(defaultName))
            defaultName = QStringLiteral("sans-serif");
        defaultKnown = true;
    }
    return defaultName;
}

Family &FontSystem::Impl::familyFor(const QString &name)
{
    auto it = familyByName.constFind(name);
    if (it != familyByName.constEnd())
        return families[*it];
    const QString key = familyKey(name);
    auto kt = familyByKey.constFind(key);
    int id;
    if (kt != familyByKey.constEnd()) {
        id = *kt;
    } else {
        // A name no face carries: resolved through fontconfig's own
        // substitution, once per style, and kept.
        id = int(families.size());
        families.emplace_back();
        familyByKey.insert(key, id);
    }
    familyByName.insert(name, id);
    return families[id];
}

int FontSystem::Impl::faceOf(FcPattern *m) const
{
    FcChar8 *file = nullptr;
    if (!m || FcPatternGetString(m, FC_FILE, 0, &file) != FcResultMatch || !file)
        return -1;
    return faceByFile.value(qMakePair(QByteArray(reinterpret_cast<const char *>(file)), fcInt(m, FC_INDEX, 0)), -1);
}

Resolution FontSystem::Impl::match(Family &fam, const QString &name, bool bold, bool italic)
{
    Resolution r;
    if (!config)
        return r;
    FcPattern *p = FcPatternCreate();
    const QByteArray utf8 = name.toUtf8();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(utf8.constData()));
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    FcPattern *m = nullptr;
    if (!fam.faces.empty()) {
        if (!fam.set) {
            fam.set = FcFontSetCreate();
            for (int fi : fam.faces) {
                FcPatternReference(faces[fi].pattern);
                FcFontSetAdd(fam.set, faces[fi].pattern);
            }
        }
        m = FcFontSetMatch(config, &fam.set, 1, p, &result);
    } else {
        m = FcFontMatch(config, p, &result);
    }
    FcPatternDestroy(p);
    r.face = faceOf(m);
    if (r.face >= 0) {
        const FaceRecord &f = faces[r.face];
        // As fontconfig's stock rules synthesise: bold for a face no heavier
        // than medium, oblique for an upright face.
        FcBool embolden = FcFalse;
        FcPatternGetBool(m, FC_EMBOLDEN, 0, &embolden);
        r.bold = bold && (embolden || f.weight <= FC_WEIGHT_MEDIUM);
        r.italic = italic && f.slant == FC_SLANT_ROMAN;
    }
    if (m)
        FcPatternDestroy(m);
    return r;
}

Resolution FontSystem::Impl::resolve(const QString &family, bool bold, bool italic)
{
    const QString &name = isDefaultName(family) ? defaultFamily() : family;
    Family &fam = familyFor(name);
    const int slot = (bold ? 2 : 0) | (italic ? 1 : 0);
    if (!(fam.resolved & (1 << slot))) {
        fam.res[slot] = match(fam, name, bold, italic);
        fam.resolved |= quint8(1 << slot);
    }
    return fam.res[slot];
}

void FontSystem::Impl::readMetrics(FaceRecord &f)
{
    f.source = FaceRecord::Source::Qt;
    FT_Face face = nullptr;
    if (!ft || FT_New_Face(ft, f.file.constData(), f.index, &face) != 0)
        return;
    for (int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL)
            f.symbol = true;
    if (!FT_IS_SCALABLE(face)) {
        // Bitmap-only fonts: Qt picks and scales strikes its own way.
        f.source = FaceRecord::Source::Qt;
    } else if (!FT_IS_SFNT(face) || face->units_per_EM == 0
               || hasSfntTable(face, TTAG_EBLC) || hasSfntTable(face, TTAG_CBLC)
               || hasSfntTable(face, TTAG_bdat)) {
        f.source = FaceRecord::Source::FreeType;
    } else {
        // Qt starts from FreeType's metrics, which hhea and then OS/2
        // override, each only where its pair is not both zero.
        bool have = false;
        const std::vector<FT_Byte> hhea = sfntTable(face, TTAG_hhea);
        if (hhea.size() >= 10) {
            const qint16 a = qint16(be16(hhea, 4)), d = qint16(be16(hhea, 6));
            if (a != 0 || d != 0) {
                f.ascent = a;
                f.descent = d;
                f.negateDescent = true;
                have = true;
            }
        }
        const std::vector<FT_Byte> os2 = sfntTable(face, TTAG_OS2);
        if (os2.size() >= 78) {
            const quint16 fsSelection = be16(os2, 62);
            if (fsSelection & 0x80) {
                const qint16 a = qint16(be16(os2, 68)), d = qint16(be16(os2, 70));
                if (a != 0 || d != 0) {
                    f.ascent = a;
                    f.descent = d;
                    f.negateDescent = true;
                    have = true;
                }
            } else {
                const quint16 a = be16(os2, 74), d = be16(os2, 76);
                if (a != 0 || d != 0) {
                    f.ascent = a;
                    f.descent = d;
                    f.negateDescent = false;
                    have = true;
                }
            }
        }
        f.upem = face->units_per_EM;
        f.source = have ? FaceRecord::Source::Tables : FaceRecord::Source::FreeType;
    }
    FT_Done_Face(face);
}

FT_Face FontSystem::Impl::openFace(int faceIndex)
{
    for (auto it = openFaces.begin(); it != openFaces.end(); ++it) {
        if (it->first == faceIndex) {
            openFaces.splice(openFaces.begin(), openFaces, it);
            return it->second;
        }
    }
    FT_Face face = nullptr;
    const FaceRecord &f = faces[faceIndex];
    if (FT_New_Face(ft, f.file.constData(), f.index, &face) != 0)
        return nullptr;
    openFaces.emplace_front(faceIndex, face);
    if (int(openFaces.size()) > KeptFreeTypeFaces) {
        FT_Done_Face(openFaces.back().second);
        openFaces.pop_back();
    }
    return face;
}

// FreeType's own size metrics, as Qt's FreeType engine takes them: the
// scaled metrics, or a bitmap strike's where one has exactly this size.
int FontSystem::Impl::freeTypeHeight(int faceIndex, int px)
{
    FT_Face face = openFace(faceIndex);
    if (!face)
        return -1;
    const FT_F26Dot6 size = FT_F26Dot6(px) * 64;
    if (FT_Set_Char_Size(face, size, size, 0, 0) != 0)
        return -1;
    FT_Pos ascender = face->size->metrics.ascender;
    FT_Pos descender = face->size->metrics.descender;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        if (face->available_sizes[i].x_ppem == size && face->available_sizes[i].y_ppem == size) {
            face->face_flags &= ~FT_FACE_FLAG_SCALABLE;
            if (FT_Select_Size(face, i) == 0
                && face->size->metrics.ascender + face->size->metrics.descender > 0) {
                ascender = face->size->metrics.ascender;
                descender = face->size->metrics.descender;
            }
            face->face_flags |= FT_FACE_FLAG_SCALABLE;
            FT_Set_Char_Size(face, size, size, 0, 0);
            break;
        }
    }
    return roundedPixels(ascender) + roundedPixels(-descender);
}

int FontSystem::Impl::height(int faceIndex, int px, const Resolution &r)
{
    FaceRecord &f = faces[faceIndex];
    if (f.source == FaceRecord::Source::Unread)
        readMetrics(f);
    if (f.source == FaceRecord::Source::Tables) {
        return roundedPixels(qtScaled(f.ascent, px, f.upem, false))
             + roundedPixels(qtScaled(f.descent, px, f.upem, f.negateDescent));
    }
    if (!f.heights)
        f.heights = std::make_unique<std::unordered_map<int, int>>();
    auto it = f.heights->find(px);
    if (it != f.heights->end())
        return it->second;
    int h = f.source == FaceRecord::Source::FreeType ? freeTypeHeight(faceIndex, px) : -1;
    if (h < 0) {
        Resolution plain = r;
        plain.bold = plain.italic = false;
        h = QFontMetrics(qtFont(plain, px, false, false)).height();
    }
    f.heights->emplace(px, h);
    return h;
}

QFont FontSystem::Impl::qtFont(const Resolution &r, int px, bool underline, bool strikeOut)
{
    const quint64 key = (quint64(quint32(r.face)) << 32) | (quint64(px) << 4) | (r.bold ? 8 : 0)
                      | (r.italic ? 4 : 0) | (underline ? 2 : 0) | (strikeOut ? 1 : 0);
    auto found = keptByKey.constFind(key);
    if (found != keptByKey.constEnd()) {
        kept.splice(kept.begin(), kept, *found);
        return kept.front().font;
    }
    QFont font;
    if (r.face >= 0) {
        const FaceRecord &f = faces[r.face];
        font.setFamily(f.qtFamily);
        font.setStyleName(f.style);
    }
    font.setPixelSize(px);
    // Asked for only where the face lacks them, so that Qt synthesises.
    font.setWeight(r.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(r.italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    font.setStyleStrategy(QFont::NoFontMerging);

    if (!postRoutineAdded && QCoreApplication::instance()) {
        qAddPostRoutine(dropQtFontsAtExit);
        postRoutineAdded = true;
    }
    kept.push_front({key, font});
    keptByKey.insert(key, kept.begin());
    if (int(kept.size()) > KeptQtFonts) {
        keptByKey.remove(kept.back().key);
        kept.pop_back();
    }
    return font;
}

void FontSystem::Impl::dropQtFonts()
{
    keptByKey.clear();
    kept.clear();
    postRoutineAdded = false;
}

FontSystem &FontSystem::instance()
{
    static FontSystem fs;
    return fs;
}

FontSystem::FontSystem() : d(new Impl)
{
    // Qt emboldens a face that lacks bold only below 64 pixels unless told
    // otherwise; bold must look bold at every size.
    if (!qEnvironmentVariableIsSet("QT_NO_SYNTHESIZED_BOLD_LIMIT"))
        qputenv("QT_NO_SYNTHESIZED_BOLD_LIMIT", "1");
    Impl *impl = d.get();
    dropKeptFonts = [impl] { impl->dropQtFonts(); };
    d->load();
}

FontSystem::~FontSystem() = default;

const QStringList &FontSystem::installedFamilies() const { return d->names; }

QString FontSystem::defaultFamily() const { return d->defaultFamily(); }

int FontSystem::pixelSize(const FontSpec &spec, int dpi)
{
    std::int64_t px = spec.pixelHeight ? spec.pixelHeight : pointsToPixels(spec.size, dpi);
    if (px < 0)
        px = -px;
    return int(std::clamp<std::int64_t>(px, 1, MaxPixelSize));
}

FontSystem::Face FontSystem::resolve(const FontSpec &spec)
{
    const Resolution r = d->resolve(spec.family, spec.style.bold, spec.style.italic);
    Face out;
    if (r.face >= 0) {
        const FaceRecord &f = d->faces[r.face];
        out.file = QString::fromUtf8(f.file);
        out.index = f.index;
        out.qtFamily = f.qtFamily;
        out.styleName = f.style;
    }
    out.syntheticBold = r.bold;
    out.syntheticItalic = r.italic;
    return out;
}

QFont FontSystem::qfont(const FontSpec &spec, int dpi)
{
    const Resolution r = d->resolve(spec.family, spec.style.bold, spec.style.italic);
    return d->qtFont(r, pixelSize(spec, dpi), spec.style.underline, spec.style.strikeOut);
}

int FontSystem::lineHeight(const FontSpec &spec, int dpi)
{
    const Resolution r = d->resolve(spec.family, spec.style.bold, spec.style.italic);
    const int px = pixelSize(spec, dpi);
    if (r.face < 0)
        return QFontMetrics(d->qtFont(r, px, false, false)).height();
    return d->height(r.face, px, r);
}

bool FontSystem::isSymbolFont(const FontSpec &spec)
{
    const Resolution r = d->resolve(spec.family, spec.style.bold, spec.style.italic);
    if (r.face < 0)
        return false;
    FaceRecord &f = d->faces[r.face];
    if (f.source == FaceRecord::Source::Unread)
        d->readMetrics(f);
    return f.symbol;
}
