/*
 * Describes a face with the sfnt readers first, and opens it with FreeType only when their result
 * asks for it. An sfnt face then has its decoded tables copied out and read by the same readers;
 * another kind is filled in from FreeType's own names, properties, embedding flags and charmap.
 * Library and face are made afresh in each call, so calls share no FreeType state. When FreeType
 * cannot open the bytes, the first result is returned unchanged.
 */
#include "FreeTypeFontInfo.h"

#include "SfntTables.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TYPE1_TABLES_H

#include <algorithm>
#include <memory>

namespace {

// Must outlive a Face opened from it: FT_Done_FreeType() also frees the faces still open, and
// FT_Done_Face() after that would touch freed memory.
struct Library {
    FT_Library lib = nullptr;
    Library() { FT_Init_FreeType(&lib); }
    ~Library() { if (lib) FT_Done_FreeType(lib); }
};

struct Face {
    FT_Face face = nullptr;
    ~Face() { if (face) FT_Done_Face(face); }
};

// The tables readSfntInfo() reads, loaded through FreeType (which decodes
// WOFF and WOFF2) into buffers kept here.
class LoadedTables {
public:
    explicit LoadedTables(FT_Face face)
    {
        for (std::uint32_t tag : {sfntTag("head"), sfntTag("maxp"), sfntTag("name"), sfntTag("OS/2"),
                                  sfntTag("cmap"), sfntTag("fvar"), sfntTag("GSUB"), sfntTag("GPOS")})
            load(face, tag);
        // Only whether these are there matters.
        FT_ULong count = 0;
        // With no tag pointer FreeType gives the number of tables instead of one table's length.
        if (FT_Sfnt_Table_Info(face, 0, nullptr, &count) == 0) {
            for (FT_UInt i = 0; i < count && i < 1024; ++i) {
                FT_ULong tag = 0, length = 0;
                // Tables loaded above keep their real bytes; another non-empty one gets a single
                // static byte, enough for has() without copying its content.
                if (FT_Sfnt_Table_Info(face, i, &tag, &length) == 0 && length > 0 && !tables.has(std::uint32_t(tag)))
                    tables.add(std::uint32_t(tag), ByteView(std::span(&marker, 1)));
            }
        }
    }
    SfntTables tables;

private:
    // Asked with length 0, FreeType only reports the table's size; the second call fills a buffer
    // of that size. A missing or empty table is not added.
    void load(FT_Face face, std::uint32_t tag)
    {
        FT_ULong length = 0;
        if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0)
            return;
        auto &buffer = m_buffers.emplace_back(std::make_unique<std::byte[]>(length));
        if (FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte *>(buffer.get()), &length) == 0)
            tables.add(tag, ByteView(std::span<const std::byte>(buffer.get(), length)));
    }
    // The views in tables point into these heap arrays, whose addresses stay put when the vector
    // grows.
    std::vector<std::unique_ptr<std::byte[]>> m_buffers;
    static constexpr std::byte marker{0};
};

QString latin1OrUtf8(const char *s)
{
    if (!s)
        return {};
    const QByteArray b(s);
    // Old font dictionaries are Latin-1, new ones often UTF-8.
    QString u = QString::fromUtf8(b);
    // A lone byte E9 is not valid UTF-8 and decodes to the replacement character, so the text is
    // read again as Latin-1, giving é; the pair C3 A9 gives é at once.
    return u.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(b) : u;
}

void readCodePoints(FT_Face face, FontFileInfo &out)
{
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
        return;
    std::vector<char32_t> codes;
    FT_UInt glyph = 0;
    // A charmap's codes come in increasing order; at most one per glyph
    // index and code keeps a broken one bounded.
    const std::size_t limit = std::size_t(face->num_glyphs) + 0x10000;
    for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0 && codes.size() < limit;
         c = FT_Get_Next_Char(face, c, &glyph)) {
        // Codes increase, so nothing after this one is Unicode either.
        if (c > 0x10FFFF)
            break;
        codes.push_back(char32_t(c));
    }
    std::sort(codes.begin(), codes.end());
    CmapCoverage cov;
    cov.platform = 3;
    cov.encoding = 1;
    for (char32_t c : codes) {
        // Codes 41, 42, 43, 61 (hex) give the ranges 41-43 and 61-61; a repeated code falls within
        // the last range and adds nothing.
        if (!cov.ranges.empty() && c <= cov.ranges.back().last + 1) {
            cov.ranges.back().last = std::max(cov.ranges.back().last, c);
            continue;
        }
        cov.ranges.push_back({c, c});
    }
    out.cmap = std::move(cov);
}

QString bdfString(FT_Face face, const char *property)
{
    BDF_PropertyRec p;
    if (FT_Get_BDF_Property(face, property, &p) == 0 && p.type == BDF_PROPERTY_TYPE_ATOM)
        return latin1OrUtf8(p.u.atom).trimmed();
    return {};
}

} // namespace

FontFileInfo readFontInfo(std::span<const std::byte> bytes, int faceIndex)
{
    FontFileInfo out = readFontFileInfo(bytes, faceIndex);
    if (!out.needsFreeType)
        return out;
    Library lib;
    Face f;
    // Bits above the low 16 pick a named instance in FreeType's face index; with them cut off,
    // 0x20001 opens face 1 itself.
    if (!lib.lib || FT_New_Memory_Face(lib.lib, reinterpret_cast<const FT_Byte *>(bytes.data()),
                                       FT_Long(bytes.size()), faceIndex & 0xFFFF, &f.face) != 0)
        return out;
    FT_Face face = f.face;
    const QString driver = QString::fromLatin1(FT_Get_Font_Format(face));
    if (out.container == FontFileInfo::Container::Unknown || out.container == FontFileInfo::Container::Compressed) {
        if (driver == QLatin1String("PCF"))
            out.outlines = FontFileInfo::Outlines::Bitmap;
        else if (driver == QLatin1String("BDF"))
            out.outlines = FontFileInfo::Outlines::Bitmap;
        else if (driver == QLatin1String("Type 1") || driver == QLatin1String("CID Type 1"))
            out.outlines = FontFileInfo::Outlines::Type1;
    }
    out.faceCount = int(face->num_faces);
    out.glyphCount = int(face->num_glyphs);
    if (FT_IS_SCALABLE(face) && face->units_per_EM >= 16)
        out.unitsPerEm = face->units_per_EM;

    if (FT_IS_SFNT(face)) {
        // WOFF, WOFF2 and sfnt-wrapped kinds: the decoded tables.
        const LoadedTables loaded(face);
        const FontFileInfo::Outlines outlines = out.outlines;
        readSfntInfo(loaded.tables, out);
        // The table readers may leave the outline kind Unknown; the one known before is put back
        // then.
        if (outlines != FontFileInfo::Outlines::Unknown && out.outlines == FontFileInfo::Outlines::Unknown)
            out.outlines = outlines;
        return out;
    }

    FontFileInfo::Names &n = out.names;
    n.family = latin1OrUtf8(face->family_name);
    n.subfamily = latin1OrUtf8(face->style_name);
    n.postScriptName = latin1OrUtf8(FT_Get_Postscript_Name(face));
    PS_FontInfoRec ps;
    if (FT_Get_PS_Font_Info(face, &ps) == 0) {
        n.fullName = latin1OrUtf8(ps.full_name);
        n.version = latin1OrUtf8(ps.version);
        n.copyright = latin1OrUtf8(ps.notice);
        if (ps.family_name && *ps.family_name)
            n.family = latin1OrUtf8(ps.family_name);
    }
    if (out.outlines == FontFileInfo::Outlines::Bitmap) {
        n.copyright = bdfString(face, "COPYRIGHT");
        n.manufacturer = bdfString(face, "FOUNDRY");
        n.fullName = bdfString(face, "FACE_NAME");
        if (n.fullName.isEmpty())
            n.fullName = bdfString(face, "FULL_NAME");
    }
    // FreeType gives 0 both for unrestricted embedding and for no information, so 0 is not
    // recorded.
    if (const FT_UShort fsType = FT_Get_FSType_Flags(face); fsType != 0)
        out.fsType = fsType;
    readCodePoints(face, out);
    return out;
}
