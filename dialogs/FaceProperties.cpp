/*
 * Gathers what is known about one font face and turns it into plain text. read() maps the file,
 * has it parsed into info, derives script coverage from the character map and asks fontconfig for
 * languages. text() then formats that stored result without touching the file again, passing each
 * value through Lines, which drops empty ones. A missing fileSize is the sign that the file did
 * not open, and text() stops early on it.
 */
#include "FaceProperties.h"

#include "text/FreeTypeFontInfo.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

namespace {

class Lines {
public:
    // A line, unless the value is empty; a value of several lines goes on
    // with its later lines indented.
    void field(const char *label, const QString &value)
    {
        if (value.trimmed().isEmpty())
            return;
        QString v = value.trimmed();
        // Line ends are unified first, so that a CR LF pair counts as one break. Then "a", a blank
        // line and "b" become "a", an indented blank and an indented "b", and the lookahead strips
        // the indent from the blank one.
        v.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // Blank lines stay blank, with no indent.
        v.replace(QLatin1Char('\n'), QStringLiteral("\n    "))
            .replace(QRegularExpression(QStringLiteral("\n    (?=\n)")), QStringLiteral("\n"));
        m_text += QLatin1String(label) + QStringLiteral(": ") + v + QLatin1Char('\n');
    }
    void list(const char *label, const QStringList &items)
    {
        // An empty list leaves out its heading as well.
        if (items.isEmpty())
            return;
        m_text += QLatin1String(label) + QStringLiteral(":\n");
        for (const QString &i : items)
            m_text += QStringLiteral("    ") + i + QLatin1Char('\n');
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

QString number(double v)
{
    // Six significant digits without trailing zeros: 400.0 gives "400" and 62.5 gives "62.5".
    return QString::number(v, 'g', 6);
}

QString count(std::uint64_t n)
{
    // The C locale keeps the text the same whatever the user's regional settings.
    return QLocale::c().toString(qulonglong(n));
}

} // namespace

FaceProperties FaceProperties::read(const QString &family, const FamilyFace &face)
{
    FaceProperties p;
    p.family = family;
    p.face = face;
    QFile file(face.file);
    if (file.open(QIODevice::ReadOnly)) {
        // Set as soon as the file opens, before mapping: if the mapping fails, text() still
        // reports the size and goes on with whatever info holds by default.
        p.fileSize = file.size();
        if (uchar *bytes = file.map(0, file.size())) {
            p.info = readFontInfo(std::span(reinterpret_cast<const std::byte *>(bytes), std::size_t(file.size())),
                                  face.index);
            // p.info outlives the mapping, so it must not hold views into these bytes.
            file.unmap(bytes);
        } else if (file.size() == 0) {
            // An empty file cannot be mapped, so the parser gets an empty span instead and still
            // decides what info says about it.
            p.info = readFontInfo({}, face.index);
        }
    }
    // Without a character map, scripts stays empty and text() leaves out the whole list.
    if (p.info.cmap)
        p.scripts = scriptCoverage(p.info.cmap->ranges);
    p.languages = fontconfigLanguages(face.file, face.index);
    return p;
}

QString FaceProperties::text() const
{
    Lines l;
    const FontFileInfo::Names &n = info.names;
    l.field("Family", family);
    l.field("Style", face.style);
    l.field("Weight", weightText(face.weight));
    l.field("Width", widthText(face.width));
    l.field("Slant", slantText(face.slant));
    l.field("File", face.file);
    // The low 16 bits number the face within the file, the high bits the named instance: 0x20001
    // is face 1, instance 2. Face 0 is mentioned just for collections, where the number tells the
    // reader something.
    if ((face.index & 0xFFFF) != 0 || info.container == FontFileInfo::Container::Collection)
        l.field("Face index", QString::number(face.index & 0xFFFF));
    if (!fileSize) {
        l.field("Error", QStringLiteral("The file cannot be read."));
        return l.text();
    }
    l.field("File size", count(std::uint64_t(*fileSize)) + QStringLiteral(" bytes"));
    l.field("Format", info.formatText());
    // fontconfig numbers a variable font's named instances from 1.
    if (const std::size_t instance = std::size_t(face.index) >> 16; instance > 0) {
        // Instances count from 1 but the vector from 0, so instance 2 is instances[1]. An instance
        // out of range or without a name is shown by its number.
        const bool known = instance <= info.instances.size() && !info.instances[instance - 1].name.isEmpty();
        l.field("Named instance", known ? info.instances[instance - 1].name : QString::number(instance));
    }

    // These names come from the parsed file and may differ from the family and style above, which
    // came with the request.
    l.field("Family name", n.family);
    l.field("Subfamily name", n.subfamily);
    l.field("Full name", n.fullName);
    l.field("PostScript name", n.postScriptName);
    l.field("Version", n.version);
    l.field("Unique ID", n.uniqueId);
    l.field("Designer", n.designer);
    l.field("Designer URL", n.designerUrl);
    l.field("Manufacturer", n.manufacturer);
    l.field("Vendor URL", n.vendorUrl);
    l.field("Vendor ID", info.vendorId);
    l.field("Copyright", n.copyright);
    l.field("Trademark", n.trademark);
    l.field("Description", n.description);
    l.field("Licence", n.licence);
    l.field("Licence URL", n.licenceUrl);
    if (info.fsType)
        l.field("Embedding", embeddingText(*info.fsType).join(QStringLiteral(", ")));

    if (info.glyphCount)
        l.field("Glyphs", count(std::uint64_t(*info.glyphCount)));
    if (info.unitsPerEm)
        l.field("Units per em", QString::number(*info.unitsPerEm));

    QStringList axes;
    for (const VariationAxis &a : info.axes) {
        QString s = tagText(a.tag);
        if (!a.name.isEmpty())
            s += QStringLiteral(" (") + a.name + QLatin1Char(')');
        s += QStringLiteral(": %1 to %2, default %3").arg(number(a.minimum), number(a.maximum), number(a.defaultValue));
        if (a.hidden)
            s += QStringLiteral(", hidden");
        axes << s;
    }
    l.list("Variation axes", axes);
    QStringList instances;
    for (const NamedInstance &i : info.instances) {
        QStringList coords;
        // Coordinates pair with axes by position, as in "wght=700, wdth=100"; the loop stops at
        // the shorter of the two.
        for (std::size_t k = 0; k < i.coordinates.size() && k < info.axes.size(); ++k)
            coords << tagText(info.axes[k].tag) + QLatin1Char('=') + number(i.coordinates[k]);
        QString s = i.name.isEmpty() ? QStringLiteral("(unnamed)") : i.name;
        s += QStringLiteral(": ") + coords.join(QStringLiteral(", "));
        if (!i.postScriptName.isEmpty())
            s += QStringLiteral(" (") + i.postScriptName + QLatin1Char(')');
        instances << s;
    }
    l.list("Named instances", instances);

    // A map that holds nothing still gets a line with 0; a font without a map gets none.
    if (info.cmap)
        l.field("Code points mapped", count(info.cmap->count()));
    QStringList scriptLines;
    for (const ScriptCount &s : scripts)
        scriptLines << s.script + QStringLiteral(": ") + count(s.count);
    l.list("Scripts", scriptLines);
    l.field("Languages (fontconfig)", languages.join(QStringLiteral(", ")));
    QStringList layout;
    for (const ScriptFeatures &s : info.layout) {
        QStringList tags;
        for (std::uint32_t f : s.features)
            tags << tagText(f);
        // A script without features keeps its line, marked "(none)", so the reader still sees that
        // the font lists it.
        layout << tagText(s.script) + QStringLiteral(": ")
                      + (tags.isEmpty() ? QStringLiteral("(none)") : tags.join(QStringLiteral(", ")));
    }
    l.list("Layout features", layout);
    return l.text();
}
