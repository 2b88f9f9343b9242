/*
 * Identifies a font file by its leading bytes and gathers what one face's tables say.
 * readFontFileInfo() tests the signatures first; kinds whose tables are not read here return early
 * with needsFreeType set. The rest goes through readSfntTables(), and readSfntInfo() fills in
 * outlines, names, metrics, axes and coverage from the tables found. formatText() and
 * embeddingText() then put the collected values into words.
 */
#include "FontFileInfo.h"

#include "NameTable.h"
#include "SfntTables.h"

#include <cstring>

namespace {

// The length check comes before memcmp so that a file shorter than the signature simply fails to
// match. Since strlen measures the text, a signature cannot contain a zero byte.
bool startsWith(ByteView b, const char *text)
{
    const std::size_t n = std::strlen(text);
    if (!b.has(0, n))
        return false;
    return std::memcmp(b.bytes().data(), text, n) == 0;
}

// Judges by the version tag alone, which tells less than the tables do; readSfntInfo() uses it
// only when no table has settled the matter.
FontFileInfo::Outlines outlinesOf(std::uint32_t flavor)
{
    if (flavor == sfntTag("OTTO"))
        return FontFileInfo::Outlines::Cff;
    if (flavor == 0x00010000 || flavor == sfntTag("true"))
        return FontFileInfo::Outlines::TrueType;
    return FontFileInfo::Outlines::Unknown;
}

} // namespace

// The first entry is the licence and the independent flags follow: 0x0108 gives "Editable" and "No
// subsetting", and 0 gives just "Installable".
QStringList embeddingText(std::uint16_t fsType)
{
    QStringList out;
    // Bits 1..3 exclude each other; where a font sets several, the least
    // restrictive applies.
    if (fsType & 0x8)
        out << QStringLiteral("Editable");
    else if (fsType & 0x4)
        out << QStringLiteral("Preview & Print");
    else if (fsType & 0x2)
        out << QStringLiteral("Restricted: may not be embedded");
    else
        out << QStringLiteral("Installable");
    if (fsType & 0x100)
        out << QStringLiteral("No subsetting");
    if (fsType & 0x200)
        out << QStringLiteral("Bitmap embedding only");
    return out;
}

QString FontFileInfo::formatText() const
{
    // Stays empty for unknown outlines, which the second switch takes as the cue to name the
    // container alone.
    QString kind;
    switch (outlines) {
    case Outlines::TrueType: kind = QStringLiteral("TrueType"); break;
    case Outlines::Cff: kind = QStringLiteral("OpenType (CFF)"); break;
    case Outlines::Cff2: kind = QStringLiteral("OpenType (CFF2)"); break;
    case Outlines::Type1: kind = QStringLiteral("Type 1"); break;
    case Outlines::Bitmap: kind = QStringLiteral("Bitmap"); break;
    case Outlines::Unknown: break;
    }
    QString s;
    switch (container) {
    case Container::Sfnt: s = kind.isEmpty() ? QStringLiteral("sfnt") : kind; break;
    case Container::Collection:
        // Four TrueType faces read "TrueType collection of 4 faces".
        s = (kind.isEmpty() ? QStringLiteral("sfnt") : kind) + QStringLiteral(" collection of %1 faces").arg(faceCount);
        break;
    case Container::Woff: s = kind.isEmpty() ? QStringLiteral("WOFF") : QStringLiteral("WOFF, ") + kind; break;
    case Container::Woff2: s = kind.isEmpty() ? QStringLiteral("WOFF2") : QStringLiteral("WOFF2, ") + kind; break;
    case Container::Type1: s = QStringLiteral("Type 1"); break;
    case Container::Bdf: s = QStringLiteral("Bitmap (BDF)"); break;
    case Container::Pcf: s = QStringLiteral("Bitmap (PCF)"); break;
    case Container::WinFnt: s = QStringLiteral("Bitmap (Windows FNT)"); break;
    case Container::Compressed: s = kind.isEmpty() ? QStringLiteral("Compressed") : kind + QStringLiteral(", compressed"); break;
    case Container::Unknown: s = kind.isEmpty() ? QStringLiteral("Unknown") : kind; break;
    }
    if (!colour.isEmpty())
        s += QStringLiteral(", colour (") + colour.join(QStringLiteral(", ")) + QLatin1Char(')');
    return s;
}

// Colour names are appended, so `out` should arrive with an empty list. Outlines already set by
// the caller survive unless one of the tables tested first says otherwise.
void readSfntInfo(const SfntTables &t, FontFileInfo &out)
{
    // Outline tables are tested before bitmap ones because a font may carry both, such as glyf
    // with CBDT for colour; it then counts as an outline font, and the colour list still names the
    // CBDT table.
    if (t.has(sfntTag("CFF2")))
        out.outlines = FontFileInfo::Outlines::Cff2;
    else if (t.has(sfntTag("CFF ")))
        out.outlines = FontFileInfo::Outlines::Cff;
    else if (t.has(sfntTag("glyf")))
        out.outlines = FontFileInfo::Outlines::TrueType;
    else if (t.has(sfntTag("EBDT")) || t.has(sfntTag("bdat")) || t.has(sfntTag("CBDT")) || t.has(sfntTag("sbix")))
        out.outlines = FontFileInfo::Outlines::Bitmap;
    else if (out.outlines == FontFileInfo::Outlines::Unknown)
        out.outlines = outlinesOf(t.flavor);
    const std::pair<std::uint32_t, const char *> colourTables[] = {
        {sfntTag("COLR"), "COLR"}, {sfntTag("CBDT"), "CBDT"}, {sfntTag("sbix"), "sbix"}, {sfntTag("SVG "), "SVG"}};
    for (const auto &[tag, name] : colourTables)
        if (t.has(tag))
            out.colour << QString::fromLatin1(name);

    // The glyph count is the two bytes at offset 4, hence the six bytes required.
    if (const ByteView maxp = t.table(sfntTag("maxp")); maxp.has(0, 6))
        out.glyphCount = maxp.u16(4);
    if (const ByteView head = t.table(sfntTag("head")); head.has(0, 54)) {
        const int upem = head.u16(18);
        // The OpenType range for units per em. Anything else, zero included, leaves the value
        // unset, so code that divides by a set value does not meet zero.
        if (upem >= 16 && upem <= 16384)
            out.unitsPerEm = upem;
    }

    const NameTable names(t.table(sfntTag("name")));
    FontFileInfo::Names &n = out.names;
    // Name IDs 16 and 17 are the typographic family and subfamily; 1 and 2 are the older pair,
    // made for families of at most four styles.
    n.family = names.name(16, 1);
    n.subfamily = names.name(17, 2);
    n.fullName = names.name(4);
    n.postScriptName = names.name(6);
    n.version = names.name(5);
    n.uniqueId = names.name(3);
    n.designer = names.name(9);
    n.designerUrl = names.name(12);
    n.manufacturer = names.name(8);
    n.vendorUrl = names.name(11);
    n.copyright = names.name(0);
    n.trademark = names.name(7);
    n.description = names.name(10);
    n.licence = names.name(13);
    n.licenceUrl = names.name(14);

    if (const ByteView os2 = t.table(sfntTag("OS/2")); os2.has(0, 10)) {
        out.fsType = os2.u16(8);
        // Checked separately from fsType, so a table cut off before the vendor ID still yields the
        // permissions.
        if (os2.has(58, 4)) {
            QString id;
            for (std::size_t i = 58; i < 62; ++i) {
                const std::uint8_t c = os2.u8(i);
                // Bytes outside printable ASCII become blanks, so an ID padded with zeros, "AB"
                // and two zero bytes, trims to "AB".
                id += (c >= 0x20 && c < 0x7F) ? QChar(QLatin1Char(char(c))) : QChar(u' ');
            }
            out.vendorId = id.trimmed();
        }
    }

    // Needs the name table built above, since axes and instances refer to their names by ID.
    const FvarTable fvar = readFvar(t.table(sfntTag("fvar")), names);
    out.axes = fvar.axes;
    out.instances = fvar.instances;

    out.cmap = readCmapCoverage(t.table(sfntTag("cmap")));
    readLayoutFeatures(t.table(sfntTag("GSUB")), out.layout);
    readLayoutFeatures(t.table(sfntTag("GPOS")), out.layout);
}

FontFileInfo readFontFileInfo(std::span<const std::byte> bytes, int faceIndex)
{
    FontFileInfo out;
    const ByteView file(bytes);
    const std::uint32_t sig = file.u32(0);
    if (sig == sfntTag("wOFF") || sig == sfntTag("wOF2")) {
        out.container = sig == sfntTag("wOFF") ? FontFileInfo::Container::Woff : FontFileInfo::Container::Woff2;
        // A WOFF header repeats the font's own version tag at offset 4, so the outline kind can be
        // told without unpacking the tables.
        out.outlines = outlinesOf(file.u32(4));
        out.needsFreeType = true;
        return out;
    }
    if (file.u8(0) == 0x80 && file.u8(1) == 0x01) {   // PFB segment header
        out.container = FontFileInfo::Container::Type1;
        out.outlines = FontFileInfo::Outlines::Type1;
        out.needsFreeType = true;
        return out;
    }
    // The PCF signature is written as two literals because a hex escape takes in every hex digit
    // after it, and the f and c of "fcp" would be swallowed. The last entry is the gzip signature;
    // what is packed inside stays unknown.
    const struct { const char *signature; FontFileInfo::Container container; FontFileInfo::Outlines outlines; } kinds[] = {
        {"%!PS-AdobeFont", FontFileInfo::Container::Type1, FontFileInfo::Outlines::Type1},
        {"%!FontType1", FontFileInfo::Container::Type1, FontFileInfo::Outlines::Type1},
        {"STARTFONT", FontFileInfo::Container::Bdf, FontFileInfo::Outlines::Bitmap},
        {"\x01" "fcp", FontFileInfo::Container::Pcf, FontFileInfo::Outlines::Bitmap},
        {"MZ", FontFileInfo::Container::WinFnt, FontFileInfo::Outlines::Bitmap},
        {"\x1f\x8b", FontFileInfo::Container::Compressed, FontFileInfo::Outlines::Unknown},
    };
    for (const auto &k : kinds) {
        if (startsWith(file, k.signature)) {
            out.container = k.container;
            out.outlines = k.outlines;
            out.needsFreeType = true;
            return out;
        }
    }
    if (sig == sfntTag("ttcf")) {
        out.container = FontFileInfo::Container::Collection;
        out.faceCount = collectionFaceCount(file);
    } else {
        out.container = FontFileInfo::Container::Sfnt;
    }
    const std::optional<SfntTables> tables = readSfntTables(file, faceIndex);
    if (!tables) {
        // Sfnt was only assumed for want of another signature, so it is withdrawn when no tables
        // can be read. A collection was recognised by its tag and keeps its container and face
        // count.
        if (out.container == FontFileInfo::Container::Sfnt)
            out.container = FontFileInfo::Container::Unknown;
        out.needsFreeType = true;
        return out;
    }
    // Set before readSfntInfo(), which would otherwise find no outline table and get Unknown from
    // this flavor. There is no early return, so names and other tables are still read.
    if (tables->flavor == sfntTag("typ1")) {
        out.outlines = FontFileInfo::Outlines::Type1;
        out.needsFreeType = true;
    }
    readSfntInfo(*tables, out);
    return out;
}
