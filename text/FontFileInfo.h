#pragma once

#include "CmapCoverage.h"
#include "FvarTable.h"
#include "LayoutFeatures.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class SfntTables;

// What a font file says about one of its faces, read from its own bytes.
// A value the file lacks stays empty (or unset).
struct FontFileInfo {
    enum class Container { Unknown, Sfnt, Collection, Woff, Woff2, Type1, Bdf, Pcf, WinFnt, Compressed };
    enum class Outlines { Unknown, TrueType, Cff, Cff2, Type1, Bitmap };

    Container container = Container::Unknown;
    Outlines outlines = Outlines::Unknown;
    int faceCount = 1;          // faces in the file (a collection's count)
    QStringList colour;         // colour tables: "COLR", "CBDT", "sbix", "SVG"
    // Set when the sfnt readers do not read this kind of file and FreeType
    // must be asked (Type 1, bitmap formats, WOFF).
    bool needsFreeType = false;

    std::optional<int> glyphCount;
    std::optional<int> unitsPerEm;
    std::vector<VariationAxis> axes;
    std::vector<NamedInstance> instances;

    struct Names {
        QString family, subfamily, fullName, postScriptName, version, uniqueId;
        QString designer, designerUrl, manufacturer, vendorUrl;
        QString copyright, trademark, description, licence, licenceUrl;
    } names;
    QString vendorId;                     // OS/2 achVendID, blanks trimmed
    std::optional<std::uint16_t> fsType;  // OS/2 embedding permissions

    std::optional<CmapCoverage> cmap;
    std::vector<ScriptFeatures> layout;

    // The format in words: "TrueType", "OpenType (CFF)", "Type 1", ...
    QString formatText() const;
};

// Reads face `faceIndex` (its low 16 bits pick a collection's face) of a font
// file in memory: sfnt fonts and collections fully, other kinds by their
// signature only (needsFreeType). Whatever the bytes, it never reads out of
// bounds and its work and memory are bounded by the file's size.
FontFileInfo readFontFileInfo(std::span<const std::byte> bytes, int faceIndex);
// The sfnt part: what one face's tables say, into `out`.
void readSfntInfo(const SfntTables &tables, FontFileInfo &out);

// OS/2 fsType in words: the embedding licence ("Installable", "Restricted:
// may not be embedded", "Preview & Print", "Editable"), then the flags
// ("No subsetting", "Bitmap embedding only").
QStringList embeddingText(std::uint16_t fsType);
