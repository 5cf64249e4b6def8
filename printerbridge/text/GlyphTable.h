#pragma once
// The constant glyph data of one bitmap font and the lookup that all four fonts share.
//
// A glyph record is a 4-byte margin header (blank columns left and right, blank dot rows
// top and bottom) followed by the strip: W columns of 3 bytes, rows 0-7, 8-15 and 16-23,
// the top row in the most significant bit. Tables are read-only, so lookups may run on any
// thread at any time.

#include <cstddef>
#include <cstdint>
#include <vector>

struct GlyphEntry
{
    int32_t iCodePoint;
    uint32_t dwFlags;
};

struct GlyphTable
{
    const GlyphEntry* pEntries;  // sorted by code point, no code point twice
    size_t nCount;
    const unsigned char* pRecords;  // nCount records, in the order of pEntries
    size_t nRecordSize;             // 4 + 3 * W
};

// The record of the code point as a new vector and its flags in *pdwFlags; an empty vector
// and flags 0 when the table lacks it. Searches by bisection; nothing else is tried.
std::vector<unsigned char> LookupGlyph(const GlyphTable& table, int32_t iCodePoint, uint32_t* pdwFlags);

// Whether the table holds the code point, without copying its record.
bool HasGlyph(const GlyphTable& table, int32_t iCodePoint);
