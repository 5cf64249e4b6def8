// What the drawn glyphs must look like for the renderer to print them well: Arabic joins on
// rows 14 and 15, marks sit over or under their letter, box lines meet the neighbouring
// cells, and the private-use glyphs have the shapes the printers' texts rely on.
#include "FontTestSupport.h"

#include <gtest/gtest.h>

using namespace FontTest;

namespace
{
constexpr int kJoinTop = 14;
constexpr int kJoinBottom = 15;

std::vector<unsigned char> Record(const Font& font, int32_t iCodePoint)
{
    uint32_t dwFlags = 0;
    std::vector<unsigned char> record = font.Lookup(iCodePoint, &dwFlags);
    if (record.size() != RecordSize(font))
        ADD_FAILURE() << font.szName << " has no record for " << Hex(iCodePoint);
    return record;
}

bool RowHasInk(const std::vector<unsigned char>& record, int iWidth, int y)
{
    for (int x = 0; x < iWidth; ++x)
        if (Dot(record, x, y))
            return true;
    return false;
}

bool RowIsFull(const std::vector<unsigned char>& record, int iWidth, int y)
{
    for (int x = 0; x < iWidth; ++x)
        if (!Dot(record, x, y))
            return false;
    return true;
}

TEST(FontDrawing, TatweelIsAFullBarOnTheJoiningRowsOnly)
{
    for (const Font& font : NarrowFonts()) {
        const std::vector<unsigned char> record = Record(font, 0x0640);
        if (record.empty())
            continue;
        for (int y = 0; y < kHeight; ++y) {
            const bool bJoining = y == kJoinTop || y == kJoinBottom;
            EXPECT_EQ(RowIsFull(record, font.iWidth, y), bJoining) << font.szName << " row " << y;
            EXPECT_EQ(RowHasInk(record, font.iWidth, y), bJoining) << font.szName << " row " << y;
        }
    }
}

enum Joins
{
    JOINS_NONE = 0,
    JOINS_LEFT = 1,   // initial form: joins the next letter, printed to its left
    JOINS_RIGHT = 2,  // final form: joins the letter before, printed to its right
    JOINS_BOTH = 3,   // medial form
};

// Arabic Presentation Forms-B, letter by letter: the first code point of each letter and
// whether it has two forms (isolated, final) or four (isolated, final, initial, medial).
struct FormGroup
{
    int32_t iFirst;
    int iForms;
};

const FormGroup kFormsB[] = {
    {0xFE81, 2}, {0xFE83, 2}, {0xFE85, 2}, {0xFE87, 2}, {0xFE89, 4}, {0xFE8D, 2}, {0xFE8F, 4}, {0xFE93, 2},
    {0xFE95, 4}, {0xFE99, 4}, {0xFE9D, 4}, {0xFEA1, 4}, {0xFEA5, 4}, {0xFEA9, 2}, {0xFEAB, 2}, {0xFEAD, 2},
    {0xFEAF, 2}, {0xFEB1, 4}, {0xFEB5, 4}, {0xFEB9, 4}, {0xFEBD, 4}, {0xFEC1, 4}, {0xFEC5, 4}, {0xFEC9, 4},
    {0xFECD, 4}, {0xFED1, 4}, {0xFED5, 4}, {0xFED9, 4}, {0xFEDD, 4}, {0xFEE1, 4}, {0xFEE5, 4}, {0xFEE9, 4},
    {0xFEED, 2}, {0xFEEF, 2}, {0xFEF1, 4}, {0xFEF5, 2}, {0xFEF7, 2}, {0xFEFB, 2},
};

struct JoinCase
{
    int32_t iCodePoint;
    Joins joins;
};

std::vector<JoinCase> JoiningForms()
{
    std::vector<JoinCase> cases;
    const Joins order[] = {JOINS_NONE, JOINS_RIGHT, JOINS_LEFT, JOINS_BOTH};
    for (const FormGroup& group : kFormsB)
        for (int i = 0; i < group.iForms; ++i)
            if (order[i] != JOINS_NONE)
                cases.push_back({group.iFirst + i, order[i]});
    // Forms-A and the spacing tatweels with a mark, picked across the block.
    const JoinCase more[] = {
        {0xFB51, JOINS_RIGHT}, {0xFB53, JOINS_RIGHT}, {0xFB54, JOINS_LEFT},  {0xFB55, JOINS_BOTH},
        {0xFB58, JOINS_LEFT},  {0xFB59, JOINS_BOTH},  {0xFB8D, JOINS_RIGHT}, {0xFB94, JOINS_LEFT},
        {0xFBAF, JOINS_RIGHT}, {0xFBB1, JOINS_RIGHT}, {0xFBFE, JOINS_LEFT},  {0xFBFF, JOINS_BOTH},
        {0xFE71, JOINS_BOTH},  {0xFE77, JOINS_BOTH},  {0xFE7F, JOINS_BOTH},  {0x0640, JOINS_BOTH},
    };
    cases.insert(cases.end(), std::begin(more), std::end(more));
    return cases;
}

TEST(FontDrawing, JoiningFormsReachTheCellEdgeOnTheJoiningRows)
{
    const std::vector<JoinCase> cases = JoiningForms();
    for (const Font& font : NarrowFonts())
        for (const JoinCase& c : cases) {
            const std::vector<unsigned char> record = Record(font, c.iCodePoint);
            if (record.empty())
                continue;
            const std::string where = std::string(font.szName) + " " + Hex(c.iCodePoint);
            for (int y : {kJoinTop, kJoinBottom}) {
                const bool bLeftEdge = Dot(record, 0, y);
                const bool bRightEdge = Dot(record, font.iWidth - 1, y);
                EXPECT_TRUE(bLeftEdge || !(c.joins & JOINS_LEFT)) << where << " row " << y;
                EXPECT_TRUE(bRightEdge || !(c.joins & JOINS_RIGHT)) << where << " row " << y;
            }
        }
}

// Letters stand on the joining rows: the body of a letter without a descender ends there.
TEST(FontDrawing, ArabicLettersStandOnTheJoiningRows)
{
    const int32_t letters[] = {0x0627, 0x0628, 0x062F, 0x0633, 0x0637, 0x0644, 0x0647, 0x06A9, 0xFE8E, 0xFE91};
    for (const Font& font : NarrowFonts())
        for (int32_t cp : letters) {
            const std::vector<unsigned char> record = Record(font, cp);
            if (record.empty())
                continue;
            EXPECT_TRUE(RowHasInk(record, font.iWidth, kJoinTop)) << font.szName << " " << Hex(cp);
            EXPECT_TRUE(RowHasInk(record, font.iWidth, kJoinBottom)) << font.szName << " " << Hex(cp);
        }
}

enum Side
{
    ABOVE,
    BELOW,
};

struct MarkCase
{
    int32_t iCodePoint;
    Side side;
};

// A combining mark is printed over the letter before it, so it must keep clear of the
// letter's body on the joining rows and sit near the middle of the cell.
TEST(FontDrawing, CombiningMarksSitOverOrUnderTheLetterNearTheMiddle)
{
    const MarkCase cases[] = {
        {0x064B, ABOVE}, {0x064C, ABOVE}, {0x064D, BELOW}, {0x064E, ABOVE}, {0x064F, ABOVE}, {0x0650, BELOW},
        {0x0651, ABOVE}, {0x0652, ABOVE}, {0x0653, ABOVE}, {0x0654, ABOVE}, {0x0655, BELOW}, {0x0656, BELOW},
        {0x0670, ABOVE}, {0x0610, ABOVE}, {0x06E3, BELOW}, {0x08F0, ABOVE}, {0x08F2, BELOW}, {0xFBB4, ABOVE},
    };
    for (const Font& font : NarrowFonts())
        for (const MarkCase& c : cases) {
            SCOPED_TRACE(std::string(font.szName) + " " + Hex(c.iCodePoint));
            const std::vector<unsigned char> record = Record(font, c.iCodePoint);
            if (record.empty())
                continue;
            const Margins m = ComputedMargins(record, font.iWidth);
            if (c.side == ABOVE) {
                EXPECT_LT(kHeight - 1 - m.iBottom, kJoinTop - 1);
            } else {
                EXPECT_GT(m.iTop, kJoinBottom);
            }
            EXPECT_LE(std::abs(m.iLeft - m.iRight), 3) << ToString(m);
        }
}

TEST(FontDrawing, KanaVoicingMarksSitAtTheUpperRight)
{
    for (const Font& font : NarrowFonts())
        for (int32_t cp : {0x3099, 0x309A}) {
            const std::vector<unsigned char> record = Record(font, cp);
            if (record.empty())
                continue;
            const Margins m = ComputedMargins(record, font.iWidth);
            EXPECT_LT(kHeight - 1 - m.iBottom, 10) << font.szName << " " << Hex(cp);
            EXPECT_GE(m.iLeft, font.iWidth / 2) << font.szName << " " << Hex(cp);
        }
}

// Which cell edges a box-drawing glyph must touch so that lines run on into its
// neighbours: left, right, top, bottom.
struct BoxCase
{
    int32_t iCodePoint;
    bool bLeft, bRight, bTop, bBottom;
};

TEST(FontDrawing, BoxDrawingLinesMeetTheirNeighbours)
{
    const BoxCase cases[] = {
        {0x2500, true, true, false, false}, {0x2502, false, false, true, true}, {0x250C, false, true, false, true},
        {0x2510, true, false, false, true}, {0x2514, false, true, true, false}, {0x2518, true, false, true, false},
        {0x251C, false, true, true, true},  {0x2524, true, false, true, true},  {0x252C, true, true, false, true},
        {0x2534, true, true, true, false},  {0x253C, true, true, true, true},   {0x2550, true, true, false, false},
        {0x2551, false, false, true, true}, {0x2554, false, true, false, true}, {0x2557, true, false, false, true},
        {0x255A, false, true, true, false}, {0x255D, true, false, true, false}, {0x2560, false, true, true, true},
        {0x2563, true, false, true, true},  {0x2566, true, true, false, true},  {0x2569, true, true, true, false},
        {0x256C, true, true, true, true},   {0x2588, true, true, true, true},
    };
    for (const Font& font : NarrowFonts())
        for (const BoxCase& c : cases) {
            const std::vector<unsigned char> record = Record(font, c.iCodePoint);
            if (record.empty())
                continue;
            const Margins m = ComputedMargins(record, font.iWidth);
            const std::string where = std::string(font.szName) + " " + Hex(c.iCodePoint);
            EXPECT_EQ(m.iLeft == 0, c.bLeft) << where;
            EXPECT_EQ(m.iRight == 0, c.bRight) << where;
            EXPECT_EQ(m.iTop == 0, c.bTop) << where;
            EXPECT_EQ(m.iBottom == 0, c.bBottom) << where;
        }
}

// The private-use glyphs: the dot rows they occupy, the same in all three widths.
struct PrivateUseCase
{
    int32_t iCodePoint;
    int iTopRow;
    int iBottomRow;
};

TEST(FontDrawing, PrivateUseGlyphsOccupyTheirRowsInAllThreeWidths)
{
    const PrivateUseCase cases[] = {
        {0xE001, 6, 20}, {0xE003, 3, 7}, {0xE004, 3, 7},  {0xE005, 2, 6},   {0xE006, 9, 14}, {0xE010, 4, 7},
        {0xE011, 0, 6},  {0xE012, 1, 3}, {0xE013, 3, 5},  {0xE014, 14, 15}, {0xE016, 7, 15}, {0xF8BE, 6, 15},
        {0xF8BF, 1, 20}, {0xF8C0, 5, 9}, {0xF8F9, 6, 16}, {0xF8FA, 6, 20},  {0xF8FB, 9, 17},
    };
    for (const Font& font : NarrowFonts())
        for (const PrivateUseCase& c : cases) {
            const std::vector<unsigned char> record = Record(font, c.iCodePoint);
            if (record.empty())
                continue;
            const Margins m = ComputedMargins(record, font.iWidth);
            EXPECT_EQ(m.iTop, c.iTopRow) << font.szName << " " << Hex(c.iCodePoint);
            EXPECT_EQ(kHeight - 1 - m.iBottom, c.iBottomRow) << font.szName << " " << Hex(c.iCodePoint);
        }
}

TEST(FontDrawing, PrivateUseBarsAndBaseStrokes)
{
    for (const Font& font : NarrowFonts()) {
        SCOPED_TRACE(font.szName);
        const int w = font.iWidth;
        // Full-width bars on the joining rows.
        for (int32_t cp : {0xE014, 0xE016}) {
            const std::vector<unsigned char> record = Record(font, cp);
            EXPECT_TRUE(RowIsFull(record, w, kJoinTop) && RowIsFull(record, w, kJoinBottom)) << Hex(cp);
        }
        // Letter forms on a base stroke: rows 14-15 (U+E015: 17-18); U+E008's reaches the
        // right edge, U+E009's the left edge, U+E007's neither.
        struct Base
        {
            int32_t iCodePoint;
            int iRow;
            bool bLeftEdge, bRightEdge;
        };
        for (const Base& b : {Base{0xE007, 14, false, false}, Base{0xE008, 14, false, true},
                              Base{0xE009, 14, true, false}, Base{0xE015, 17, false, false}}) {
            const std::vector<unsigned char> record = Record(font, b.iCodePoint);
            const Margins m = ComputedMargins(record, w);
            EXPECT_EQ(kHeight - 1 - m.iBottom, b.iRow + 1) << Hex(b.iCodePoint);
            EXPECT_EQ(Dot(record, 0, b.iRow) && Dot(record, 0, b.iRow + 1), b.bLeftEdge) << Hex(b.iCodePoint);
            EXPECT_EQ(Dot(record, w - 1, b.iRow) && Dot(record, w - 1, b.iRow + 1), b.bRightEdge) << Hex(b.iCodePoint);
        }
        // The small marks near the top stay in the left part of the cell.
        for (int32_t cp : {0xE003, 0xE004, 0xE005})
            EXPECT_LT(w - 1 - ComputedMargins(Record(font, cp), w).iRight, w / 2) << Hex(cp);
    }
}
}  // namespace
