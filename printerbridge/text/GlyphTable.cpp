#include "GlyphTable.h"

#include <algorithm>

std::vector<unsigned char> LookupGlyph(const GlyphTable& table, int32_t iCodePoint,
                                       uint32_t* pdwFlags)
{
    const GlyphEntry* pEnd = table.pEntries + table.nCount;
    const GlyphEntry* pFound =
        std::lower_bound(table.pEntries, pEnd, iCodePoint,
                         [](const GlyphEntry& entry, int32_t iWanted) { return entry.iCodePoint < iWanted; });
    if (pFound == pEnd || pFound->iCodePoint != iCodePoint)
    {
        *pdwFlags = 0;
        return {};
    }
    *pdwFlags = pFound->dwFlags;
    const unsigned char* pRecord =
        table.pRecords + static_cast<size_t>(pFound - table.pEntries) * table.nRecordSize;
    return std::vector<unsigned char>(pRecord, pRecord + table.nRecordSize);
}
