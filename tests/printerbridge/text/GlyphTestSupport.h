#pragma once
// Hand-made glyph records for the renderer tests: a margin header followed by columns given
// as 24-bit values (top dot row in bit 23).

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

namespace GlyphTestSupport
{
using Record = std::vector<unsigned char>;

inline Record MakeRecord(const std::vector<uint32_t>& columns, const std::vector<unsigned char>& header = {0, 0, 0, 0})
{
    Record record(header);
    for (uint32_t column : columns) {
        record.push_back(static_cast<unsigned char>(column >> 16));
        record.push_back(static_cast<unsigned char>(column >> 8));
        record.push_back(static_cast<unsigned char>(column));
    }
    return record;
}

inline std::vector<uint32_t> Columns(const Record& record)
{
    std::vector<uint32_t> columns;
    for (size_t i = 4; i + 3 <= record.size(); i += 3)
        columns.push_back((uint32_t{record[i]} << 16) | (uint32_t{record[i + 1]} << 8) | record[i + 2]);
    return columns;
}

struct Margins
{
    int L, R, T, B;
    bool operator==(const Margins& o) const { return L == o.L && R == o.R && T == o.T && B == o.B; }
};

inline std::ostream& operator<<(std::ostream& out, const Margins& m)
{
    return out << "L " << m.L << " R " << m.R << " T " << m.T << " B " << m.B;
}
}  // namespace GlyphTestSupport
