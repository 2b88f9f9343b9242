#pragma once

#include "ByteView.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// The tables of one sfnt face by tag, each a view of its bytes. A table
// whose directory entry points outside the file is left out; of a tag listed
// twice the first counts.
class SfntTables {
public:
    std::uint32_t flavor = 0;   // 0x00010000, 'true', 'OTTO' or 'typ1'

    ByteView table(std::uint32_t tag) const;
    bool has(std::uint32_t tag) const { return !table(tag).empty(); }
    void add(std::uint32_t tag, ByteView bytes);
    const std::vector<std::pair<std::uint32_t, ByteView>> &all() const { return m_tables; }

private:
    std::vector<std::pair<std::uint32_t, ByteView>> m_tables;
};

// Where face `faceIndex` (its low 16 bits) of an sfnt file or collection
// keeps its tables; nothing when the bytes are not an sfnt font or the face
// is not in it.
std::optional<SfntTables> readSfntTables(ByteView file, int faceIndex);
// The number of faces in a `ttcf` collection; 0 when the bytes are not one.
int collectionFaceCount(ByteView file);
