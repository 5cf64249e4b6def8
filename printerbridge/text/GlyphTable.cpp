/*
 * Finds a code point among a font's sorted entries by bisection. The entry's index then locates
 * its record, since the records follow the same order at nRecordSize bytes each.
 */
#include "GlyphTable.h"

#include <algorithm>

namespace
{
// The entry of the code point, or nullptr.
const GlyphEntry* FindEntry(const GlyphTable& table, int32_t iCodePoint)
{
    const GlyphEntry* pEnd = table.pEntries + table.nCount;
    const GlyphEntry* pFound =
        std::lower_bound(table.pEntries, pEnd, iCodePoint,
                         [](const GlyphEntry& entry, int32_t iWanted) { return entry.iCodePoint < iWanted; });
    // Only an exact match counts, so a code point that falls between two entries misses.
    return (pFound == pEnd || pFound->iCodePoint != iCodePoint) ? nullptr : pFound;
}
}  // namespace

std::vector<unsigned char> LookupGlyph(const GlyphTable& table, int32_t iCodePoint, uint32_t* pdwFlags)
{
    const GlyphEntry* pFound = FindEntry(table, iCodePoint);
    if (pFound == nullptr) {
        *pdwFlags = 0;
        return {};
    }
    *pdwFlags = pFound->dwFlags;
    // Example: the entry at index 5 of a 34-byte table has its record at byte 170.
    const unsigned char* pRecord = table.pRecords + static_cast<size_t>(pFound - table.pEntries) * table.nRecordSize;
    return std::vector<unsigned char>(pRecord, pRecord + table.nRecordSize);
}

bool HasGlyph(const GlyphTable& table, int32_t iCodePoint) { return FindEntry(table, iCodePoint) != nullptr; }
