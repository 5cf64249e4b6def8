/*
 * Tests the strip helpers of GlyphStrip.h on records built by MakeRecord. ShiftH moves whole
 * 3-byte columns sideways, ShiftV moves each column's 24 bits up or down, and CalcMarginDataVector
 * measures the four margins from the strip alone. Passing kOddHeader through each call shows the
 * header is copied unchanged and not consulted. The last test shows all three acting only on the
 * whole columns a record holds, whatever column count the caller passes.
 */
#include "text/GlyphStrip.h"
#include "GlyphTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
using namespace GlyphTestSupport;

Margins MarginsOf(const Record& record, int iColumns)
{
    // Starting at -1 exposes any margin the call leaves unwritten.
    Margins m{-1, -1, -1, -1};
    CalcMarginDataVector(record, iColumns, m.L, m.R, m.T, m.B);
    return m;
}

// Bytes that no computed margin can equal, to show the header is copied and never read.
const std::vector<unsigned char> kOddHeader = {0xEE, 0x01, 0x7F, 0x80};
// Column x has dots on rows x and 23 - x, so a shift shows in both halves of each word.
const std::vector<uint32_t> kFive = {0x800001, 0x400002, 0x200004, 0x100008, 0x080010};
const Margins kBlank{255, 255, 255, 255};

struct ShiftCase
{
    int iShift;
    std::vector<uint32_t> expected;
};

TEST(ShiftH, MovesColumnsSidewaysDroppingWhatLeavesTheCell)
{
    // Positive shifts move columns toward higher indices. Shifts of the width or more either way,
    // INT_MAX and INT_MIN included, give a blank strip.
    const ShiftCase cases[] = {
        {0, kFive},
        {2, {0, 0, 0x800001, 0x400002, 0x200004}},
        {-2, {0x200004, 0x100008, 0x080010, 0, 0}},
        {4, {0, 0, 0, 0, 0x800001}},
        {5, {0, 0, 0, 0, 0}},
        {-5, {0, 0, 0, 0, 0}},
        {9, {0, 0, 0, 0, 0}},
        {INT_MAX, {0, 0, 0, 0, 0}},
        {INT_MIN, {0, 0, 0, 0, 0}},
    };
    for (const ShiftCase& c : cases) {
        const Record shifted = ShiftH(MakeRecord(kFive, kOddHeader), c.iShift, 5);
        EXPECT_EQ(shifted, MakeRecord(c.expected, kOddHeader)) << "shift " << c.iShift;
    }
}

TEST(ShiftV, MovesEveryColumnUpOrDownDroppingRowsThatLeaveTheCell)
{
    const std::vector<uint32_t> columns = {0xF00001, 0x0F0F0F, 0x000000};
    // Positive shifts move bits toward bit 23, the top row. 0xF00001 up 4 keeps only its low dot,
    // now 0x000010; up 23, only bit 0 survives, as 0x800000.
    const ShiftCase cases[] = {
        {0, columns},
        {4, {0x000010, 0xF0F0F0, 0}},
        {-4, {0x0F0000, 0x00F0F0, 0}},
        {23, {0x800000, 0x800000, 0}},
        {-23, {0x000001, 0x000000, 0}},
        {24, {0, 0, 0}},
        {-24, {0, 0, 0}},
        {INT_MAX, {0, 0, 0}},
        {INT_MIN, {0, 0, 0}},
    };
    for (const ShiftCase& c : cases) {
        const Record shifted = ShiftV(MakeRecord(columns, kOddHeader), c.iShift, 3);
        EXPECT_EQ(shifted, MakeRecord(c.expected, kOddHeader)) << "shift " << c.iShift;
    }
}

TEST(CalcMarginDataVector, MeasuresTheStripNotTheHeader)
{
    // The diaeresis of the 10-dot font: two 2 x 2 dots on rows 3 and 4.
    const Record diaeresis =
        MakeRecord({0, 0, 0x180000, 0x180000, 0, 0x180000, 0x180000, 0, 0, 0}, {0x02, 0x03, 0x03, 0x13});
    const struct
    {
        const char* strName;
        Record record;
        int iColumns;
        Margins expected;
    } cases[] = {
        {"diaeresis", diaeresis, 10, {2, 3, 3, 19}},
        {"top left dot", MakeRecord({0x800000, 0, 0}, kOddHeader), 3, {0, 2, 0, 23}},
        {"bottom right dot", MakeRecord({0, 0, 0x000001}, kOddHeader), 3, {2, 0, 23, 0}},
        {"full cell", MakeRecord({0xFFFFFF, 0xFFFFFF}, kOddHeader), 2, {0, 0, 0, 0}},
        {"rows from different columns", MakeRecord({0x100000, 0, 0x000100, 0}, kOddHeader), 4, {0, 1, 3, 8}},
        {"blank strip", MakeRecord({0, 0, 0, 0}, kOddHeader), 4, kBlank},
        {"ink beyond W is not read", MakeRecord({0, 0, 0x800000}, kOddHeader), 2, kBlank},
    };
    // In the different-columns case, T 3 comes from column 0's 0x100000 and B 8 from column 2's
    // 0x000100. R is 4 - 1 - 2 = 1.
    for (const auto& c : cases)
        EXPECT_EQ(MarginsOf(c.record, c.iColumns), c.expected) << c.strName;
}

TEST(CalcMarginDataVector, FindsABlankStripAfterShiftsOfAWholeCell)
{
    const Record record = MakeRecord(kFive);
    // Shifts of 5, -7, 24 and -30 push every dot out of the cell, so each result measures as
    // blank.
    EXPECT_EQ(MarginsOf(ShiftH(record, 5, 5), 5), kBlank);
    EXPECT_EQ(MarginsOf(ShiftH(record, -7, 5), 5), kBlank);
    EXPECT_EQ(MarginsOf(ShiftV(record, 24, 5), 5), kBlank);
    EXPECT_EQ(MarginsOf(ShiftV(record, -30, 5), 5), kBlank);
}

TEST(GlyphStrip, ReadsAndWritesOnlyTheColumnsARecordHolds)
{
    // Two whole columns and one stray byte, while the caller claims ten columns.
    Record shortRecord = MakeRecord({0x000100, 0x800000}, kOddHeader);
    shortRecord.push_back(0xFF);
    // Only the two whole columns are read: T 0 from column 1 and B 8 from column 0. R is 2 - 1 - 1
    // = 0, measured against those two columns rather than ten.
    EXPECT_EQ(MarginsOf(shortRecord, 10), (Margins{0, 0, 0, 8}));
    Record expected = MakeRecord({0, 0x000100}, kOddHeader);
    expected.push_back(0xFF);
    // Both shifts keep the stray last byte as it is.
    EXPECT_EQ(ShiftH(shortRecord, 1, 10), expected);
    expected = MakeRecord({0x010000, 0}, kOddHeader);
    expected.push_back(0xFF);
    // Shifted up 8, 0x000100 becomes 0x010000 and column 1's top dot drops off.
    EXPECT_EQ(ShiftV(shortRecord, 8, 10), expected);

    const Record headerOnly = {1, 2};
    // Two bytes hold no full header and no column: they measure as blank, and both shifts return
    // them unchanged.
    EXPECT_EQ(MarginsOf(headerOnly, 10), kBlank);
    EXPECT_EQ(ShiftH(headerOnly, 1, 10), headerOnly);
    EXPECT_EQ(ShiftV(headerOnly, 1, 10), headerOnly);
}
}  // namespace
