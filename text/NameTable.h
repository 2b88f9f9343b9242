#pragma once

#include "ByteView.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The strings of an sfnt `name` table, each taken from the best record that
// decodes: the English Windows Unicode record, then other Windows Unicode
// records (English ones first), then Mac Roman ones (English first), then
// Unicode-platform ones. A record that is broken (outside the table, an odd
// UTF-16 length, an unpaired surrogate, control characters) is passed over.
class NameTable {
public:
    struct Record {
        std::uint16_t platform = 0, encoding = 0, language = 0, nameId = 0;
        ByteView bytes;
    };

    NameTable() = default;
    explicit NameTable(ByteView table);
    explicit NameTable(std::vector<Record> records);

    // The decoded string of a name ID; empty when no record of it decodes.
    QString name(std::uint16_t nameId) const;
    // The first of the two IDs that has a string (16 before 1, say).
    QString name(std::uint16_t preferred, std::uint16_t fallback) const;
    // The records read here, by name ID and then best first.
    const std::vector<Record> &records() const { return m_records; }

    // A record's text, or nothing when its platform and encoding are not
    // ones decoded here or its bytes are broken.
    static std::optional<QString> decode(std::uint16_t platform, std::uint16_t encoding, ByteView bytes);
    // The character of a Mac Roman byte.
    static char16_t macRoman(std::uint8_t byte);

private:
    void sortRecords();

    std::vector<Record> m_records;
    // Each ID is looked up once (an fvar table may name thousands of
    // instances with one ID), and a table whose records all point at the
    // same long broken string stops being decoded after this many bytes.
    mutable QHash<std::uint16_t, QString> m_found;
    mutable std::size_t m_budget = std::size_t(4) << 20;
};
