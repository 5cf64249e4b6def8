#pragma once
// Text cells for the reordering tests: every cell gets its own pattern in bits 16 to 63
// (sign bit included), so a test can tell whether whole cells moved.

#include "TextTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace BidiTestSupport
{
inline TextCell OwnerBits(uint64_t index)
{
    // Bit 63 is set on every other cell; the rest spreads the index over the upper bits.
    const uint64_t spread = (index + 1) * 0x9E3779B97F4A7C15ull;
    return ((spread << 16) | (index % 2 == 0 ? 1ull << 63 : 0)) & ~TEXT_CELL_CHAR_MASK;
}

inline std::vector<TextCell> MakeCells(const std::vector<uint16_t>& chars)
{
    std::vector<TextCell> cells;
    for (size_t i = 0; i < chars.size(); ++i)
        cells.push_back(OwnerBits(i) | chars[i]);
    return cells;
}

// The cells in the order given: order[j] is the logical index of the cell at position j.
inline std::vector<TextCell> Permuted(const std::vector<TextCell>& cells, const std::vector<size_t>& order)
{
    std::vector<TextCell> result;
    for (size_t i : order)
        result.push_back(cells[i]);
    return result;
}
}  // namespace BidiTestSupport
