#pragma once
// What the font tests share: the four lookups side by side, the expected code point sets
// written out from the fonts' coverage tables (never read back from the generated data),
// and reading dots and margins out of a glyph record.

#include "text/FontGlyphTables.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace FontTest
{
struct Font
{
    const char* szName;
    int iWidth;
    const GlyphTable* pTable;

    std::vector<unsigned char> Lookup(int32_t iCodePoint, uint32_t* pdwFlags) const
    {
        return LookupGlyph(*pTable, iCodePoint, pdwFlags);
    }
};

constexpr int kHeight = 24;

inline const std::array<Font, 4>& AllFonts()
{
    static const std::array<Font, 4> fonts = {{
        {"10x24", 10, &g_Font10x24Glyphs},
        {"13x24", 13, &g_Font13x24Glyphs},
        {"18x24", 18, &g_Font18x24Glyphs},
        {"24x24", 24, &g_Font24x24Glyphs},
    }};
    return fonts;
}

inline std::array<Font, 3> NarrowFonts()
{
    const auto& all = AllFonts();
    return {{all[0], all[1], all[2]}};
}

struct Range
{
    int32_t iFirst;
    int32_t iLast;
};

inline std::set<int32_t> Expand(std::initializer_list<Range> ranges)
{
    std::set<int32_t> points;
    for (const Range& range : ranges)
        for (int32_t i = range.iFirst; i <= range.iLast; ++i)
            points.insert(i);
    return points;
}

// The 885 code points of the 10, 13 and 18 dot fonts.
inline const std::set<int32_t>& NarrowCoverage()
{
    // A table, laid out by hand.
    // clang-format off
    static const std::set<int32_t> points = Expand({
        // Latin-1 Supplement
        {0x00A5, 0x00A5}, {0x00A8, 0x00A8}, {0x00B7, 0x00B7},
        // Arabic
        {0x0601, 0x0615}, {0x0617, 0x061B}, {0x061D, 0x06D5}, {0x06D8, 0x06DC}, {0x06DF, 0x06E8},
        {0x06EA, 0x06FF},
        // Arabic Supplement, Extended-B, Extended-A
        {0x0750, 0x077F}, {0x0870, 0x088E}, {0x089C, 0x089F}, {0x08A0, 0x08D3}, {0x08D5, 0x08D9},
        {0x08E0, 0x08FF},
        // General Punctuation
        {0x2013, 0x2014}, {0x2018, 0x201A}, {0x201C, 0x201E}, {0x2020, 0x2022}, {0x2026, 0x2026},
        {0x2030, 0x2030}, {0x2039, 0x203A}, {0x203E, 0x203E},
        // Currency, letterlike, mathematical
        {0x20AC, 0x20AC}, {0x2122, 0x2122}, {0x2219, 0x221A}, {0x221E, 0x221E}, {0x2248, 0x2248},
        // Box drawing
        {0x2500, 0x2500}, {0x2502, 0x2502}, {0x250C, 0x250C}, {0x2510, 0x2510}, {0x2514, 0x2514},
        {0x2518, 0x2518}, {0x251C, 0x251C}, {0x2524, 0x2524}, {0x252C, 0x252C}, {0x2534, 0x2534},
        {0x253C, 0x253C}, {0x2550, 0x2551}, {0x2554, 0x2554}, {0x2557, 0x2557}, {0x255A, 0x255A},
        {0x255D, 0x255D}, {0x2560, 0x2560}, {0x2563, 0x2563}, {0x2566, 0x2566}, {0x2569, 0x2569},
        {0x256C, 0x256C},
        // Block elements, geometric shapes
        {0x2580, 0x2580}, {0x2584, 0x2584}, {0x2588, 0x2588}, {0x2591, 0x2593}, {0x25A0, 0x25A0},
        // CJK symbols and punctuation, Hiragana, Katakana
        {0x3001, 0x3002}, {0x300C, 0x300D}, {0x3012, 0x3012}, {0x3036, 0x3036}, {0x3099, 0x309C},
        {0x30A0, 0x30FF},
        // CJK unified ideographs
        {0x4EBA, 0x4EBA}, {0x5186, 0x5186}, {0x5206, 0x5206}, {0x533A, 0x533A}, {0x5E02, 0x5E02},
        {0x5E74, 0x5E74}, {0x65E5, 0x65E5}, {0x6642, 0x6642}, {0x6708, 0x6708}, {0x6751, 0x6751},
        {0x753A, 0x753A}, {0x79D2, 0x79D2},
        // Private use
        {0xE001, 0xE001}, {0xE003, 0xE009}, {0xE010, 0xE016}, {0xF8BE, 0xF8C0}, {0xF8F9, 0xF8FB},
        // Arabic Presentation Forms-A and -B
        {0xFB50, 0xFBC2}, {0xFBD3, 0xFBE9}, {0xFBFC, 0xFBFF}, {0xFE71, 0xFE71}, {0xFE73, 0xFE73},
        {0xFE77, 0xFE77}, {0xFE79, 0xFE79}, {0xFE7B, 0xFE7B}, {0xFE7D, 0xFE7D}, {0xFE7F, 0xFEF8},
        {0xFEFB, 0xFEFC},
    });
    // clang-format on
    return points;
}

// The 92 code points of the 24 dot font.
inline const std::set<int32_t>& WideCoverage()
{
    static const std::set<int32_t> points = Expand({{0x4DB6, 0x4DBF}, {0x9FA6, 0x9FB3}, {0x9FBC, 0x9FFF}});
    return points;
}

inline const std::set<int32_t>& CoverageOf(const Font& font)
{
    return font.iWidth == 24 ? WideCoverage() : NarrowCoverage();
}

inline size_t RecordSize(const Font& font) { return 4 + 3 * static_cast<size_t>(font.iWidth); }

// Dot (x, y) of a record's strip; y = 0 is the top row.
inline bool Dot(const std::vector<unsigned char>& record, int x, int y)
{
    const unsigned char byte = record[4 + 3 * x + y / 8];
    return (byte & (0x80 >> (y % 8))) != 0;
}

struct Margins
{
    int iLeft;
    int iRight;
    int iTop;
    int iBottom;

    bool operator==(const Margins& other) const
    {
        return iLeft == other.iLeft && iRight == other.iRight && iTop == other.iTop && iBottom == other.iBottom;
    }
};

inline std::string ToString(const Margins& m)
{
    return std::to_string(m.iLeft) + "," + std::to_string(m.iRight) + "," + std::to_string(m.iTop) + "," +
           std::to_string(m.iBottom);
}

inline Margins StoredMargins(const std::vector<unsigned char>& record)
{
    return {record[0], record[1], record[2], record[3]};
}

// The margins of the strip by the library's rule: 255 in all four for a blank strip.
inline Margins ComputedMargins(const std::vector<unsigned char>& record, int iWidth)
{
    uint32_t merged = 0;
    int iFirst = -1;
    int iLast = -1;
    for (int x = 0; x < iWidth; ++x) {
        const uint32_t value =
            (uint32_t{record[4 + 3 * x]} << 16) | (uint32_t{record[5 + 3 * x]} << 8) | record[6 + 3 * x];
        if (value != 0) {
            if (iFirst < 0)
                iFirst = x;
            iLast = x;
        }
        merged |= value;
    }
    if (merged == 0)
        return {255, 255, 255, 255};
    int iTop = 0;
    while (!(merged & (1u << (23 - iTop))))
        ++iTop;
    int iBottom = 0;
    while (!(merged & (1u << iBottom)))
        ++iBottom;
    return {iFirst, iWidth - 1 - iLast, iTop, iBottom};
}

inline std::string Hex(int32_t iCodePoint)
{
    char text[16];
    snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(iCodePoint));
    return text;
}
}  // namespace FontTest
