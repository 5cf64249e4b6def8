/*
 * Checks the glyph tables through the FontTest helpers: each font's lookup answers exactly its
 * coverage set, and the presence test agrees with the lookup. Flags must match hand-laid tables,
 * misses must clear the flags, and the narrow and wide fonts must share no code point. The three
 * narrow fonts share one coverage and one set of flags; the 24-dot font's glyphs carry no flags.
 */
#include "FontTestSupport.h"
#include "text/GlyphFlags.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

using namespace FontTest;

namespace
{
// Every code point of the Basic Multilingual Plane, plus a stretch above it, through the
// public lookup: the set that answers must be exactly the font's coverage.
std::set<int32_t> AnsweredCodePoints(const Font& font)
{
    std::set<int32_t> answered;
    for (int32_t cp = 0; cp <= 0x10FFF; ++cp) {
        uint32_t dwFlags = 0;
        if (!font.Lookup(cp, &dwFlags).empty())
            answered.insert(cp);
    }
    return answered;
}

// The sets are tried in order: combining, vertical, then justifiable. A code point in none of them
// gets 0.
uint32_t ExpectedNarrowFlags(int32_t iCodePoint)
{
    static const std::set<int32_t> combining = Expand({{0x3099, 0x309A}});
    // A table, laid out by hand.
    // clang-format off
    static const std::set<int32_t> vertical = Expand({
        {0x0610, 0x0615}, {0x061A, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D8, 0x06DC},
        {0x06DF, 0x06E8}, {0x06EA, 0x06ED}, {0x089C, 0x089C}, {0x089E, 0x089E}, {0x08CA, 0x08CC},
        {0x08CE, 0x08D3}, {0x08E4, 0x08FF}, {0xFBB4, 0xFBB6}, {0xFBB8, 0xFBC1}, {0xFE71, 0xFE71},
    });
    static const std::set<int32_t> justifiable = Expand({
        {0x0622, 0x0623}, {0x0625, 0x0625}, {0x0627, 0x0627}, {0x0671, 0x0673}, {0x0675, 0x0675},
        {0x0773, 0x0774}, {0x0870, 0x0882}, {0xFB50, 0xFB50}, {0xFE81, 0xFE81}, {0xFE83, 0xFE83},
        {0xFE87, 0xFE87}, {0xFE8D, 0xFE8D},
    });
    // clang-format on
    if (combining.count(iCodePoint))
        return GLYPH_COMBINING;
    // Vertical marks carry both bits, 0x01 | 0x02 = 0x03, the key counted below.
    if (vertical.count(iCodePoint))
        return GLYPH_COMBINING | GLYPH_ATTACH_VERTICAL;
    if (justifiable.count(iCodePoint))
        return GLYPH_JUSTIFIABLE;
    return 0;
}

TEST(FontCoverage, ExpectedSetsHaveTheListedSizes)
{
    EXPECT_EQ(NarrowCoverage().size(), 885u);
    EXPECT_EQ(WideCoverage().size(), 92u);
    // The flag values are pinned because the counts below are keyed by raw numbers.
    EXPECT_EQ(GLYPH_COMBINING, 0x01u);
    EXPECT_EQ(GLYPH_ATTACH_VERTICAL, 0x02u);
    EXPECT_EQ(GLYPH_JUSTIFIABLE, 0x10u);
}

TEST(FontCoverage, EachFontAnswersExactlyItsCodePoints)
{
    for (const Font& font : AllFonts()) {
        SCOPED_TRACE(font.szName);
        const std::set<int32_t> answered = AnsweredCodePoints(font);
        const std::set<int32_t>& expected = CoverageOf(font);
        for (int32_t cp : expected)
            EXPECT_TRUE(answered.count(cp)) << Hex(cp) << " missing";
        for (int32_t cp : answered)
            EXPECT_TRUE(expected.count(cp)) << Hex(cp) << " not in the font's set";
    }
}

// The renderer asks for presence alone (CharAvailable, sizes) without copying a record.
TEST(FontCoverage, PresenceTestAgreesWithTheLookup)
{
    for (const Font& font : AllFonts()) {
        SCOPED_TRACE(font.szName);
        // Out-of-range values must report no glyph, including a negative and a value past the
        // tested span.
        for (int32_t cp : {INT_MIN, -1, 0, 0x10FFF, INT_MAX})
            EXPECT_FALSE(HasGlyph(*font.pTable, cp)) << Hex(cp);
        for (int32_t cp = 0; cp <= 0xFFFF; ++cp) {
            uint32_t dwFlags = 0;
            ASSERT_EQ(HasGlyph(*font.pTable, cp), !font.Lookup(cp, &dwFlags).empty()) << Hex(cp);
        }
    }
}

TEST(FontCoverage, FlagsFollowTheFlagTables)
{
    std::map<uint32_t, int> counts;
    for (const Font& font : AllFonts()) {
        SCOPED_TRACE(font.szName);
        for (int32_t cp : CoverageOf(font)) {
            // The preset value must be replaced on every hit.
            uint32_t dwFlags = 0xDEADBEEF;
            font.Lookup(cp, &dwFlags);
            const uint32_t expected = font.iWidth == 24 ? 0 : ExpectedNarrowFlags(cp);
            EXPECT_EQ(dwFlags, expected) << Hex(cp);
            if (font.iWidth == 10)
                ++counts[dwFlags];
        }
    }
    // For width 10, 2 + 101 + 34 + 748 = 885, the whole narrow coverage. A map size of 4 rules out
    // any other flag value.
    EXPECT_EQ(counts[0x01], 2);
    EXPECT_EQ(counts[0x03], 101);
    EXPECT_EQ(counts[0x10], 34);
    EXPECT_EQ(counts[0x00], 748);
    EXPECT_EQ(counts.size(), 4u);
}

struct FlagCase
{
    int32_t iCodePoint;
    uint32_t dwFlags;
};

TEST(FontCoverage, SingledOutFlagsAreTheSameInTheThreeNarrowFonts)
{
    // Each zero case sits beside a flagged code point, such as 0x309B after the voicing marks or
    // 0xFE8E after 0xFE8D, so the tables must stop exactly at their run ends.
    const FlagCase cases[] = {
        {0x3099, GLYPH_COMBINING},
        {0x309B, 0},
        {0x0670, GLYPH_COMBINING | GLYPH_ATTACH_VERTICAL},
        {0x0627, GLYPH_JUSTIFIABLE},
        {0xFE8E, 0},
        {0xFB51, 0},
        {0xFE82, 0},
        {0xFE84, 0},
        {0xFE88, 0},
    };
    for (const FlagCase& c : cases)
        for (const Font& font : NarrowFonts()) {
            uint32_t dwFlags = 0xFFFFFFFF;
            EXPECT_FALSE(font.Lookup(c.iCodePoint, &dwFlags).empty());
            EXPECT_EQ(dwFlags, c.dwFlags) << font.szName << " " << Hex(c.iCodePoint);
        }
}

// Code points beside or between the covered runs, and outside Unicode's range: an empty
// result, and flags written as 0 even when the variable held something else.
TEST(FontCoverage, MissesGiveAnEmptyResultAndClearTheFlags)
{
    // Some misses share their low 16 bits with the covered 0x0627 (-0x10000 + 0x0627 is 0xFFFF0627
    // in 32 bits, 0x10627 and 0x100627). The lookup must therefore not cut the value to 16 bits.
    const int32_t misses[] = {
        0x0041,
        0x0600,
        0x0616,
        0x061C,
        0x06D6,
        0x06DD,
        0x06E9,
        0x08D4,
        0x08DA,
        0xFBC3,
        0xFEF9,
        0xFEFD,
        0xE002,
        0xE00A,
        0x9FB4,
        0x9FB5,
        0x9FB8,
        0x9FBB,
        0x0000,
        0xFFFF,
        -1,
        -0x0627,
        -0x10000 + 0x0627,
        INT32_MIN,
        0x10000,
        0x10627,
        0x1F600,
        0x110000,
        0x100000 + 0x0627,
        INT32_MAX,
    };
    for (const Font& font : AllFonts())
        for (int32_t cp : misses) {
            uint32_t dwFlags = 0xFFFFFFFF;
            EXPECT_TRUE(font.Lookup(cp, &dwFlags).empty()) << font.szName << " " << cp;
            EXPECT_EQ(dwFlags, 0u) << font.szName << " " << cp;
        }
}

TEST(FontCoverage, NarrowAndWideFontsShareNoCodePoint)
{
    uint32_t dwFlags = 0xFF;
    EXPECT_FALSE(LookupGlyph(g_Font10x24Glyphs, 0x4EBA, &dwFlags).empty());
    dwFlags = 0xFF;
    EXPECT_TRUE(LookupGlyph(g_Font24x24Glyphs, 0x4EBA, &dwFlags).empty());
    EXPECT_EQ(dwFlags, 0u);
    EXPECT_FALSE(LookupGlyph(g_Font24x24Glyphs, 0x9FA6, &dwFlags).empty());
    for (const Font& font : NarrowFonts()) {
        dwFlags = 0xFF;
        EXPECT_TRUE(font.Lookup(0x9FA6, &dwFlags).empty()) << font.szName;
        EXPECT_EQ(dwFlags, 0u);
    }
    // Besides the two samples, no code point of the wide coverage may appear in the narrow one.
    for (int32_t cp : WideCoverage())
        EXPECT_EQ(NarrowCoverage().count(cp), 0u) << Hex(cp);
}
}  // namespace
