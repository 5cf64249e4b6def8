// Random mixed lines against FriBidi's own answer: the whole-line reordering must put every
// cell where FriBidi's visual-to-logical map says, for any mix of scripts, digits, marks,
// separators and line padding.

#include "BidiTestSupport.h"
#include "text/CFribidi.h"

#include <fribidi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
using BidiTestSupport::MakeCells;

// Hebrew and Arabic letters, Latin letters, European and Arabic-Indic digits, Hebrew points,
// Arabic vowel marks, a Latin combining accent, separators, brackets, both directional marks
// and the line padding U+0000 and U+0015.
const uint16_t kAlphabet[] = {
    0x05D0, 0x05D1, 0x05D2, 0x05E9, 0x05EA, 0x0627, 0x0628, 0x062A, 0x0644, 0x0645, 0x064A, 'a',  'b',
    'Z',    '0',    '5',    '9',    0x0660, 0x0665, 0x05B8, 0x05BC, 0x064E, 0x0651, 0x0301, ' ',  ',',
    '.',    '-',    '/',    '(',    ')',    '[',    '"',    0x200E, 0x200F, 0x0000, 0x0015, '\t', ':',
};

class Lines
{
public:
    // The engine's output is fixed by the standard; only the plain modulo below is ours.
    explicit Lines(uint32_t seed, uint32_t maxLength = 40) : m_random(seed), m_maxLength(maxLength) {}

    std::vector<uint16_t> Next()
    {
        std::vector<uint16_t> chars(m_random() % (m_maxLength + 1));
        for (uint16_t& c : chars)
            c = kAlphabet[m_random() % (sizeof kAlphabet / sizeof kAlphabet[0])];
        // Padding at the end is where printers put it; make it common.
        if (m_random() % 4 == 0)
            chars.insert(chars.end(), m_random() % 3 + 1, m_random() % 2 ? 0x0015 : 0x0000);
        return chars;
    }

private:
    std::mt19937 m_random;
    uint32_t m_maxLength;
};

size_t LengthWithoutTrailingPadding(const std::vector<uint16_t>& chars)
{
    size_t length = chars.size();
    while (length > 0 && (chars[length - 1] == 0x0000 || chars[length - 1] == 0x0015))
        --length;
    return length == 0 ? chars.size() : length;
}

std::vector<TextCell> FribidiVisualOrder(const std::vector<TextCell>& logical, const std::vector<uint16_t>& chars)
{
    const size_t length = LengthWithoutTrailingPadding(chars);
    std::vector<FriBidiChar> str(chars.begin(), chars.begin() + length);
    std::vector<FriBidiStrIndex> visualToLogical(length + 1);
    FriBidiParType direction = FRIBIDI_PAR_ON;
    EXPECT_NE(fribidi_log2vis(str.data(), static_cast<FriBidiStrIndex>(length), &direction, nullptr, nullptr,
                              visualToLogical.data(), nullptr),
              0);
    std::vector<TextCell> visual = logical;
    for (size_t j = 0; j < length; ++j)
        visual[j] = logical[visualToLogical[j]];
    return visual;
}

TEST(ReverseTextRWCProperty, MatchesFribidiOnRandomMixedLines)
{
    Lines lines(20261214);
    for (int iLine = 0; iLine < 20000; ++iLine) {
        const std::vector<uint16_t> chars = lines.Next();
        const std::vector<TextCell> logical = MakeCells(chars);
        std::vector<TextCell> cells = logical;
        CCFribidi::ReverseTextRWC(cells.data(), cells.size());
        ASSERT_EQ(cells, FribidiVisualOrder(logical, chars)) << "line " << iLine;
    }
}

// Short lines are reordered in storage on the stack, longer ones on the heap: lines on both
// sides of the limit.
TEST(ReverseTextRWCProperty, MatchesFribidiOnLongLines)
{
    Lines lines(1214, 400);
    for (int iLine = 0; iLine < 2000; ++iLine) {
        const std::vector<uint16_t> chars = lines.Next();
        const std::vector<TextCell> logical = MakeCells(chars);
        std::vector<TextCell> cells = logical;
        CCFribidi::ReverseTextRWC(cells.data(), cells.size());
        ASSERT_EQ(cells, FribidiVisualOrder(logical, chars)) << "line " << iLine << ", " << chars.size() << " cells";
    }
}

bool IsRightToLeftLetter(uint16_t c)
{
    return (c >= 0x05D0 && c <= 0x05EA) || (c >= 0x0627 && c <= 0x064A) || c == 0x200F;
}

TEST(ReverseTextRWCWordModeProperty, KeepsSeparatorsInPlaceAndReordersEachWordOnItsOwn)
{
    Lines lines(4711);
    for (int iLine = 0; iLine < 20000; ++iLine) {
        const std::vector<uint16_t> chars = lines.Next();
        const std::vector<TextCell> logical = MakeCells(chars);
        std::vector<TextCell> cells = logical;
        CCFribidi::ReverseTextRWCWordMode(cells.data(), cells.size());

        std::vector<TextCell> expected = logical;
        size_t wordStart = 0;
        for (size_t i = 0; i <= chars.size(); ++i) {
            if (i < chars.size() && !CCFribidi::IsWordSeparator(chars[i]))
                continue;
            const bool bRightToLeft = std::any_of(chars.begin() + wordStart, chars.begin() + i, IsRightToLeftLetter);
            if (i - wordStart >= 2 && bRightToLeft)
                CCFribidi::ReverseTextRWC(expected.data() + wordStart, i - wordStart);
            wordStart = i + 1;
        }
        ASSERT_EQ(cells, expected) << "line " << iLine;
    }
}
}  // namespace
