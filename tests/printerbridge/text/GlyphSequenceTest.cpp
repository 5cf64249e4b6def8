/*
 * Exercises WriteGlyphSequence, which turns one glyph record into a byte sequence that defines its
 * strip as a character and prints it. It can also write the glyph's margins and flags into a
 * _SWFONTINFO. Render runs it into a buffer pre-filled with UNTOUCHED, while Metrics and BytesOf
 * build and flatten the metrics. The tests cover the sequence layout, the backspace before
 * combining marks, sideways justification, and vertical attachment of a mark to the previous
 * cell's ink with merged margins. They also cover refusal of bad input. Expected strips are built
 * with ShiftH and ShiftV, which GlyphStripTest checks on their own.
 */
#include "text/GlyphSequence.h"
#include "GlyphTestSupport.h"
#include "text/GlyphFlags.h"
#include "text/GlyphStrip.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace GlyphTestSupport;

using Bytes = std::vector<unsigned char>;

// Both flags are needed for a mark to be moved toward the previous cell; either one alone leaves
// it in place.
constexpr uint32_t MARK = GLYPH_COMBINING | GLYPH_ATTACH_VERTICAL;

// Output buffers start filled with this byte, so that writes past the sequence show.
constexpr unsigned char UNTOUCHED = 0xCD;

struct Rendered
{
    int iResult;
    Bytes output;  // the whole buffer
    // A result of -1 is clamped to 0, giving an empty sequence instead of a negative offset.
    Bytes Sequence() const { return Bytes(output.begin(), output.begin() + std::max(iResult, 0)); }
    // The strip follows six define bytes: 0x1B 0x26 0x03, the code twice, and the column count.
    Bytes Strip(int iColumns) const { return Bytes(output.begin() + 6, output.begin() + 6 + 3 * iColumns); }
};

Rendered Render(const Record& record, uint32_t dwFlags, int iColumns, _SWFONTINFO* pMetrics = nullptr,
                int iJustification = SWFONT_JUSTIFY_NONE)
{
    Rendered r;
    // Eight spare bytes past the largest sequence let an overrun show as a changed UNTOUCHED byte.
    r.output.assign(GLYPH_SEQUENCE_MAX_SIZE + 8, UNTOUCHED);
    r.iResult = WriteGlyphSequence(record, dwFlags, iColumns, r.output.data(), pMetrics,
                                   static_cast<_SWFONT_JUSTIFICATION>(iJustification));
    return r;
}

// Drops the four header bytes, leaving the 3-byte columns as they appear in the output.
Bytes StripOf(const Record& record) { return Bytes(record.begin() + 4, record.end()); }

_SWFONTINFO Metrics(uint8_t L, uint8_t R, uint8_t T, uint8_t B, uint8_t combining = 0, uint8_t justifiable = 0)
{
    _SWFONTINFO m;
    m.LeftMargin = L;
    m.RightMargin = R;
    m.TopMargin = T;
    m.BottomMargin = B;
    m.Combining = combining;
    m.Justifiable = justifiable;
    return m;
}

Bytes BytesOf(const _SWFONTINFO& m)
{
    return {m.LeftMargin, m.RightMargin, m.TopMargin, m.BottomMargin, m.Combining, m.Justifiable};
}

// The diaeresis of the 10-dot font, byte for byte.
const Record kDiaeresis = {0x02, 0x03, 0x03, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x00,
                           0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x18, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST(WriteGlyphSequence, DefinesAndPrintsAGlyphOfWidth10)
{
    const Rendered r = Render(kDiaeresis, 0, 10);
    Bytes expected = {0x1B, 0x26, 0x03, 0x41, 0x41, 0x0A};
    expected.insert(expected.end(), kDiaeresis.begin() + 4, kDiaeresis.end());
    expected.insert(expected.end(), {0x1B, 0x25, 0x01, 0x41, 0x1B, 0x25, 0x00, 0x1B, 0x25, 0xAA});
    // 6 define bytes, 30 strip bytes and 10 trailing bytes make 46.
    ASSERT_EQ(r.iResult, 46);
    EXPECT_EQ(r.Sequence(), expected);
    EXPECT_EQ(r.output[46], UNTOUCHED);
}

TEST(WriteGlyphSequence, BacksUpOneCellBeforeACombiningMark)
{
    const Record wide = MakeRecord(std::vector<uint32_t>(24, 0x00FF00), {0, 0, 8, 8});
    const struct
    {
        const char* strName;
        Record record;
        uint32_t dwFlags;
        int iColumns;
        Bytes tail;  // everything after the strip
    } cases[] = {
        {"width 10, combining",
         kDiaeresis,
         GLYPH_COMBINING,
         10,
         {0x1B, 0x25, 0x01, 0x08, 0x41, 0x1B, 0x25, 0x00, 0x1B, 0x25, 0xAA}},
        {"width 10, attaching mark without metrics",
         kDiaeresis,
         MARK,
         10,
         {0x1B, 0x25, 0x01, 0x08, 0x41, 0x1B, 0x25, 0x00, 0x1B, 0x25, 0xAA}},
        {"width 24", wide, 0, 24, {0x1B, 0x25, 0x01, 0x80, 0x1B, 0x25, 0x00, 0x1B, 0x25, 0xAA}},
        {"width 24, combining",
         wide,
         GLYPH_COMBINING,
         24,
         {0x1B, 0x25, 0x01, 0x08, 0x80, 0x1B, 0x25, 0x00, 0x1B, 0x25, 0xAA}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strName);
        // With no metrics pointer, MARK gives the same tail as plain GLYPH_COMBINING: only the
        // 0x08 before the code is added.
        const Rendered r = Render(c.record, c.dwFlags, c.iColumns);
        // A 24-column glyph is defined and printed as code 0x80, a 10-column one as 0x41.
        const unsigned char code = c.iColumns == 24 ? 0x80 : 0x41;
        Bytes expected = {0x1B, 0x26, 0x03, code, code, static_cast<unsigned char>(c.iColumns)};
        expected.insert(expected.end(), c.record.begin() + 4, c.record.end());
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        ASSERT_EQ(r.iResult, static_cast<int>(expected.size()));
        EXPECT_EQ(r.Sequence(), expected);
        EXPECT_EQ(r.output[expected.size()], UNTOUCHED);
    }
    // The widest glyph with a backspace gives the longest sequence, 6 + 72 + 11 = 89 bytes, and
    // the test pins that as GLYPH_SEQUENCE_MAX_SIZE.
    EXPECT_EQ(Render(wide, GLYPH_COMBINING, 24).iResult, GLYPH_SEQUENCE_MAX_SIZE);
}

TEST(WriteGlyphSequence, RecordsTheStoredMarginsAndFlagsOfWhatItPrinted)
{
    // A stored header that differs from the strip is taken as it stands.
    const Record stored = MakeRecord({0, 0, 0x00FF00, 0}, {2, 1, 8, 0});
    const struct
    {
        uint32_t dwFlags;
        Bytes expected;
    } cases[] = {
        {0, {2, 1, 8, 0, 0, 0}},
        {GLYPH_COMBINING, {2, 1, 8, 0, 1, 0}},
        {GLYPH_JUSTIFIABLE, {2, 1, 8, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        // Starting from 7s and 1s shows each byte is overwritten. The strip's real bottom is 8,
        // yet the stored 0 is reported. The last two bytes become 1 only for GLYPH_COMBINING and
        // GLYPH_JUSTIFIABLE respectively.
        _SWFONTINFO metrics = Metrics(7, 7, 7, 7, 1, 1);
        Render(stored, c.dwFlags, 4, &metrics);
        EXPECT_EQ(BytesOf(metrics), c.expected) << "flags " << c.dwFlags;
    }
}

// A bar on rows 4 to 15, three columns wide, from the given column on (of 10).
Record AlefAt(int iFirst)
{
    std::vector<uint32_t> columns(10, 0);
    for (int i = iFirst; i < iFirst + 3; ++i)
        columns[i] = 0x0FFF00;
    // 0x0FFF00 sets bits 19 down to 8, rows 4 to 15. The header is therefore L iFirst, R 10 - 1 -
    // (iFirst + 2) = 7 - iFirst, T 4 and B 8, matching the strip.
    return MakeRecord(columns, {static_cast<unsigned char>(iFirst), static_cast<unsigned char>(7 - iFirst), 4, 8});
}
const Record kAlef = AlefAt(3);

TEST(WriteGlyphSequence, JustifiesOnlyJustifiableGlyphsUntilOneBlankColumnRemains)
{
    const struct
    {
        const char* strName;
        Record record;
        uint32_t dwFlags;
        int iJustification;
        // This is the expected ShiftH amount. A justifiable glyph moves toward the chosen side
        // until one blank column is left: left with L 3 gives -2, and right with R 4 gives +3.
        // Margins of 1 or 0 stay put, and justification values other than left and right do
        // nothing.
        int iShift;
    } cases[] = {
        {"left, 3 blank columns", kAlef, GLYPH_JUSTIFIABLE, SWFONT_JUSTIFY_LEFT, -2},
        {"right, 4 blank columns", kAlef, GLYPH_JUSTIFIABLE, SWFONT_JUSTIFY_RIGHT, 3},
        {"left, 1 blank column", AlefAt(1), GLYPH_JUSTIFIABLE, SWFONT_JUSTIFY_LEFT, 0},
        {"left, no blank column", AlefAt(0), GLYPH_JUSTIFIABLE, SWFONT_JUSTIFY_LEFT, 0},
        {"right, 1 blank column", AlefAt(6), GLYPH_JUSTIFIABLE, SWFONT_JUSTIFY_RIGHT, 0},
        {"none", kAlef, GLYPH_JUSTIFIABLE, SWFONT_JUSTIFY_NONE, 0},
        {"value 3", kAlef, GLYPH_JUSTIFIABLE, 3, 0},
        {"value -1", kAlef, GLYPH_JUSTIFIABLE, -1, 0},
        {"glyph not justifiable", kAlef, 0, SWFONT_JUSTIFY_LEFT, 0},
        {"combining glyph", kAlef, GLYPH_COMBINING, SWFONT_JUSTIFY_RIGHT, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strName);
        _SWFONTINFO metrics;
        const Rendered r = Render(c.record, c.dwFlags, 10, &metrics, c.iJustification);
        // Only the strip is compared, so the define bytes and tail play no part here.
        EXPECT_EQ(r.Strip(10), StripOf(ShiftH(c.record, c.iShift, 10)));
    }
}

TEST(WriteGlyphSequence, MeasuresTheMarginsOfAMovedGlyphAgain)
{
    // The stored header claims other margins than the strip has; a moved strip is measured.
    Record alef = kAlef;
    // Byte 3 is the stored bottom margin; zeroing it makes the header disagree with the strip's
    // real 8.
    alef[3] = 0;
    _SWFONTINFO metrics;
    Render(alef, GLYPH_JUSTIFIABLE, 10, &metrics, SWFONT_JUSTIFY_LEFT);
    // Shifted left by 2, L is 3 - 2 = 1 and R is 4 + 2 = 6. B is measured as 8 rather than taken
    // as the stored 0.
    EXPECT_EQ(BytesOf(metrics), (Bytes{1, 6, 4, 8, 0, 1}));
    Render(alef, GLYPH_JUSTIFIABLE, 10, &metrics, SWFONT_JUSTIFY_RIGHT);
    // Shifted right by 3: L 6, R 1, with the bottom measured again.
    EXPECT_EQ(BytesOf(metrics), (Bytes{6, 1, 4, 8, 0, 1}));
    Render(alef, GLYPH_JUSTIFIABLE, 10, &metrics, SWFONT_JUSTIFY_NONE);
    // Unmoved, the stored header, false bottom of 0 included, is reported as is.
    EXPECT_EQ(BytesOf(metrics), (Bytes{3, 4, 4, 0, 0, 1}));
}

// Marks with ink in columns 3 to 5 of 10 (L 3, R 4) on the given dot rows.
Record MarkOnRows(uint32_t dwRows, const std::vector<unsigned char>& header)
{
    return MakeRecord({0, 0, 0, dwRows, dwRows, dwRows, 0, 0, 0, 0}, header);
}
const Record kMarkAbove = MarkOnRows(0x0F0000, {3, 4, 4, 16});  // rows 4 to 7
// 0x00000C is bits 3 and 2, giving T 20 and B 2.
const Record kMarkBelow = MarkOnRows(0x00000C, {3, 4, 20, 2});  // rows 20 and 21

TEST(WriteGlyphSequence, AttachesAMarkWithinTwoRowsOfThePreviousCellAndMergesTheMargins)
{
    const struct
    {
        const char* strName;
        Record mark;
        _SWFONTINFO previous;
        // This is the expected ShiftV amount, with negative meaning down. The gap is previous T +
        // mark B - 24 for a mark above, or mark T + previous B - 24 for one below. A gap over 2 is
        // closed to 2, while 2 or less, overlap included, leaves the mark. New metrics are the
        // field-wise minimum, e.g. 1, 1, 14, 0 with the moved 3, 4, 8, 12 gives 1, 1, 8, 0.
        int iShift;
        Bytes expected;
    } cases[] = {
        // Gap above 14 + 16 - 24 = 6: down 4 rows, to T 8 and B 12; merged with 1, 1, 14, 0.
        {"mark above", kMarkAbove, Metrics(1, 1, 14, 0), -4, {1, 1, 8, 0, 1, 0}},
        // Gap below 20 + 10 - 24 = 6: up 4 rows, to T 16 and B 6; merged with 5, 5, 3, 10.
        {"mark below", kMarkBelow, Metrics(5, 5, 3, 10), 4, {3, 4, 3, 6, 1, 0}},
        {"gap of exactly 2 above", kMarkAbove, Metrics(6, 0, 10, 4), 0, {3, 0, 4, 4, 1, 0}},
        {"gap of exactly 2 below", kMarkBelow, Metrics(0, 6, 3, 6), 0, {0, 4, 3, 2, 1, 0}},
        {"overlap", kMarkAbove, Metrics(0, 0, 2, 0), 0, {0, 0, 2, 0, 1, 0}},
        {"previous ink on the bottom row only", kMarkAbove, Metrics(0, 0, 23, 0), -13, {0, 0, 17, 0, 1, 0}},
    };
    // In the last case 23 + 16 - 24 = 15, so the mark moves down 13 rows, to T 17.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strName);
        _SWFONTINFO metrics = c.previous;
        const Rendered r = Render(c.mark, MARK, 10, &metrics);
        EXPECT_EQ(r.Strip(10), StripOf(ShiftV(c.mark, c.iShift, 10)));
        EXPECT_EQ(BytesOf(metrics), c.expected);
    }
}

TEST(WriteGlyphSequence, LeavesAMarkAloneWhenThereIsNothingToAttachTo)
{
    const struct
    {
        const char* strName;
        uint32_t dwFlags;
        // A previous margin of 255 is the blank-strip value, which leaves no ink to attach to.
        _SWFONTINFO previous;
    } cases[] = {
        {"combining but not attaching", GLYPH_COMBINING, Metrics(1, 1, 14, 0)},
        {"attaching flag without combining", GLYPH_ATTACH_VERTICAL, Metrics(1, 1, 14, 0)},
        {"emptied metrics", MARK, _SWFONTINFO()},
        {"previous left margin not set", MARK, Metrics(255, 1, 14, 0)},
        {"previous bottom margin not set", MARK, Metrics(1, 1, 14, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strName);
        _SWFONTINFO metrics = c.previous;
        const Rendered r = Render(kMarkAbove, c.dwFlags, 10, &metrics);
        EXPECT_EQ(r.Strip(10), StripOf(kMarkAbove));
        // The mark's own stored header is reported unmoved, and the combining byte follows
        // GLYPH_COMBINING alone.
        EXPECT_EQ(BytesOf(metrics), (Bytes{3, 4, 4, 16, static_cast<unsigned char>(c.dwFlags & GLYPH_COMBINING), 0}));
    }
}

TEST(WriteGlyphSequence, RefusesAMissingOutputOrARecordThatDoesNotHoldItsColumns)
{
    const struct
    {
        const char* strName;
        Record record;
        int iColumns;
    } cases[] = {
        {"one byte short", Record(kDiaeresis.begin(), kDiaeresis.end() - 1), 10},
        {"one column too many", MakeRecord(std::vector<uint32_t>(11, 0x00FF00)), 10},
        {"empty", Record{}, 10},
        {"no columns", Record{0, 0, 0, 0}, 0},
        {"wider than a user-defined character", MakeRecord(std::vector<uint32_t>(25, 0x00FF00)), 25},
    };
    // A record must hold exactly 4 + 3 * iColumns bytes with 1 to 24 columns. Records of 33, 37, 0
    // and 4 bytes fail here, as does a 25-column one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strName);
        _SWFONTINFO metrics = Metrics(1, 2, 3, 4, 1, 1);
        const Rendered r = Render(c.record, MARK, c.iColumns, &metrics);
        EXPECT_EQ(r.iResult, -1);
        // On refusal the output buffer is untouched and the metrics keep their values.
        EXPECT_EQ(r.output, Bytes(r.output.size(), UNTOUCHED));
        EXPECT_EQ(BytesOf(metrics), (Bytes{1, 2, 3, 4, 1, 1}));
    }
    _SWFONTINFO metrics = Metrics(1, 2, 3, 4, 1, 1);
    // A null output is refused in the same way, leaving the metrics as they were.
    EXPECT_EQ(WriteGlyphSequence(kDiaeresis, 0, 10, nullptr, &metrics, SWFONT_JUSTIFY_NONE), -1);
    EXPECT_EQ(BytesOf(metrics), (Bytes{1, 2, 3, 4, 1, 1}));
}
}  // namespace
