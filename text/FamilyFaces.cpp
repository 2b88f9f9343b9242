/*
 * Asks fontconfig about installed fonts and turns its answers into Qt values. A query builds a
 * pattern from what is known, a family name or a file and index, and hands it to list() with the
 * properties wanted back; string() and integer() then read the results. What fontconfig allocates
 * is held in unique_ptrs, while strings inside a pattern are borrowed and copied at once. The text
 * functions at the end make no query and only map numbers to words.
 */
#include "FamilyFaces.h"

#include <QFile>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <tuple>

namespace {

struct PatternDeleter { void operator()(FcPattern *p) const { FcPatternDestroy(p); } };
struct ObjectSetDeleter { void operator()(FcObjectSet *o) const { FcObjectSetDestroy(o); } };
struct FontSetDeleter { void operator()(FcFontSet *s) const { FcFontSetDestroy(s); } };
struct StrListDeleter { void operator()(FcStrList *l) const { FcStrListDone(l); } };
struct StrSetDeleter { void operator()(FcStrSet *s) const { FcStrSetDestroy(s); } };

// Looks at the first value only. A weight or width stored as a range, as a variable face may have,
// does not match as an integer, so it yields the fallback just as a missing one does.
int integer(FcPattern *p, const char *object, int fallback)
{
    int v = 0;
    return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : fallback;
}

QString string(FcPattern *p, const char *object)
{
    FcChar8 *v = nullptr;
    return FcPatternGetString(p, object, 0, &v) == FcResultMatch ? QString::fromUtf8(reinterpret_cast<const char *>(v))
                                                                 : QString();
}

// Searches the current configuration (the null argument). Elements absent from the pattern do not
// narrow the search, and the returned patterns hold only the objects asked for. The caller owns
// the result and must check it for null.
std::unique_ptr<FcFontSet, FontSetDeleter> list(FcPattern *pattern, std::initializer_list<const char *> objects)
{
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> set(FcObjectSetCreate());
    for (const char *o : objects)
        FcObjectSetAdd(set.get(), o);
    return std::unique_ptr<FcFontSet, FontSetDeleter>(FcFontList(nullptr, pattern, set.get()));
}

// A fontconfig number with its name, where it has one.
struct Named { int value; const char *name; };

// A number must match exactly to get a name: weight 90 lies between Medium and Regular and comes
// out as plain "90".
QString named(int v, std::initializer_list<Named> names)
{
    const char *name = nullptr;
    for (const Named &n : names)
        if (n.value == v)
            name = n.name;
    return name ? QStringLiteral("%1 (%2)").arg(QLatin1String(name)).arg(v) : QString::number(v);
}

} // namespace

std::vector<FamilyFace> familyFaces(const QString &family)
{
    std::vector<FamilyFace> out;
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    const QByteArray utf8 = family.toUtf8();
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(utf8.constData()));
    // Each property read in the loop must be in this list; one left out would look missing and
    // silently take its fallback.
    const auto set = list(pattern.get(), {FC_FILE, FC_INDEX, FC_STYLE, FC_WEIGHT, FC_WIDTH, FC_SLANT, FC_VARIABLE});
    if (!set)
        return out;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern *p = set->fonts[i];
        FamilyFace f;
        f.file = string(p, FC_FILE);
        // File and index together identify a face, so an entry without a file is dropped.
        if (f.file.isEmpty())
            continue;
        f.index = integer(p, FC_INDEX, 0);
        f.style = string(p, FC_STYLE);
        f.weight = integer(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
        f.width = integer(p, FC_WIDTH, FC_WIDTH_NORMAL);
        f.slant = integer(p, FC_SLANT, FC_SLANT_ROMAN);
        FcBool variable = FcFalse;
        f.variable = FcPatternGetBool(p, FC_VARIABLE, 0, &variable) == FcResultMatch && variable;
        out.push_back(std::move(f));
    }
    std::sort(out.begin(), out.end(), [](const FamilyFace &a, const FamilyFace &b) {
        // False sorts before true, so widths 75, 100 and 125 come out as 100, 75, 125. File and
        // index come last in the key to give faces that are otherwise alike a fixed order.
        const bool an = a.width != FC_WIDTH_NORMAL, bn = b.width != FC_WIDTH_NORMAL;
        return std::tie(an, a.width, a.weight, a.slant, a.style, a.file, a.index)
             < std::tie(bn, b.width, b.weight, b.slant, b.style, b.file, b.index);
    });
    return out;
}

// The index goes into the pattern whole, named instance bits included, so it has to be the
// FC_INDEX value that fontconfig lists for the face.
QStringList fontconfigLanguages(const QString &file, int index)
{
    QStringList out;
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    const QByteArray path = QFile::encodeName(file);
    FcPatternAddString(pattern.get(), FC_FILE, reinterpret_cast<const FcChar8 *>(path.constData()));
    FcPatternAddInteger(pattern.get(), FC_INDEX, index);
    const auto set = list(pattern.get(), {FC_LANG});
    if (!set || set->nfont == 0)
        return out;
    // Borrowed from the font set, so it has no deleter; the string set made from it below is a new
    // object that must be freed.
    FcLangSet *langs = nullptr;
    if (FcPatternGetLangSet(set->fonts[0], FC_LANG, 0, &langs) != FcResultMatch || !langs)
        return out;
    std::unique_ptr<FcStrSet, StrSetDeleter> strings(FcLangSetGetLangs(langs));
    std::unique_ptr<FcStrList, StrListDeleter> it(FcStrListCreate(strings.get()));
    while (FcChar8 *s = FcStrListNext(it.get()))
        out << QString::fromUtf8(reinterpret_cast<const char *>(s));
    out.sort();
    return out;
}

QString fontconfigFamily(const QString &file, int index)
{
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    const QByteArray path = QFile::encodeName(file);
    FcPatternAddString(pattern.get(), FC_FILE, reinterpret_cast<const FcChar8 *>(path.constData()));
    FcPatternAddInteger(pattern.get(), FC_INDEX, index);
    const auto set = list(pattern.get(), {FC_FAMILY});
    // A face can carry several family names, for instance in different languages; value 0 is
    // taken.
    return set && set->nfont > 0 ? string(set->fonts[0], FC_FAMILY) : QString();
}

QString weightText(int w)
{
    return named(w, {{FC_WEIGHT_THIN, "Thin"}, {FC_WEIGHT_EXTRALIGHT, "Extra Light"}, {FC_WEIGHT_LIGHT, "Light"},
                     {FC_WEIGHT_DEMILIGHT, "Semi Light"}, {FC_WEIGHT_BOOK, "Book"}, {FC_WEIGHT_REGULAR, "Regular"},
                     {FC_WEIGHT_MEDIUM, "Medium"}, {FC_WEIGHT_DEMIBOLD, "Semi Bold"}, {FC_WEIGHT_BOLD, "Bold"},
                     {FC_WEIGHT_EXTRABOLD, "Extra Bold"}, {FC_WEIGHT_BLACK, "Black"}, {FC_WEIGHT_EXTRABLACK, "Extra Black"}});
}

QString widthText(int w)
{
    return named(w, {{FC_WIDTH_ULTRACONDENSED, "Ultra Condensed"}, {FC_WIDTH_EXTRACONDENSED, "Extra Condensed"},
                     {FC_WIDTH_CONDENSED, "Condensed"}, {FC_WIDTH_SEMICONDENSED, "Semi Condensed"},
                     {FC_WIDTH_NORMAL, "Normal"}, {FC_WIDTH_SEMIEXPANDED, "Semi Expanded"},
                     {FC_WIDTH_EXPANDED, "Expanded"}, {FC_WIDTH_EXTRAEXPANDED, "Extra Expanded"},
                     {FC_WIDTH_ULTRAEXPANDED, "Ultra Expanded"}});
}

// Unlike weights and widths, a known slant is given without its number; 50, which has no name
// here, becomes "50".
QString slantText(int s)
{
    if (s == FC_SLANT_ROMAN)
        return QStringLiteral("Roman");
    if (s == FC_SLANT_ITALIC)
        return QStringLiteral("Italic");
    if (s == FC_SLANT_OBLIQUE)
        return QStringLiteral("Oblique");
    return QString::number(s);
}
