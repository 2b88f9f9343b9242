/*
 * Reads which code points a font file maps and groups them into Unicode blocks. FreeType walks the
 * character map through a stream of this code's own, and fromCodes() turns the result into a
 * sorted list without duplicates, cut into blocks by ICU's ranges. The lookups by code and by
 * index are binary searches that depend on that order. A file that cannot be read gives an empty
 * set.
 */
#include "FontCharacters.h"

#include "text/UnicodeName.h"

#include <QFile>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <unicode/uchar.h>
#include <unicode/ucpmap.h>

#include <algorithm>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char32_t LastCodePoint = 0x10FFFF;

// Surrogates are left out because they are halves of UTF-16 pairs and stand for no character
// alone.
bool isScalar(char32_t c)
{
    return c <= LastCodePoint && (c < 0xD800 || c > 0xDFFF);
}

// Read with pread rather than FreeType's memory map, so that a file cut
// short underneath gives read errors, not SIGBUS.
unsigned long readStream(FT_Stream stream, unsigned long offset, unsigned char *buffer, unsigned long count)
{
    const int fd = int(stream->descriptor.value);
    // For a count of 0 FreeType expects a status, where nonzero means failure, and not a number of
    // bytes.
    if (count == 0)   // a seek
        return offset <= stream->size ? 0 : 1;
    unsigned long done = 0;
    // pread may deliver less than asked, so it is repeated until done. An error or the end of the
    // file stops it, and the short count tells FreeType that the read failed.
    while (done < count) {
        const ssize_t n = ::pread(fd, buffer + done, count - done, off_t(offset + done));
        if (n <= 0)
            break;
        done += (unsigned long)n;
    }
    return done;
}

// Leaves the descriptor alone: mappedCodes() opened it and closes it after FreeType is finished.
void closeStream(FT_Stream) {}

// Any failure gives an empty list. The descriptor and the stream record on the stack must outlive
// the face that reads through them, so the face is released first, then the library, and the
// descriptor last.
std::vector<char32_t> mappedCodes(const QString &file, int index)
{
    std::vector<char32_t> codes;
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return codes;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    FT_Library library = nullptr;
    // The size test also covers a failed lseek, which returns -1.
    if (size > 0 && FT_Init_FreeType(&library) == 0) {
        FT_StreamRec stream{};
        stream.size = (unsigned long)size;
        stream.descriptor.value = fd;
        stream.read = readStream;
        stream.close = closeStream;
        FT_Open_Args args{};
        args.flags = FT_OPEN_STREAM;
        args.stream = &stream;
        FT_Face face = nullptr;
        if (FT_Open_Face(library, &args, index, &face) == 0) {
            // A symbol font carries its characters in the symbol map only.
            if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0
                || FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) {
                FT_UInt glyph = 0;
                FT_ULong c = FT_Get_First_Char(face, &glyph);
                // A damaged map could run backwards; codes only ever rise.
                FT_ULong previous = 0;
                bool first = true;
                // Glyph 0 marks the end of the map. `first` lets a map begin with code 0, which is
                // not greater than the initial `previous`.
                while (glyph != 0 && c <= LastCodePoint && (first || c > previous)) {
                    if (isScalar(char32_t(c)))
                        codes.push_back(char32_t(c));
                    previous = c;
                    first = false;
                    c = FT_Get_Next_Char(face, c, &glyph);
                }
            }
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
    }
    ::close(fd);
    return codes;
}

// Both ends are inclusive; `code` is ICU's number for the block.
struct BlockRange {
    char32_t first, last;
    int code;
};

// The code space as ICU cuts it into blocks (and the gaps between them,
// "No Block"), read once: a few hundred ranges.
const std::vector<BlockRange> &blockRanges()
{
    static const std::vector<BlockRange> ranges = [] {
        std::vector<BlockRange> out;
        UErrorCode status = U_ZERO_ERROR;
        const UCPMap *map = u_getIntPropertyMap(UCHAR_BLOCK, &status);
        if (U_FAILURE(status) || !map)
            return out;
        UChar32 start = 0;
        while (start <= UChar32(LastCodePoint)) {
            uint32_t value = 0;
            // Returns the last code point sharing the value at `start`. The final range ends at
            // 0x10FFFF, so the next start lies beyond it and ends the loop.
            const UChar32 end = ucpmap_getRange(map, start, UCPMAP_RANGE_NORMAL, 0, nullptr, nullptr, &value);
            if (end < start)
                break;
            out.push_back({char32_t(start), char32_t(end), int(value)});
            start = end + 1;
        }
        return out;
    }();
    return ranges;
}

BlockRange rangeOf(char32_t c)
{
    const std::vector<BlockRange> &ranges = blockRanges();
    // Finds the first range that begins after c, so the one before it is the candidate: U+0928
    // stops at the range from U+0980 and steps back to U+0900 to U+097F.
    const auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                                     [](char32_t v, const BlockRange &r) { return v < r.first; });
    // With no ranges read, the code point becomes a range of its own, so grouping still works.
    if (it == ranges.begin() || c > std::prev(it)->last)
        return {c, c, int(ublock_getCode(UChar32(c)))};
    return *std::prev(it);
}

} // namespace

FontCharacters FontCharacters::read(const QString &file, int index)
{
    if (file.isEmpty() || index < 0)
        return {};
    return fromCodes(mappedCodes(file, index));
}

FontCharacters FontCharacters::fromCodes(std::vector<char32_t> codes)
{
    FontCharacters out;
    // Filtered again here because callers may pass codes that did not come from mappedCodes().
    codes.erase(std::remove_if(codes.begin(), codes.end(), [](char32_t c) { return !isScalar(c); }), codes.end());
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    out.m_codes = std::move(codes);

    // Each pass takes in all codes up to the end of one range. Codes 0x41, 0x42 and 0x410 give a
    // block with start 0 and count 2, then one with start 2 and count 1. Advancing by at least 1
    // makes sure the loop ends.
    for (int i = 0; i < out.count();) {
        const BlockRange range = rangeOf(out.at(i));
        Block b;
        b.code = range.code;
        b.name = blockName(b.code);
        b.first = range.first;
        b.last = range.last;
        b.start = i;
        const auto end = std::upper_bound(out.m_codes.begin() + i, out.m_codes.end(), range.last);
        b.count = int(end - out.m_codes.begin()) - i;
        i += std::max(b.count, 1);
        out.m_blocks.push_back(std::move(b));
    }
    return out;
}

int FontCharacters::indexOf(char32_t code) const
{
    const auto it = std::lower_bound(m_codes.begin(), m_codes.end(), code);
    return it != m_codes.end() && *it == code ? int(it - m_codes.begin()) : -1;
}

// Finds the last block starting at or before the index: with starts 0 and 2, index 1 is in block 0
// and index 2 in block 1. There is no upper check, so an index past the end gives the last block.
int FontCharacters::blockOfIndex(int index) const
{
    if (m_blocks.empty() || index < 0)
        return -1;
    const auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), index,
                                     [](int i, const Block &b) { return i < b.start; });
    return int(it - m_blocks.begin()) - 1;
}

QString FontCharacters::blockName(int blockCode)
{
    const char *name = u_getPropertyValueName(UCHAR_BLOCK, blockCode, U_LONG_PROPERTY_NAME);
    if (!name)
        return QStringLiteral("No Block");
    // ICU's property names have underscores where the displayed name needs spaces.
    return QString::fromLatin1(name).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString FontCharacters::describe(char32_t code)
{
    // Padded to four digits, with longer codes kept whole: U+0041, but U+1F600.
    const QString hex = QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
    const QString name = UnicodeName::of(code);
    return name.isEmpty() ? hex : hex + QLatin1Char(' ') + name;
}

QString FontCharacters::text(char32_t code)
{
    if (!isScalar(code))
        return {};
    // Code points above U+FFFF become two QChars, so one character's text can have length 2.
    return QString::fromUcs4(&code, 1);
}
