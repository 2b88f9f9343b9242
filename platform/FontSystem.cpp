#include "FontSystem.h"

#include <QCollator>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TAGS_H

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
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

const char *fcRaw(FcPattern *p, const char *object, int n)
{
    FcChar8 *v = nullptr;
    if (FcPatternGetString(p, object, n, &v) != FcResultMatch)
        return nullptr;
    return reinterpret_cast<const char *>(v);
}

QString fcString(FcPattern *p, const char *object, int n)
{
    return QString::fromUtf8(fcRaw(p, object, n));
}

int fcInt(FcPattern *p, const char *object, int fallback)
{
    int v = 0;
    return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : fallback;
}

bool isEnglish(const char *lang)
{
    return !lang || !*lang || std::strcmp(lang, "en") == 0 || std::strncmp(lang, "en-", 3) == 0;
}

bool sameLang(const char *a, const char *b)
{
    return std::strcmp(a ? a : "", b ? b : "") == 0;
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

quint16 be16(const unsigned char *p) { return quint16((p[0] << 8) | p[1]); }
quint32 be32(const unsigned char *p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }

struct FaceRecord {
    FcPattern *pattern = nullptr;   // belongs to the kept config's font set
    const char *file = nullptr;     // inside the pattern
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;

    // Where the line height comes from, read at first need.
    enum class Source : quint8 { Unread, Tables, FreeType, Qt };
    Source source = Source::Unread;
    bool symbol = false;
    bool negateDescent = false;   // hhea and typo descents are negative
    quint16 upem = 0;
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

// What the sfnt tables say about a face, read straight from the file: the
// few values Qt's line height uses, and whether the face is symbol-encoded.
// False where FreeType must look (not sfnt, bitmaps, odd tables).
struct SfntInfo {
    bool symbol = false;
    bool haveMetrics = false;
    bool negateDescent = false;
    quint16 upem = 0;
    int ascent = 0, descent = 0;
};

// Reads through a small window, so that tables lying close together (head
// and hhea, OS/2 and cmap often do) cost one system call.
class FileReader {
public:
    explicit FileReader(const char *file) : m_fd(::open(file, O_RDONLY | O_CLOEXEC)) {}
    ~FileReader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    bool read(quint32 offset, void *buf, size_t len)
    {
        if (len > sizeof m_window)
            return ::pread(m_fd, buf, len, off_t(offset)) == ssize_t(len);
        if (offset < m_start || quint64(offset) + len > quint64(m_start) + m_size) {
            const ssize_t got = ::pread(m_fd, m_window, sizeof m_window, off_t(offset));
            m_start = offset;
            m_size = got > 0 ? size_t(got) : 0;
            if (m_size < len)
                return false;
        }
        std::memcpy(buf, m_window + (offset - m_start), len);
        return true;
    }

private:
    int m_fd;
    quint32 m_start = 0;
    size_t m_size = 0;
    unsigned char m_window[2048];
};

bool readSfnt(const char *file, int faceIndex, SfntInfo &out)
{
    FileReader f(file);
    if (!f.ok())
        return false;
    unsigned char head[12];
    quint32 base = 0;
    if (!f.read(0, head, 12))
        return false;
    if (be32(head) == FT_MAKE_TAG('t', 't', 'c', 'f')) {
        const quint32 count = be32(head + 8);
        const int sub = faceIndex & 0xFFFF;
        unsigned char off[4];
        if (quint32(sub) >= count || !f.read(12 + 4 * quint32(sub), off, 4))
            return false;
        base = be32(off);
        if (!f.read(base, head, 12))
            return false;
    } else if ((faceIndex & 0xFFFF) != 0) {
        return false;
    }
    const quint32 version = be32(head);
    if (version != 0x00010000 && version != FT_MAKE_TAG('O', 'T', 'T', 'O') && version != FT_MAKE_TAG('t', 'r', 'u', 'e'))
        return false;
    const int numTables = be16(head + 4);
    if (numTables <= 0 || numTables > 512)
        return false;
    std::vector<unsigned char> dir(size_t(numTables) * 16);
    if (!f.read(base + 12, dir.data(), dir.size()))
        return false;
    struct Table { quint32 offset = 0, length = 0; bool present = false; };
    Table headT, hhea, os2, cmap;
    bool outlines = false;
    for (int i = 0; i < numTables; ++i) {
        const unsigned char *r = dir.data() + 16 * i;
        const quint32 tag = be32(r);
        const Table t{be32(r + 8), be32(r + 12), true};
        switch (tag) {
        case FT_MAKE_TAG('h', 'e', 'a', 'd'): headT = t; break;
        case FT_MAKE_TAG('h', 'h', 'e', 'a'): hhea = t; break;
        case FT_MAKE_TAG('O', 'S', '/', '2'): os2 = t; break;
        case FT_MAKE_TAG('c', 'm', 'a', 'p'): cmap = t; break;
        case FT_MAKE_TAG('g', 'l', 'y', 'f'):
        case FT_MAKE_TAG('C', 'F', 'F', ' '):
        case FT_MAKE_TAG('C', 'F', 'F', '2'): outlines = true; break;
        // Qt takes FreeType's metrics for fonts with embedded bitmaps.
        case FT_MAKE_TAG('E', 'B', 'L', 'C'):
        case FT_MAKE_TAG('C', 'B', 'L', 'C'):
        case FT_MAKE_TAG('b', 'd', 'a', 't'): return false;
        default: break;
        }
    }
    if (!outlines || !headT.present || headT.length < 54)
        return false;
    unsigned char h[54];
    if (!f.read(headT.offset, h, sizeof h))
        return false;
    out.upem = be16(h + 18);
    if (out.upem < 16 || out.upem > 16384)
        return false;

    if (cmap.present && cmap.length >= 4) {
        unsigned char c[4];
        if (f.read(cmap.offset, c, 4)) {
            const quint32 n = std::min<quint32>(be16(c + 2), (cmap.length - 4) / 8);
            std::vector<unsigned char> recs(size_t(n) * 8);
            if (n && f.read(cmap.offset + 4, recs.data(), recs.size()))
                for (quint32 i = 0; i < n; ++i)
                    if (be16(recs.data() + 8 * i) == 3 && be16(recs.data() + 8 * i + 2) == 0)
                        out.symbol = true;
        }
    }

    // Qt starts from FreeType's metrics, which hhea and then OS/2 override,
    // each only where its pair is not both zero.
    if (hhea.present && hhea.length >= 10) {
        unsigned char t[10];
        if (!f.read(hhea.offset, t, sizeof t))
            return false;
        const qint16 a = qint16(be16(t + 4)), d = qint16(be16(t + 6));
        if (a != 0 || d != 0) {
            out.ascent = a;
            out.descent = d;
            out.negateDescent = true;
            out.haveMetrics = true;
        }
    }
    if (os2.present && os2.length >= 78) {
        unsigned char t[78];
        if (!f.read(os2.offset, t, sizeof t))
            return false;
        if (be16(t + 62) & 0x80) {   // USE_TYPO_METRICS
            const qint16 a = qint16(be16(t + 68)), d = qint16(be16(t + 70));
            if (a != 0 || d != 0) {
                out.ascent = a;
                out.descent = d;
                out.negateDescent = true;
                out.haveMetrics = true;
            }
        } else {
            const quint16 a = be16(t + 74), d = be16(t + 76);
            if (a != 0 || d != 0) {
                out.ascent = a;
                out.descent = d;
                out.negateDescent = false;
                out.haveMetrics = true;
            }
        }
    }
    return out.haveMetrics;
}

QByteArray fileKey(const char *file, int index)
{
    return QByteArray(file) + '\0' + QByteArray::number(index);
}

// Qt's font cache goes with the application object; fonts held past it
// would free their engines into nothing.
std::function<void()> dropKeptFonts;

void dropQtFontsAtExit()
{
    if (dropKeptFonts)
        dropKeptFonts();
}

} // namespace

struct FontSystem::Impl {
    FcConfig *config = nullptr;
    FT_Library ft = nullptr;
    std::vector<FaceRecord> faces;
    QHash<QByteArray, int> faceByFile;   // file + index, built at first need
    std::vector<Family> families;
    QHash<QString, int> familyByName;    // exact name
    QHash<QString, int> familyByKey;     // as fontconfig compares names
    QStringList names;

    // Qt knows a family from several foundries as "Family [foundry]".
    struct QtFamily {
        QByteArray foundry;
        bool severalFoundries = false;
    };
    QHash<QString, QtFamily> qtFamilies;   // by lower-case name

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
    void addFace(FcPattern *p);
    void addName(const QString &name, int face);
    // The family a name belongs to, by the name or else by its folded key;
    // a new, empty family when neither is known yet.
    int familyId(const QString &name, bool *newName);
    void noteQtFamily(const char *name, const char *foundry);
    void sortNames();

    Family &familyFor(const QString &name);
    Resolution resolve(const QString &family, bool bold, bool italic);
    Resolution match(Family &fam, const QString &name, bool bold, bool italic);
    int faceOf(FcPattern *match);
    const QString &defaultFamily();
    QString qtFamilyOf(const FaceRecord &f) const;

    void readMetrics(FaceRecord &f);
    FT_Face openFace(int faceIndex);
    int freeTypeHeight(int faceIndex, int px);
    int height(int faceIndex, int px, const Resolution &r);

    QFont qtFont(const Resolution &r, int px, bool underline, bool strikeOut);
    void dropQtFonts();
};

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
    if (!config)
        return;
    FcFontSet *system = FcConfigGetFonts(config, FcSetSystem);
    FcFontSet *application = FcConfigGetFonts(config, FcSetApplication);
    faces.reserve((system ? system->nfont : 0) + (application ? application->nfont : 0));
    if (system)
        for (int i = 0; i < system->nfont; ++i)
            addFace(system->fonts[i]);
    if (application) {
        for (int i = 0; i < application->nfont; ++i) {
            const int before = int(faces.size());
            if (faceOf(application->fonts[i]) < 0) {
                addFace(application->fonts[i]);
                if (int(faces.size()) > before)
                    faceByFile.insert(fileKey(faces.back().file, faces.back().index), before);
            }
        }
    }
    if (!names.contains(QStringLiteral("Default")))
        names.append(QStringLiteral("Default"));
    sortNames();
}

void FontSystem::Impl::addFace(FcPattern *p)
{
    const char *file = fcRaw(p, FC_FILE, 0);
    const char *family0 = fcRaw(p, FC_FAMILY, 0);
    if (!file || !family0)
        return;
    const int id = int(faces.size());
    FaceRecord &f = faces.emplace_back();
    f.pattern = p;
    f.file = file;
    f.index = fcInt(p, FC_INDEX, 0);
    f.weight = fcInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
    f.slant = fcInt(p, FC_SLANT, FC_SLANT_ROMAN);

    // Every English name lists the face; one with localized names only
    // still shows, under its first.
    const char *lang0 = fcRaw(p, FC_FAMILYLANG, 0);
    const char *style0 = fcRaw(p, FC_STYLE, 0);
    const char *foundry = fcRaw(p, FC_FOUNDRY, 0);
    bool listed = false;
    const char *name;
    for (int k = 0; (name = fcRaw(p, FC_FAMILY, k)); ++k) {
        const char *lang = fcRaw(p, FC_FAMILYLANG, k);
        if (isEnglish(lang)) {
            addName(QString::fromUtf8(name), id);
            listed = true;
        }
        // Qt lists a face under its first family name, and under a further
        // name of the same language but another style as a family of its own.
        if (k == 0) {
            noteQtFamily(name, foundry);
        } else {
            const char *style = fcRaw(p, FC_STYLE, k);
            if (!style)
                style = style0;
            if (sameLang(lang ? lang : lang0, lang0) && !sameLang(style, style0))
                noteQtFamily(name, foundry);
        }
    }
    if (!listed)
        addName(QString::fromUtf8(family0), id);
}

int FontSystem::Impl::familyId(const QString &name, bool *newName)
{
    if (auto it = familyByName.constFind(name); it != familyByName.constEnd()) {
        *newName = false;
        return *it;
    }
    const QString key = familyKey(name);
    int id;
    if (auto kt = familyByKey.constFind(key); kt != familyByKey.constEnd()) {
        id = *kt;
    } else {
        id = int(families.size());
        families.emplace_back();
        familyByKey.insert(key, id);
    }
    familyByName.insert(name, id);
    *newName = true;
    return id;
}

void FontSystem::Impl::addName(const QString &name, int face)
{
    bool newName = false;
    const int id = familyId(name, &newName);
    if (newName)
        names.append(name);
    std::vector<int> &list = families[id].faces;
    if (list.empty() || list.back() != face)
        list.push_back(face);
}

void FontSystem::Impl::noteQtFamily(const char *name, const char *foundry)
{
    const QByteArray f(foundry ? foundry : "");
    const QString key = QString::fromUtf8(name).toLower();
    auto it = qtFamilies.find(key);
    if (it == qtFamilies.end())
        qtFamilies.insert(key, QtFamily{f, false});
    else if (!it->severalFoundries && it->foundry.compare(f, Qt::CaseInsensitive) != 0)
        it->severalFoundries = true;
}

void FontSystem::Impl::sortNames()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QCollatorSortKey, int>> keys;
    keys.reserve(names.size());
    for (int i = 0; i < names.size(); ++i)
        keys.emplace_back(collator.sortKey(names.at(i)), i);
    std::sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
        const int c = a.first.compare(b.first);
        return c != 0 ? c < 0 : names.at(a.second) < names.at(b.second);
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const auto &k : keys)
        sorted.append(names.at(k.second));
    names = std::move(sorted);
}

QString FontSystem::Impl::qtFamilyOf(const FaceRecord &f) const
{
    QString family = fcString(f.pattern, FC_FAMILY, 0);
    const char *foundry = fcRaw(f.pattern, FC_FOUNDRY, 0);
    if (foundry && *foundry && qtFamilies.value(family.toLower()).severalFoundries)
        family += QStringLiteral(" [") + QString::fromUtf8(foundry) + QLatin1Char(']');
    return family;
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
    // A name no face carries gets an empty family, resolved through
    // fontconfig's own substitution once per style, and kept.
    bool newName = false;
    return families[familyId(name, &newName)];
}

int FontSystem::Impl::faceOf(FcPattern *m)
{
    const char *file = m ? fcRaw(m, FC_FILE, 0) : nullptr;
    if (!file)
        return -1;
    if (faceByFile.isEmpty())
        for (int i = 0; i < int(faces.size()); ++i)
            faceByFile.insert(fileKey(faces[i].file, faces[i].index), i);
    return faceByFile.value(fileKey(file, fcInt(m, FC_INDEX, 0)), -1);
}

Resolution FontSystem::Impl::match(Family &fam, const QString &name, bool bold, bool italic)
{
    Resolution r;
    if (fam.faces.size() == 1) {
        // fontconfig's match over a single face is that face.
        r.face = fam.faces.front();
    } else if (config) {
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
            const char *file = m ? fcRaw(m, FC_FILE, 0) : nullptr;
            const int index = m ? fcInt(m, FC_INDEX, 0) : 0;
            for (int fi : fam.faces)
                if (file && std::strcmp(faces[fi].file, file) == 0 && faces[fi].index == index)
                    r.face = fi;
        } else {
            m = FcFontMatch(config, p, &result);
            r.face = faceOf(m);
        }
        FcPatternDestroy(p);
        if (m)
            FcPatternDestroy(m);
    }
    if (r.face >= 0) {
        // As fontconfig's stock rules synthesise: bold for a face no heavier
        // than medium, oblique for an upright face.
        const FaceRecord &f = faces[r.face];
        r.bold = bold && f.weight <= FC_WEIGHT_MEDIUM;
        r.italic = italic && f.slant == FC_SLANT_ROMAN;
    }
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
    SfntInfo info;
    if (readSfnt(f.file, f.index, info)) {
        f.source = FaceRecord::Source::Tables;
        f.symbol = info.symbol;
        f.upem = info.upem;
        f.ascent = info.ascent;
        f.descent = info.descent;
        f.negateDescent = info.negateDescent;
        return;
    }
    f.source = FaceRecord::Source::Qt;
    if (!ft && FT_Init_FreeType(&ft) != 0) {
        ft = nullptr;
        return;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(ft, f.file, f.index, &face) != 0)
        return;
    for (int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL)
            f.symbol = true;
    // Bitmap-only fonts are left to Qt, which picks and scales strikes its
    // own way; other outlines take FreeType's size metrics, as Qt does.
    if (FT_IS_SCALABLE(face))
        f.source = FaceRecord::Source::FreeType;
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
    if (!ft || FT_New_Face(ft, f.file, f.index, &face) != 0)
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
        font.setFamily(qtFamilyOf(f));
        font.setStyleName(fcString(f.pattern, FC_STYLE, 0));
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

int FontSystem::pixelSize(const FontSpec &request, int dpi)
{
    std::int64_t px = request.pixelHeight ? request.pixelHeight : pointsToPixels(request.size, dpi);
    if (px < 0)
        px = -px;
    return int(std::clamp<std::int64_t>(px, 1, MaxPixelSize));
}

FontSystem::Face FontSystem::resolve(const FontSpec &request)
{
    const Resolution r = d->resolve(request.family, request.style.bold, request.style.italic);
    Face out;
    if (r.face >= 0) {
        const FaceRecord &f = d->faces[r.face];
        out.file = QString::fromUtf8(f.file);
        out.index = f.index;
        out.qtFamily = d->qtFamilyOf(f);
        out.styleName = fcString(f.pattern, FC_STYLE, 0);
    }
    out.syntheticBold = r.bold;
    out.syntheticItalic = r.italic;
    return out;
}

QFont FontSystem::qfont(const FontSpec &request, int dpi)
{
    const Resolution r = d->resolve(request.family, request.style.bold, request.style.italic);
    return d->qtFont(r, pixelSize(request, dpi), request.style.underline, request.style.strikeOut);
}

int FontSystem::lineHeight(const FontSpec &request, int dpi)
{
    const Resolution r = d->resolve(request.family, request.style.bold, request.style.italic);
    const int px = pixelSize(request, dpi);
    if (r.face < 0)
        return QFontMetrics(d->qtFont(r, px, false, false)).height();
    return d->height(r.face, px, r);
}

bool FontSystem::isSymbolFont(const FontSpec &request)
{
    const Resolution r = d->resolve(request.family, request.style.bold, request.style.italic);
    if (r.face < 0)
        return false;
    FaceRecord &f = d->faces[r.face];
    if (f.source == FaceRecord::Source::Unread)
        d->readMetrics(f);
    return f.symbol;
}
