/*
 * Checks the generated glyph records of the four fonts against the coverage sets and strip helpers
 * of FontTestSupport.h. Each covered code point is looked up and its size and header are checked.
 * Its stored four-byte header is then compared with the margins ComputedMargins measures from its
 * strip. kExceptions lists the records whose header and strip disagree, and FindException lets the
 * scan set them aside while counting that each was met. Further tests pin one ideograph, the
 * diaeresis byte for byte, and the caller's ownership of a lookup's vector.
 */
#include "FontTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace FontTest;

namespace
{
// The records whose stored header parts from their strip's own margins in one field.
struct HeaderException
{
    int iWidth;
    int32_t iCodePoint;
    // Margins are in the order left, right, top, bottom. In each entry the two differ in one
    // field; for example, 0x06D2 stores a bottom of 0 where the strip gives 3.
    Margins stored;
    Margins computed;
};

// Keyed by width as well as code point, since 0x533A is listed for both the 10 and the 13 dot
// font.
const HeaderException kExceptions[] = {
    {10, 0x06D2, {0, 0, 11, 0}, {0, 0, 11, 3}}, {10, 0x06D3, {0, 0, 6, 0}, {0, 0, 6, 3}},
    {10, 0x077A, {0, 0, 7, 0}, {0, 0, 7, 3}},   {10, 0x077B, {0, 0, 7, 0}, {0, 0, 7, 3}},
    {10, 0x3012, {1, 1, 2, 3}, {1, 1, 3, 3}},   {10, 0x533A, {0, 0, 2, 3}, {0, 0, 3, 3}},
    {10, 0xFB51, {2, 0, 0, 0}, {2, 0, 0, 8}},   {10, 0xFBAE, {0, 0, 11, 0}, {0, 0, 11, 3}},
    {10, 0xFBAF, {0, 0, 14, 0}, {0, 0, 14, 3}}, {10, 0xFBB0, {0, 0, 6, 0}, {0, 0, 6, 3}},
    {10, 0xFBB1, {0, 0, 9, 0}, {0, 0, 9, 3}},   {10, 0xFE82, {2, 0, 0, 0}, {2, 0, 0, 8}},
    {10, 0xFE84, {3, 0, 0, 0}, {3, 0, 0, 8}},   {10, 0xFE88, {3, 0, 4, 0}, {3, 0, 4, 3}},
    {10, 0xFE8E, {4, 0, 4, 0}, {4, 0, 4, 8}},   {13, 0x533A, {0, 0, 3, 2}, {0, 0, 3, 3}},
};

const HeaderException* FindException(int iWidth, int32_t iCodePoint)
{
    for (const HeaderException& e : kExceptions)
        if (e.iWidth == iWidth && e.iCodePoint == iCodePoint)
            return &e;
    return nullptr;
}

// Throws instead of returning a reference when no font has that width, so a kExceptions entry
// naming an unknown width fails loudly.
const Font& FontOfWidth(int iWidth)
{
    for (const Font& font : AllFonts())
        if (font.iWidth == iWidth)
            return font;
    throw std::logic_error("no such font");
}

TEST(FontRecords, EveryRecordHasTheFontsSizeAndIsNotBlank)
{
    size_t total = 0;
    for (const Font& font : AllFonts()) {
        SCOPED_TRACE(font.szName);
        for (int32_t cp : CoverageOf(font)) {
            uint32_t dwFlags = 0;
            const std::vector<unsigned char> record = font.Lookup(cp, &dwFlags);
            // ASSERT ends the test at a wrongly sized record, because ComputedMargins indexes 3 *
            // iWidth bytes past the header.
            ASSERT_EQ(record.size(), RecordSize(font)) << Hex(cp);
            total += record.size();
            // A left margin of 255 is how ComputedMargins reports a strip with no ink.
            EXPECT_NE(ComputedMargins(record, font.iWidth).iLeft, 255) << Hex(cp) << " is blank";
            for (int i = 0; i < 4; ++i)
                EXPECT_NE(record[i], 255) << Hex(cp) << " header byte " << i;
        }
    }
    // 885 narrow code points times (34 + 43 + 58) bytes is 119475; 92 wide ones times 76 bytes is
    // 6992; together they make 126467.
    EXPECT_EQ(total, 126467u);
}

TEST(FontRecords, StoredHeadersEqualTheStripsMarginsOutsideTheListedRecords)
{
    int iExceptionsSeen = 0;
    for (const Font& font : AllFonts()) {
        SCOPED_TRACE(font.szName);
        for (int32_t cp : CoverageOf(font)) {
            uint32_t dwFlags = 0;
            const std::vector<unsigned char> record = font.Lookup(cp, &dwFlags);
            ASSERT_EQ(record.size(), RecordSize(font));
            const Margins stored = StoredMargins(record);
            const Margins computed = ComputedMargins(record, font.iWidth);
            if (FindException(font.iWidth, cp) != nullptr) {
                ++iExceptionsSeen;
                // Only the mismatch is checked here; the next test pins both sides' values.
                EXPECT_FALSE(stored == computed) << Hex(cp);
            } else {
                EXPECT_EQ(ToString(stored), ToString(computed)) << Hex(cp);
            }
        }
    }
    // Sixteen hits means each of the sixteen entries lies in its font's coverage and was met once.
    EXPECT_EQ(iExceptionsSeen, 16);
}

TEST(FontRecords, ListedRecordsStoreTheirHeaderOverStripsWithTheListedMargins)
{
    for (const HeaderException& e : kExceptions) {
        SCOPED_TRACE(std::to_string(e.iWidth) + " dots, " + Hex(e.iCodePoint));
        uint32_t dwFlags = 0xFF;
        const std::vector<unsigned char> record = FontOfWidth(e.iWidth).Lookup(e.iCodePoint, &dwFlags);
        ASSERT_EQ(record.size(), static_cast<size_t>(4 + 3 * e.iWidth));
        EXPECT_EQ(ToString(StoredMargins(record)), ToString(e.stored));
        EXPECT_EQ(ToString(ComputedMargins(record, e.iWidth)), ToString(e.computed));
    }
}

TEST(FontRecords, Ideograph533AStoresItsOwnMarginsOnlyInThe18DotFont)
{
    uint32_t dwFlags = 0;
    const std::vector<unsigned char> record = LookupGlyph(g_Font18x24Glyphs, 0x533A, &dwFlags);
    ASSERT_EQ(record.size(), 58u);
    EXPECT_EQ(ToString(StoredMargins(record)), ToString(ComputedMargins(record, 18)));
    // The other two fonts store 2 where their strips give 3: the top in the 10 dot font, the
    // bottom in the 13 dot font.
    EXPECT_EQ(LookupGlyph(g_Font10x24Glyphs, 0x533A, &dwFlags)[2], 2);
    EXPECT_EQ(LookupGlyph(g_Font13x24Glyphs, 0x533A, &dwFlags)[3], 2);
}

TEST(FontRecords, DiaeresisIsTwoDotPairsOnRows3And4)
{
    // Column x starts at byte 4 + 3x. 0x18 sets rows 3 and 4 in columns 2, 3, 5 and 6, giving L 2,
    // R 10 - 1 - 6 = 3 and T 3. The lowest set bit of the merged 0x180000 is bit 19, stored as
    // 0x13.
    const std::vector<unsigned char> expected = {
        0x02, 0x03, 0x03, 0x13,                                                  // header
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x18, 0x00, 0x00,  // columns 0-3
        0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00,  // columns 4-7
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                                      // columns 8-9
    };
    uint32_t dwFlags = 0xFF;
    EXPECT_EQ(LookupGlyph(g_Font10x24Glyphs, 0x00A8, &dwFlags), expected);
    // The flags start at 0xFF, so this shows the lookup wrote 0 for this glyph.
    EXPECT_EQ(dwFlags, 0u);
}

// Each lookup hands out its own copy: what one caller does to its vector never reaches the
// font or another caller.
TEST(FontRecords, ResultIsACopyOwnedByTheCaller)
{
    uint32_t dwFlags = 0;
    std::vector<unsigned char> first = LookupGlyph(g_Font13x24Glyphs, 0x0627, &dwFlags);
    const std::vector<unsigned char> original = first;
    first.assign(first.size(), 0xEE);
    EXPECT_EQ(LookupGlyph(g_Font13x24Glyphs, 0x0627, &dwFlags), original);
}
}  // namespace
