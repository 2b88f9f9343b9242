#pragma once

#include <QString>

#include <vector>

// Every character a face maps, in code point order, grouped by Unicode
// block: what its Unicode character map (or, lacking one, its symbol map)
// holds, read with FreeType. A file that cannot be read maps nothing.
class FontCharacters {
public:
    struct Block {
        int code = 0;          // ICU's UBlockCode
        QString name;          // "Latin 1 Supplement"
        char32_t first = 0;    // the block's own range, mapped or not
        char32_t last = 0;
        int start = 0;         // index of its first mapped code point
        int count = 0;         // code points mapped in it
    };

    FontCharacters() = default;
    // The face `index` of a font file.
    static FontCharacters read(const QString &file, int index);
    // From code points in any order; duplicates, surrogates and values past
    // U+10FFFF are dropped.
    static FontCharacters fromCodes(std::vector<char32_t> codes);

    const std::vector<char32_t> &codes() const { return m_codes; }
    int count() const { return int(m_codes.size()); }
    bool isEmpty() const { return m_codes.empty(); }
    char32_t at(int index) const { return m_codes[std::size_t(index)]; }
    // The index of a code point, or -1 when the face does not map it.
    int indexOf(char32_t code) const;

    const std::vector<Block> &blocks() const { return m_blocks; }
    // The block holding the code point at an index (an index into blocks()).
    int blockOfIndex(int index) const;

    // The block's name as ICU calls it, underscores as spaces.
    static QString blockName(int blockCode);
    // "U+0928 DEVANAGARI LETTER NA": the code point and its Unicode name.
    static QString describe(char32_t code);
    // The character as text (two UTF-16 units above U+FFFF).
    static QString text(char32_t code);

private:
    std::vector<char32_t> m_codes;
    std::vector<Block> m_blocks;
};
