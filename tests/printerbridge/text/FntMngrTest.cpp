// The renderer on the real fonts: the order of its checks, record sizes, which characters it
// can draw, and whole sequences as the printer receives them.

#include "text/FntMngr.h"
#include "text/FontGlyphTables.h"
#include "text/GlyphFlags.h"
#include "text/GlyphStrip.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// The code page Draw uses by default; it is one of the accepted ones.
constexpr int ARABIC_WINDOWS = 1256;
// The output is filled with this byte first, so a test sees whether anything was written and where
// writing stopped.
constexpr unsigned char UNTOUCHED = 0xCD;

// FontTableOfWidth's result is dereferenced, so only the four font widths may be passed. A record
// is four margin bytes followed by 3 × width strip bytes, and it is empty when the font lacks the
// character.
Bytes FontRecord(int iWidth, int iChar, uint32_t* pdwFlags)
{
    return LookupGlyph(*FontTableOfWidth(iWidth), iChar, pdwFlags);
}

Bytes FontRecord(int iWidth, int iChar)
{
    uint32_t dwFlags = 0;
    return FontRecord(iWidth, iChar, &dwFlags);
}

// The order is left, right, top, bottom, combining, justifiable, so expectations read as {L, R, T,
// B, C, J}.
Bytes BytesOf(const _SWFONTINFO& m)
{
    return {m.LeftMargin, m.RightMargin, m.TopMargin, m.BottomMargin, m.Combining, m.Justifiable};
}

struct Rendered
{
    int iResult;
    Bytes output;
    // A negative result is an error code and yields an empty sequence.
    Bytes Sequence() const { return Bytes(output.begin(), output.begin() + std::max(iResult, 0)); }
};

// The output buffer has 128 bytes; the defaults are no metrics, no justification, code page 1256
// and height 24.
Rendered Draw(int iChar, int iWidth, _SWFONTINFO* pMetrics = nullptr, int iJustification = SWFONT_JUSTIFY_NONE,
              int iCodePage = ARABIC_WINDOWS, int iHeight = 24)
{
    Rendered r;
    r.output.assign(128, UNTOUCHED);
    r.iResult = CFntMngr::GetFontDrawBuffer(iChar, iCodePage, iWidth, iHeight, r.output.data(), pMetrics,
                                            static_cast<_SWFONT_JUSTIFICATION>(iJustification));
    return r;
}

// Each case breaks its own check and every later one, so the first check wins. Height 23 gives -2
// despite page 1252 and width 12. Page 1252 gives -3 despite width 12. Width 12 gives -4 although
// 'A' is missing too. Otherwise a missing glyph gives -1.
TEST(GetFontDrawBuffer, ChecksHeightThenCodePageThenWidthThenGlyph)
{
    const struct
    {
        int iChar, iCodePage, iWidth, iHeight, iExpected;
    } cases[] = {
        {0x00A8, ARABIC_WINDOWS, 10, 23, -2},
        {0x0041, 1252, 12, 23, -2},
        {0x00A8, 1252, 12, 24, -3},
        {0x00A8, 437, 10, 24, -3},
        {0x0041, 862, 12, 24, -4},
        {0x00A8, 932, 0, 24, -4},
        {0x0041, 1255, 10, 24, -1},
        {0x00A8, 936, 24, 24, -1},
        {0x9FA6, 54936, 18, 24, -1},
        {-1, 290, 13, 24, -1},
        {0x10000 + 0x00A8, 720, 10, 24, -1},
    };
    // 0x10000 + 0x00A8 shares its low 16 bits with a narrow glyph, yet it must miss.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.iChar << std::dec << " cp " << c.iCodePage << " " << c.iWidth
                                        << "x" << c.iHeight);
        // Only TopMargin is changed. If it still reads 7, the metrics were never written, and the
        // other fields keep their constructed values.
        _SWFONTINFO metrics;
        metrics.TopMargin = 7;
        const Rendered r = Draw(c.iChar, c.iWidth, &metrics, SWFONT_JUSTIFY_LEFT, c.iCodePage, c.iHeight);
        EXPECT_EQ(r.iResult, c.iExpected);
        EXPECT_EQ(r.output, Bytes(128, UNTOUCHED));
        EXPECT_EQ(BytesOf(metrics), (Bytes{255, 255, 7, 255, 0, 0}));
        // Null output and null metrics must fail with the same code.
        EXPECT_EQ(CFntMngr::GetFontDrawBuffer(c.iChar, c.iCodePage, c.iWidth, c.iHeight, nullptr, nullptr,
                                              SWFONT_JUSTIFY_NONE),
                  c.iExpected);
    }
}

// A null output returns the record size, 4 + 3 × width, and not the sequence length. For example,
// width 10 gives 4 + 30 = 34, while the drawn sequence at that width is 46.
TEST(GetFontDrawBuffer, GivesTheRecordSizeForANullOutputAndLeavesTheMetrics)
{
    const struct
    {
        int iChar, iWidth, iSize;
    } cases[] = {{0x00A8, 10, 34}, {0x064E, 13, 43}, {0x0627, 18, 58}, {0x9FA6, 24, 76}};
    for (const auto& c : cases) {
        _SWFONTINFO metrics;
        metrics.LeftMargin = 9;
        EXPECT_EQ(
            CFntMngr::GetFontDrawBuffer(c.iChar, ARABIC_WINDOWS, c.iWidth, 24, nullptr, &metrics, SWFONT_JUSTIFY_LEFT),
            c.iSize);
        EXPECT_EQ(BytesOf(metrics), (Bytes{9, 255, 255, 255, 0, 0}));
    }
}

TEST(CharAvailable, IsTrueExactlyForTheCharactersOfTheFontOfThatWidth)
{
    for (int iWidth : {10, 13, 18, 24}) {
        int iAvailable = 0;
        // The range runs from two negatives to just past 0xFFFF, so both edges are covered.
        for (int iChar = -2; iChar <= 0x10002; ++iChar) {
            const bool bInFont = !FontRecord(iWidth, iChar).empty();
            ASSERT_EQ(CFntMngr::CharAvailable(iChar, ARABIC_WINDOWS, iWidth, 24), bInFont)
                << std::hex << iChar << " width " << std::dec << iWidth;
            iAvailable += bInFont ? 1 : 0;
        }
        // Each of the three narrow fonts holds 885 characters; the 24-dot font holds 92.
        EXPECT_EQ(iAvailable, iWidth == 24 ? 92 : 885) << "width " << iWidth;
    }
}

TEST(CharAvailable, IsFalseForAnyUnsupportedRequest)
{
    // The code page only has to be supported; it does not choose the font, so 54936 works at width
    // 10.
    EXPECT_TRUE(CFntMngr::CharAvailable(0x00A8, 54936, 10, 24));
    EXPECT_FALSE(CFntMngr::CharAvailable(0x00A8, 1252, 10, 24));
    EXPECT_FALSE(CFntMngr::CharAvailable(0x00A8, ARABIC_WINDOWS, 12, 24));
    EXPECT_FALSE(CFntMngr::CharAvailable(0x00A8, ARABIC_WINDOWS, 10, 23));
    EXPECT_FALSE(CFntMngr::CharAvailable(0x0041, ARABIC_WINDOWS, 10, 24));
}

TEST(IsFontWidthSupported, AcceptsTheFourFontWidths)
{
    for (int iWidth = -1; iWidth <= 30; ++iWidth)
        EXPECT_EQ(CFntMngr::IsFontWidthSupported(iWidth), iWidth == 10 || iWidth == 13 || iWidth == 18 || iWidth == 24)
            << iWidth;
}

// 46 bytes: a 6-byte header ending in the width 0x0A, a 30-byte strip, then a 10-byte tail.
// Nothing is written past it.
TEST(GetFontDrawBuffer, SendsTheDiaeresisOfTheNarrowFontAsAUserDefinedCharacter)
{
    _SWFONTINFO metrics;
    const Rendered r = Draw(0x00A8, 10, &metrics);
    const Bytes expected = {0x1B, 0x26, 0x03, 0x41, 0x41, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x18, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00,
                            0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x1B, 0x25, 0x01, 0x41, 0x1B, 0x25, 0x00, 0x1B, 0x25, 0xAA};
    EXPECT_EQ(r.iResult, 46);
    EXPECT_EQ(r.Sequence(), expected);
    EXPECT_EQ(r.output[46], UNTOUCHED);
    EXPECT_EQ(BytesOf(metrics), (Bytes{2, 3, 3, 19, 0, 0}));
}

TEST(GetFontDrawBuffer, SendsEachFontsStripWithItsCodeAndABackspaceBeforeMarks)
{
    const struct
    {
        int iChar, iWidth;
        uint32_t dwFlags;
    } cases[] = {
        {0x3099, 10, GLYPH_COMBINING},
        {0x0670, 10, GLYPH_COMBINING | GLYPH_ATTACH_VERTICAL},
        {0x0628, 13, 0},
        {0x30A2, 18, 0},
        {0x9FA6, 24, 0},
        {0x4DB6, 24, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.iChar);
        // The flags start at 0xFF, so the lookup must overwrite them.
        uint32_t dwFlags = 0xFF;
        const Bytes record = FontRecord(c.iWidth, c.iChar, &dwFlags);
        ASSERT_EQ(record.size(), 4u + 3 * c.iWidth);
        ASSERT_EQ(dwFlags, c.dwFlags);
        // The sequence is a 6-byte header with the code twice and the width, then the strip
        // without its margin bytes, then three bytes. For a mark a backspace follows, then the
        // code and six closing bytes. That makes 3 × width + 16 bytes, or + 17 for a mark.
        const unsigned char code = c.iWidth == 24 ? 0x80 : 0x41;
        Bytes expected = {0x1B, 0x26, 0x03, code, code, static_cast<unsigned char>(c.iWidth)};
        expected.insert(expected.end(), record.begin() + 4, record.end());
        expected.insert(expected.end(), {0x1B, 0x25, 0x01});
        if (c.dwFlags & GLYPH_COMBINING)
            expected.push_back(0x08);
        expected.insert(expected.end(), {code, 0x1B, 0x25, 0x00, 0x1B, 0x25, 0xAA});

        _SWFONTINFO metrics;
        const Rendered r = Draw(c.iChar, c.iWidth, &metrics);
        EXPECT_EQ(r.Sequence(), expected);
        // GLYPH_COMBINING is 0x01, so the masked flag is exactly the 0 or 1 that Combining must
        // hold.
        EXPECT_EQ(BytesOf(metrics), (Bytes{record[0], record[1], record[2], record[3],
                                           static_cast<unsigned char>(c.dwFlags & GLYPH_COMBINING), 0}));
    }
}

TEST(GetFontDrawBuffer, KeepsTheStoredMarginsOfAGlyphThatDoesNotMove)
{
    // The final alef of the 10-dot font stores a bottom margin of 0 beside its strip.
    _SWFONTINFO metrics;
    ASSERT_GT(Draw(0xFE8E, 10, &metrics, SWFONT_JUSTIFY_LEFT).iResult, 0);
    EXPECT_EQ(BytesOf(metrics), (Bytes{4, 0, 4, 0, 0, 0}));
}

// A stored margin above 1 is cut to 1 by shifting the strip. For example, a left margin of 4 gives
// iShift = 1 - 4 = -3 and a reported LeftMargin of 1. Margins of 0 or 1 stay as they are.
TEST(GetFontDrawBuffer, JustifiesTheAlefsOfEveryNarrowFont)
{
    for (int iWidth : {10, 13, 18}) {
        for (int iJustification : {SWFONT_JUSTIFY_LEFT, SWFONT_JUSTIFY_RIGHT}) {
            SCOPED_TRACE(testing::Message() << "width " << iWidth << " justification " << iJustification);
            const Bytes record = FontRecord(iWidth, 0x0627);
            ASSERT_EQ(record.size(), 4u + 3 * iWidth);
            int iShift = 0;
            if (iJustification == SWFONT_JUSTIFY_LEFT && record[0] > 1)
                iShift = 1 - record[0];
            if (iJustification == SWFONT_JUSTIFY_RIGHT && record[1] > 1)
                iShift = record[1] - 1;
            const Bytes moved = ShiftH(record, iShift, iWidth);

            _SWFONTINFO metrics;
            const Rendered r = Draw(0x0627, iWidth, &metrics, iJustification);
            // The strip starts after the six header bytes.
            EXPECT_EQ(Bytes(r.output.begin() + 6, r.output.begin() + 6 + 3 * iWidth),
                      Bytes(moved.begin() + 4, moved.end()));
            EXPECT_EQ(iJustification == SWFONT_JUSTIFY_LEFT ? metrics.LeftMargin : metrics.RightMargin,
                      std::min<int>(iJustification == SWFONT_JUSTIFY_LEFT ? record[0] : record[1], 1));
            EXPECT_EQ(metrics.Justifiable, 1);
        }
    }
}

// The same metrics object goes from the letter's call to the mark's call. The mark is placed
// against the margins left there, so the letter must be drawn first.
TEST(GetFontDrawBuffer, AttachesArabicVowelMarksToTheLetterBeforeThem)
{
    int iMoved = 0;
    for (int iWidth : {10, 13, 18}) {
        // Beh and tatweel, each with fatha above and kasra below.
        for (const auto& [iBase, iMark] :
             {std::pair{0x0628, 0x064E}, {0x0628, 0x0650}, {0x0640, 0x064E}, {0x0640, 0x0650}}) {
            SCOPED_TRACE(testing::Message() << "width " << iWidth << std::hex << " U+" << iBase << " U+" << iMark);
            _SWFONTINFO metrics;
            ASSERT_GT(Draw(iBase, iWidth, &metrics).iResult, 0);
            const _SWFONTINFO base = metrics;
            const Rendered r = Draw(iMark, iWidth, &metrics);
            // 3 × width + 17 is the sequence length of a mark, backspace included.
            ASSERT_EQ(r.iResult, 17 + 3 * iWidth);

            // Four dummy margin bytes give the strip the record layout that CalcMarginDataVector
            // reads.
            Bytes printed = {0, 0, 0, 0};
            printed.insert(printed.end(), r.output.begin() + 6, r.output.begin() + 6 + 3 * iWidth);
            int L, R, T, B;
            CalcMarginDataVector(printed, iWidth, L, R, T, B);
            const Bytes mark = FontRecord(iWidth, iMark);
            ASSERT_EQ(mark.size(), 4u + 3 * iWidth);
            // These are the blank rows between the mark's lowest ink and the letter's top ink. For
            // example, a letter top margin of 10 and a mark bottom margin of 20 give 10 + 20 - 24
            // = 6. The mark must then come down until the gap is 2.
            const int iGapAbove = base.TopMargin + mark[3] - 24;
            const int iGapBelow = mark[2] + base.BottomMargin - 24;
            if (iGapAbove > 2)
                EXPECT_EQ(base.TopMargin + B - 24, 2);
            else if (iGapBelow > 2)
                EXPECT_EQ(T + base.BottomMargin - 24, 2);
            else
                EXPECT_EQ(Bytes(printed.begin() + 4, printed.end()), Bytes(mark.begin() + 4, mark.end()));
            iMoved += iGapAbove > 2 || iGapBelow > 2 ? 1 : 0;

            // The metrics after the mark merge the printed mark's margins with the letter's by
            // taking the smaller of each, and mark the result as combining.
            EXPECT_EQ(BytesOf(metrics), (Bytes{static_cast<unsigned char>(std::min<int>(L, base.LeftMargin)),
                                               static_cast<unsigned char>(std::min<int>(R, base.RightMargin)),
                                               static_cast<unsigned char>(std::min<int>(T, base.TopMargin)),
                                               static_cast<unsigned char>(std::min<int>(B, base.BottomMargin)), 1, 0}));
        }
    }
    // This fails if no case needed a move, so the attachment is still tested.
    EXPECT_GT(iMoved, 0) << "no mark had to move: the cases no longer show the attachment";
}

TEST(GetFontDrawBuffer, AttachesNothingWithoutMetrics)
{
    // Without metrics there is no letter to attach to, so the fatha's 30 strip bytes must match
    // the record as stored.
    const Rendered r = Draw(0x064E, 10, nullptr);
    const Bytes fatha = FontRecord(10, 0x064E);
    ASSERT_EQ(fatha.size(), 34u);
    EXPECT_EQ(Bytes(r.output.begin() + 6, r.output.begin() + 36), Bytes(fatha.begin() + 4, fatha.end()));
}
}  // namespace
