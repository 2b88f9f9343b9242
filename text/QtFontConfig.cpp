#include "QtFontConfig.h"

#include "FaceCatalogue.h"
#include "FontSpec.h"

#include <QFile>
#include <QSet>
#include <QUtf8StringView>

#include <fontconfig/fontconfig.h>

namespace {

const char *familyOf(FcPattern *p)
{
    FcChar8 *v = nullptr;
    return FcPatternGetString(p, FC_FAMILY, 0, &v) == FcResultMatch ? reinterpret_cast<const char *>(v) : nullptr;
}

// A file name as the text of a fontconfig <glob>. Only '*' and '?' are
// special to fontconfig's globs; a name holding them lets in a few more
// faces, which costs nothing but their room.
QByteArray globText(const QByteArray &file)
{
    QByteArray out;
    out.reserve(file.size() + 8);
    for (char c : file) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// The families fontconfig sorts after the family for characters it lacks,
// as Qt asks for them (the family, roman, the default language, the
// configuration's rules), each family only where its face adds characters
// that none before it has: of the full list Qt takes, for each character,
// the first family that has it, and that family is among these.
QSet<QByteArray> fallbackFamilies(FcConfig *config, const char *family)
{
    QSet<QByteArray> out;
    FcPattern *p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ROMAN);
    FcPattern *dummy = FcPatternCreate();
    FcDefaultSubstitute(dummy);
    FcChar8 *lang = nullptr;
    if (FcPatternGetString(dummy, FC_LANG, 0, &lang) == FcResultMatch)
        FcPatternAddString(p, FC_LANG, lang);
    FcPatternDestroy(dummy);
    FcConfigSubstitute(config, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    if (FcFontSet *sorted = FcFontSort(config, p, FcTrue, nullptr, &result)) {
        for (int i = 0; i < sorted->nfont; ++i)
            if (const char *name = familyOf(sorted->fonts[i]))
                out.insert(QByteArray(name).toLower());
        FcFontSetDestroy(sorted);
    }
    FcPatternDestroy(p);
    return out;
}

} // namespace

QByteArrayList QtFontConfig::interfaceFiles(FaceCatalogue &catalogue)
{
    // Qt knows a family by its face's first family name, in any case.
    QSet<QByteArray> families;
    QByteArray interfaceFamily;
    // The interface font, the desktop's and Qt's own default (sans-serif)
    // and the fixed-pitch one the help's code spans ask for.
    const QString asked[] = {FontSpec::interfaceFont().family, QStringLiteral("Default"),
                             QStringLiteral("sans-serif"), QStringLiteral("monospace")};
    for (const QString &name : asked) {
        const FaceCatalogue::Resolution r = catalogue.resolve(name, false, false);
        if (r.face < 0)
            continue;
        if (const char *family = familyOf(catalogue.face(r.face).pattern)) {
            families.insert(QByteArray(family).toLower());
            if (interfaceFamily.isEmpty())
                interfaceFamily = family;
        }
    }
    if (!interfaceFamily.isEmpty() && catalogue.config())
        families.unite(fallbackFamilies(catalogue.config(), interfaceFamily.constData()));

    QByteArrayList files;
    QSet<QByteArray> seen;
    for (int i = 0; i < catalogue.faceCount(); ++i) {
        const FaceCatalogue::FaceRecord &f = catalogue.face(i);
        if (!f.pattern || f.application)
            continue;
        const char *family = familyOf(f.pattern);
        if (!family || !families.contains(QByteArray(family).toLower()))
            continue;
        const QByteArray file(f.file);
        if (!seen.contains(file)) {
            seen.insert(file);
            files.append(file);
        }
    }
    return files;
}

QtFontConfig::QtFontConfig() : m_rules(std::async(std::launch::async, [] { return FcInitLoadConfig(); })) {}

QtFontConfig::~QtFontConfig()
{
    if (m_rules.valid())
        if (FcConfig *config = m_rules.get())
            FcConfigDestroy(config);
}

FcConfig *QtFontConfig::make(const QByteArrayList &files)
{
    // The configuration files as at start: the rules and the font folders.
    FcConfig *config = m_rules.valid() ? m_rules.get() : FcInitLoadConfig();
    if (!config)
        return nullptr;
    // Of the folders' faces only the given files get in: an accepted name
    // wins over the rejection of all. fontconfig asks the same of every
    // folder below a configured one, so the folders on the way to each file
    // are accepted too.
    QByteArray xml = "<?xml version=\"1.0\"?><fontconfig><selectfont><rejectfont><glob>*</glob></rejectfont>";
    QSet<QByteArray> accepted, wanted;
    for (const QByteArray &file : files) {
        // fontconfig's XML parser takes UTF-8 only: a file named otherwise
        // stays out, and joins Qt's database only if a QFont asks for it.
        if (!QUtf8StringView(file).isValidUtf8())
            continue;
        wanted.insert(file);
        for (qsizetype end = file.size(); end > 0; end = file.lastIndexOf('/', end - 1))
            accepted.insert(file.left(end));
    }
    if (!accepted.isEmpty()) {
        xml += "<acceptfont>";
        for (const QByteArray &name : std::as_const(accepted))
            xml += "<glob>" + globText(name) + "</glob>";
        xml += "</acceptfont>";
    }
    xml += "</selectfont></fontconfig>";
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(xml.constData()), FcFalse)
        || !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    // A configuration whose rules keep out a face the catalogue has would
    // leave Qt without the interface's fonts: Qt then fills from them all.
    if (FcFontSet *set = FcConfigGetFonts(config, FcSetSystem))
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8 *file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                wanted.remove(QByteArray(reinterpret_cast<const char *>(file)));
        }
    if (!wanted.isEmpty()) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}
