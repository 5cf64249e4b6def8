/*
 * Checks TextContainsRTOLChars, which takes a wchar_t buffer and a count and, as these tests
 * expect, gives 1 when any of the first count values is in its right-to-left set and 0 otherwise.
 * InSet wraps one code point in a one-value buffer, CountInSet sums InSet over an inclusive range,
 * and ParseRanges turns each block's range text into pairs. The block test checks every listed
 * value, the listed total and the whole block; the other tests check the overall totals, values
 * kept out, single members and the count bound. Checks above U+FFFF run only where
 * kWideCharsBeyondU10000 holds.
 */
#include "text/RightToLeft.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// Where wchar_t has 16 bits (Windows) a character beyond U+FFFF cannot be passed at all: it
// arrives as a surrogate pair, which is outside the set.
constexpr bool kWideCharsBeyondU10000 = sizeof(wchar_t) >= 4;

// The cast to wchar_t narrows the value, so where wchar_t has 16 bits a code point above 0xFFFF
// becomes a different value; the tests put such code points behind kWideCharsBeyondU10000 for that
// reason.
bool InSet(int32_t iCodePoint)
{
    const wchar_t value = static_cast<wchar_t>(iCodePoint);
    return TextContainsRTOLChars(&value, 1) == 1;
}

// Both ends are included: CountInSet(0x05D0, 0x05EA) tests 27 values.
int CountInSet(int32_t iFirst, int32_t iLast)
{
    int iCount = 0;
    for (int32_t i = iFirst; i <= iLast; ++i)
        iCount += InSet(i) ? 1 : 0;
    return iCount;
}

// iCount is checked twice: against the sum of the parsed range lengths, so the text and the number
// agree, and against CountInSet over iFirst..iLast, so no value of the block outside the listed
// ranges is in the set.
struct Block
{
    const char* strName;
    int32_t iFirst;
    int32_t iLast;
    const char* strRanges;  // hexadecimal code points and ranges, comma separated
    int iCount;
};

// Per Unicode block: exactly the listed code points are right-to-left, no others in the block.
const Block kBlocks[] = {
    {"Hebrew", 0x0590, 0x05FF, "05BE, 05C0, 05C3, 05C6, 05D0-05EA, 05F0-05F4", 36},
    {"Arabic", 0x0600, 0x06FF,
     "0608, 060B, 060D, 061B, 061E-064A, 066D-066F, 0671-06D5, 06E5-06E6, 06EE-06EF, 06FA-06FF", 163},
    {"Syriac", 0x0700, 0x074F, "0700-070D, 0710, 0712-072F, 074D-074F", 48},
    {"Arabic Supplement", 0x0750, 0x077F, "0750-077F", 48},
    {"Thaana", 0x0780, 0x07BF, "0780-07A5, 07B1", 39},
    {"NKo", 0x07C0, 0x07FF, "07C0-07EA, 07F4-07F5, 07FA", 46},
    {"Samaritan", 0x0800, 0x083F, "0800-0815, 081A, 0824, 0828, 0830-083E", 40},
    {"Mandaic", 0x0840, 0x085F, "0840-0858, 085E", 26},
    {"General Punctuation", 0x2000, 0x206F, "200F", 1},
    {"Alphabetic Presentation Forms", 0xFB00, 0xFB4F,
     "FB1D, FB1F-FB28, FB2A-FB36, FB38-FB3C, FB3E, FB40-FB41, FB43-FB44, FB46-FB4F", 44},
    {"Arabic Presentation Forms-A", 0xFB50, 0xFDFF, "FB50-FBC1, FBD3-FD3D, FD50-FD8F, FD92-FDC7, FDF0-FDFC", 608},
    {"Arabic Presentation Forms-B", 0xFE70, 0xFEFF, "FE70-FE74, FE76-FEFC", 140},
    {"Cypriot Syllabary", 0x10800, 0x1083F, "10800-10805, 10808, 1080A-10835, 10837-10838, 1083C, 1083F", 55},
    {"Imperial Aramaic", 0x10840, 0x1085F, "10840-10855, 10857-1085F", 31},
    {"Phoenician", 0x10900, 0x1091F, "10900-1091B", 28},
    {"Lydian", 0x10920, 0x1093F, "10920-10939, 1093F", 27},
    {"Kharoshthi", 0x10A00, 0x10A5F, "10A00, 10A10-10A13, 10A15-10A17, 10A19-10A33, 10A40-10A47, 10A50-10A58", 52},
    {"Old South Arabian", 0x10A60, 0x10A7F, "10A60-10A7F", 32},
    {"Avestan", 0x10B00, 0x10B3F, "10B00-10B35", 54},
    {"Inscriptional Parthian", 0x10B40, 0x10B5F, "10B40-10B55, 10B58-10B5F", 30},
    {"Inscriptional Pahlavi", 0x10B60, 0x10B7F, "10B60-10B72, 10B78-10B7F", 27},
};

// Each comma-separated item is one hex value or first-last; std::stoi skips the space left after
// each comma, so "05BE, 05D0-05EA" gives (0x05BE, 0x05BE) and (0x05D0, 0x05EA). An item with no
// hex digits makes std::stoi throw.
std::vector<std::pair<int32_t, int32_t>> ParseRanges(const std::string& strRanges)
{
    std::vector<std::pair<int32_t, int32_t>> ranges;
    std::istringstream in(strRanges);
    std::string item;
    while (std::getline(in, item, ',')) {
        const size_t dash = item.find('-');
        const int32_t iFirst = std::stoi(item.substr(0, dash), nullptr, 16);
        const int32_t iLast = dash == std::string::npos ? iFirst : std::stoi(item.substr(dash + 1), nullptr, 16);
        ranges.emplace_back(iFirst, iLast);
    }
    return ranges;
}

TEST(TextContainsRTOLChars, EachBlockHoldsExactlyItsListedCodePoints)
{
    for (const Block& block : kBlocks) {
        if (!kWideCharsBeyondU10000 && block.iFirst > 0xFFFF)
            continue;
        SCOPED_TRACE(block.strName);
        // For Hebrew, four single values plus 05D0-05EA (27) plus 05F0-05F4 (5) give 36, the
        // block's iCount.
        int iListed = 0;
        for (const auto& range : ParseRanges(block.strRanges)) {
            EXPECT_EQ(CountInSet(range.first, range.second), range.second - range.first + 1)
                << std::hex << range.first << "-" << range.second;
            iListed += range.second - range.first + 1;
        }
        EXPECT_EQ(iListed, block.iCount);
        EXPECT_EQ(CountInSet(block.iFirst, block.iLast), block.iCount);
    }
}

TEST(TextContainsRTOLChars, HoldsNothingOutsideTheListedBlocks)
{
    if (kWideCharsBeyondU10000) {
        // 1575 is the sum of every block's iCount and 1239 the sum for the blocks below U+10000,
        // so the set has no member outside the table's blocks; starting at -2 and ending past
        // 0x10FFFF also takes in values that are not code points.
        EXPECT_EQ(CountInSet(-2, 0x10FFFF + 2), 1575);
    }
    EXPECT_EQ(CountInSet(0, 0xFFFF), 1239);
    // The int32 extremes pass through the same narrowing in InSet and must still be outside the
    // set.
    EXPECT_FALSE(InSet(INT32_MIN));
    EXPECT_FALSE(InSet(INT32_MAX));
}

TEST(TextContainsRTOLChars, LeavesOutMarksDigitsControlsAndNewerLetters)
{
    const std::pair<const char*, std::vector<wchar_t>> cases[] = {
        {"Latin letters and digits", {L'a', L'Z', L'0', L'9', L' '}},
        {"Arabic-Indic digits", {0x0660, 0x0669, 0x06F0, 0x06F9}},
        {"Arabic letter mark and bidi controls", {0x061C, 0x202B, 0x202E, 0x2067}},
        {"Hebrew points", {0x05B0, 0x05B5, 0x05BD, 0x0591}},
        {"Arabic vowel marks", {0x064B, 0x0650, 0x065F, 0x0670}},
        {"Arabic Extended-B letters the fonts draw", {0x0870, 0x0880, 0x088E}},
        {"Arabic Extended-A letters the fonts draw", {0x08A0, 0x08B5, 0x08C9}},
        {"Gaps beside the set", {0x05EF, 0x0860, 0x086A, 0xFB1E, 0xFB29, 0xFDFD, 0xFE75}},
        {"Phoenician letter as a surrogate pair", {0xD802, 0xDD00}},
        // wchar_t is unsigned on ARM; the same bits must still count as negative there.
        {"Negative values", {static_cast<wchar_t>(-1), static_cast<wchar_t>(-0x05D0)}},
    };
    // Each group goes in as one buffer of several values, so 0 means that none of them is in the
    // set.
    for (const auto& [strName, values] : cases)
        EXPECT_EQ(TextContainsRTOLChars(values.data(), values.size()), 0) << strName;
}

TEST(TextContainsRTOLChars, FindsRightToLeftMarkAndHebrewPunctuation)
{
    std::vector<int32_t> codePoints = {0x200F, 0x05BE, 0x05C0, 0x05C3, 0x05C6, 0x05D0, 0x0627, 0xFEFC};
    if (kWideCharsBeyondU10000)
        codePoints.push_back(0x10900);
    for (int32_t iCodePoint : codePoints)
        EXPECT_TRUE(InSet(iCodePoint)) << std::hex << iCodePoint;
}

TEST(TextContainsRTOLChars, ExaminesOnlyTheFirstCountValues)
{
    // The Hebrew letter sits at index 2: counts 0 and 2 stop before it and give 0, counts 3 and 4
    // reach it and give 1, and a null buffer with a zero count gives 0.
    const wchar_t values[] = {L'A', L'B', 0x05D0, L'C'};
    EXPECT_EQ(TextContainsRTOLChars(values, 0), 0);
    EXPECT_EQ(TextContainsRTOLChars(values, 2), 0);
    EXPECT_EQ(TextContainsRTOLChars(values, 3), 1);
    EXPECT_EQ(TextContainsRTOLChars(values, 4), 1);
    EXPECT_EQ(TextContainsRTOLChars(nullptr, 0), 0);
}
}  // namespace
