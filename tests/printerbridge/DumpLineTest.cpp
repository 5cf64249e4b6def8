/*
 * Tests the two dump-line formatters. FormatText writes an offset, hex cells, padding and a
 * character column, and FormatHex writes a marked row of hex cells. Each writes into a caller's
 * buffer of the declared capacity, returns the length, and ends the text with a terminator and
 * CRLF.
 */
#include "DumpLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
std::string Text(const std::vector<unsigned char>& run, size_t dwOffset)
{
    // The length must stay below the capacity and be followed by a terminator, so the line fits
    // with room for its end.
    char line[DumpLine::TEXT_LINE_CAPACITY];
    const size_t len = DumpLine::FormatText(line, run.data(), run.size(), dwOffset);
    EXPECT_LT(len, sizeof line);
    EXPECT_EQ(line[len], '\0');
    return std::string(line, len);
}

TEST(DumpLineText, CellsBlanksAndCharacterColumn)
{
    // The three missing cells are padded with 13 three-space blanks, so the character column lines
    // up with a full line's. As the expected text shows, only 0x41 prints as itself here.
    EXPECT_EQ(Text({0x1B, 0x41, 0x25}, 0), "\t\t\t0000: 1B 41 25" + std::string(13 * 3, ' ') + "   .A.\r\n");
    std::vector<unsigned char> full(16);
    for (size_t i = 0; i < full.size(); ++i)
        full[i] = static_cast<unsigned char>(0x7A + i);  // z { | } ~ DEL and 0x80 up
    // Bytes 0x7A to 0x7E print as themselves, and DEL and every byte from 0x80 up show as dots.
    EXPECT_EQ(Text(full, 0x10), "\t\t\t0010: 7A 7B 7C 7D 7E 7F 80 81 82 83 84 85 86 87 88 89   z{|}~...........\r\n");
}

// The offset is the run's place in the whole buffer: it keeps counting past the 16 bits of
// its four-digit minimum and past the 31 bits of an int, where a dump of 2 GiB arrives.
TEST(DumpLineText, OffsetsGrowPastFourDigitsAndPastTwoGibibytes)
{
    struct Case
    {
        size_t dwOffset;
        const char* strExpected;
    };
    std::vector<Case> cases = {
        {0x0, "0000"},
        {0xFFF0, "FFF0"},
        {0x10000, "10000"},
        {0x7FFFFFF0, "7FFFFFF0"},
        {0x80000000, "80000000"},
        {0xFFFFFFF0, "FFFFFFF0"},
    };
    // The offsets past 32 bits are tested only where size_t is wider than 4 bytes.
    if (sizeof(size_t) > 4) {
        cases.push_back({static_cast<size_t>(0x100000000ull), "100000000"});
        cases.push_back({static_cast<size_t>(0xFFFFFFFFFFFFFFF0ull), "FFFFFFFFFFFFFFF0"});
    }
    for (const Case& c : cases)
        EXPECT_EQ(Text({0x41}, c.dwOffset),
                  std::string("\t\t\t") + c.strExpected + ": 41" + std::string(15 * 3, ' ') + "   A\r\n")
            << std::hex << c.dwOffset;
}

TEST(DumpLineHex, MarkAndOneCellPerByte)
{
    char line[DumpLine::HEX_LINE_CAPACITY];
    const unsigned char two[] = {0x00, 0xFF};
    size_t len = DumpLine::FormatHex(line, "<<", two, sizeof two);
    // The hex row starts with seven tabs and the mark, then one space and two uppercase digits per
    // byte.
    EXPECT_EQ(std::string(line, len), "\t\t\t\t\t\t\t<< 00 FF\r\n");

    std::vector<unsigned char> full(DumpLine::HEX_BYTES_PER_LINE, 0xAB);
    len = DumpLine::FormatHex(line, ">>", full.data(), full.size());
    std::string strCells;
    for (size_t i = 0; i < full.size(); ++i)
        strCells += " AB";
    EXPECT_EQ(std::string(line, len), "\t\t\t\t\t\t\t>>" + strCells + "\r\n");
    // A full row of HEX_BYTES_PER_LINE bytes still fits in HEX_LINE_CAPACITY.
    EXPECT_LT(len, sizeof line);
}
}  // namespace
