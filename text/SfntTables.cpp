/*
 * Finds the tables of one face in an sfnt file or collection. readSfntTables() locates the face's
 * header, through the collection's offset list if there is one, and passes each directory record
 * to add(), which decides what is kept.
 */
#include "SfntTables.h"

#include <algorithm>

ByteView SfntTables::table(std::uint32_t tag) const
{
    for (const auto &[t, bytes] : m_tables)
        if (t == tag)
            return bytes;
    return {};
}

void SfntTables::add(std::uint32_t tag, ByteView bytes)
{
    // Since has() goes by a non-empty view, an empty entry does not block a later one with the
    // same tag.
    if (!bytes.empty() && !has(tag))
        m_tables.emplace_back(tag, bytes);
}

int collectionFaceCount(ByteView file)
{
    if (file.u32(0) != sfntTag("ttcf") || !file.has(0, 12))
        return 0;
    // Each face needs its offset in the header: a count larger than the file
    // can hold is cut to what it holds.
    const std::uint32_t count = file.u32(8);
    const std::size_t room = (file.size() - 12) / 4;
    // A file of 32 bytes has room for (32 - 12) / 4 = 5 faces, whatever its header claims. The cap
    // of 0x10000 matches the 16 bits of a face index.
    return int(std::min<std::size_t>(count, std::min<std::size_t>(room, 0x10000)));
}

std::optional<SfntTables> readSfntTables(ByteView file, int faceIndex)
{
    const int sub = faceIndex & 0xFFFF;
    std::size_t base = 0;
    if (file.u32(0) == sfntTag("ttcf")) {
        if (sub >= collectionFaceCount(file))
            return std::nullopt;
        base = file.u32(12 + 4 * std::size_t(sub));
    } else if (sub != 0) {
        return std::nullopt;
    }
    if (!file.has(base, 12))
        return std::nullopt;
    const std::uint32_t flavor = file.u32(base);
    if (flavor != 0x00010000 && flavor != sfntTag("true") && flavor != sfntTag("OTTO") && flavor != sfntTag("typ1"))
        return std::nullopt;
    const std::size_t numTables = file.u16(base + 4);
    if (!file.has(base + 12, numTables * 16))
        return std::nullopt;
    SfntTables out;
    out.flavor = flavor;
    for (std::size_t i = 0; i < numTables; ++i) {
        const std::size_t r = base + 12 + 16 * i;
        out.add(file.u32(r), file.sub(file.u32(r + 8), file.u32(r + 12)));
    }
    return out;
}
