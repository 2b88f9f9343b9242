/*
 * Turns the records of an sfnt `name` table into text on demand. Construction only gathers records
 * whose bytes lie inside the table; sortRecords() then drops the kinds rank() refuses and orders
 * the rest by name ID and rank, which name()'s binary search depends on. Decoding waits until
 * name() asks for an ID and tries that ID's records best first. name() is const yet changes
 * m_found and m_budget without a lock, so one object must not be asked from two threads at once.
 */
#include "NameTable.h"

#include <algorithm>
#include <array>

namespace {

// Mac OS Roman, 0x80..0xFF; the lower half is ASCII.
constexpr std::array<char16_t, 128> MacRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Lower is better; -1: not a record read here.
int rank(const NameTable::Record &r)
{
    // The low byte holds the primary language: 0x0809 (British) counts as English just as 0x0409
    // (US) does.
    const bool english = (r.language & 0xFF) == 0x09;
    switch (r.platform) {
    case 3:
        if (r.encoding != 0 && r.encoding != 1 && r.encoding != 10)
            return -1;
        // A symbol record (encoding 0) in US English gets rank 1 instead, behind a Unicode one.
        if (r.encoding != 0 && r.language == 0x409)
            return 0;
        return english ? 1 : 2;
    case 1:
        if (r.encoding != 0)
            return -1;
        return r.language == 0 ? 3 : 4;
    // Any encoding is accepted here, as in decode(); the two must agree on what is readable.
    case 0:
        return 5;
    default:
        return -1;
    }
}

// Text fit to show: no control characters but line breaks and tabs, and
// trailing NULs (a common padding) dropped.
std::optional<QString> clean(QString s)
{
    // Must come before the check below, which refuses NUL: "Abc" with two trailing NULs passes,
    // one with a NUL in the middle does not.
    while (s.endsWith(QChar(0)))
        s.chop(1);
    for (QChar c : s)
        if ((c.unicode() < 0x20 && c != u'\n' && c != u'\r' && c != u'\t') || c.unicode() == 0x7F
            || c.unicode() == 0xFFFF || c.unicode() == 0xFFFE)
            return std::nullopt;
    // Blank text counts as broken, so name() moves on to the next record.
    if (s.trimmed().isEmpty())
        return std::nullopt;
    return s;
}

} // namespace

char16_t NameTable::macRoman(std::uint8_t byte)
{
    // For example 0x8A is entry 10, U+00E4.
    return byte < 0x80 ? char16_t(byte) : MacRomanHigh[byte - 0x80];
}

NameTable::NameTable(ByteView table)
{
    // format 0 or 1; format 1's language-tag records are not needed.
    if (!table.has(0, 6) || table.u16(0) > 1)
        return;
    const std::size_t count = table.u16(2);
    const ByteView strings = table.from(table.u16(4));
    // The whole record array must fit, or no record is read; a single record with a bad string
    // range is merely skipped below.
    if (!table.has(6, count * 12))
        return;
    m_records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 12 * i;
        Record r;
        r.platform = table.u16(at);
        r.encoding = table.u16(at + 2);
        r.language = table.u16(at + 4);
        r.nameId = table.u16(at + 6);
        const std::size_t length = table.u16(at + 8), offset = table.u16(at + 10);
        if (!strings.has(offset, length))
            continue;
        r.bytes = strings.sub(offset, length);
        m_records.push_back(r);
    }
    sortRecords();
}

NameTable::NameTable(std::vector<Record> records) : m_records(std::move(records))
{
    sortRecords();
}

void NameTable::sortRecords()
{
    std::erase_if(m_records, [](const Record &r) { return rank(r) < 0; });
    // Stable, so records of equal rank keep the table's order.
    std::stable_sort(m_records.begin(), m_records.end(), [](const Record &a, const Record &b) {
        return a.nameId != b.nameId ? a.nameId < b.nameId : rank(a) < rank(b);
    });
}

std::optional<QString> NameTable::decode(std::uint16_t platform, std::uint16_t encoding, ByteView bytes)
{
    if (platform == 1) {
        if (encoding != 0)
            return std::nullopt;
        QString s(qsizetype(bytes.size()), Qt::Uninitialized);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            s[qsizetype(i)] = QChar(macRoman(bytes.u8(i)));
        return clean(std::move(s));
    }
    if (platform != 0 && !(platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10)))
        return std::nullopt;
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    QString s(qsizetype(bytes.size() / 2), Qt::Uninitialized);
    for (std::size_t i = 0; i < bytes.size() / 2; ++i)
        s[qsizetype(i)] = QChar(bytes.u16(2 * i));
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i).isHighSurrogate()) {
            if (i + 1 >= s.size() || !s.at(i + 1).isLowSurrogate())
                return std::nullopt;
            // Steps over the low half, which the next round would otherwise take for an unpaired
            // one.
            ++i;
        } else if (s.at(i).isLowSurrogate()) {
            return std::nullopt;
        }
    }
    return clean(std::move(s));
}

QString NameTable::name(std::uint16_t nameId) const
{
    if (auto found = m_found.constFind(nameId); found != m_found.constEnd())
        return *found;
    QString text;
    auto it = std::lower_bound(m_records.begin(), m_records.end(), nameId,
                               [](const Record &r, std::uint16_t id) { return r.nameId < id; });
    for (; it != m_records.end() && it->nameId == nameId; ++it) {
        // Ends the search even if a shorter record follows. With broken strings of 65534 bytes, 64
        // are decoded, 128 bytes of the 4 MiB remain, and the 65th stops here.
        if (it->bytes.size() > m_budget)
            break;
        // Charged before decoding, so failures use up the budget too.
        m_budget -= it->bytes.size();
        if (std::optional<QString> s = decode(it->platform, it->encoding, it->bytes)) {
            text = std::move(*s);
            break;
        }
    }
    // An empty result is stored as well, so a failed ID is not tried again.
    m_found.insert(nameId, text);
    return text;
}

QString NameTable::name(std::uint16_t preferred, std::uint16_t fallback) const
{
    QString s = name(preferred);
    return s.isEmpty() ? name(fallback) : s;
}
