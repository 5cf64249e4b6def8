/*
 * Checks CCFribidi's two reordering functions against hand-worked visual orders, and its
 * word-separator test against an explicit character set. Each case lists logical characters and,
 * for each visual position, the logical index that must land there. ExpectReordered builds cells
 * with MakeCells, reorders a copy in place and compares it with Permuted applied to the untouched
 * logical cells. The whole-line cases cover paragraph direction, digits, marks and U+0000/U+0015
 * padding. The word-mode cases cover which characters split words and that only words with
 * right-to-left letters move.
 */
#include "text/CFribidi.h"
#include "BidiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using BidiTestSupport::MakeCells;
using BidiTestSupport::Permuted;

// Hebrew letters, a Hebrew point, Arabic letters and an Arabic vowel mark.
constexpr uint16_t R1 = 0x05D0, R2 = 0x05D1, R3 = 0x05D2, R4 = 0x05D3;
constexpr uint16_t QAMATS = 0x05B8;
constexpr uint16_t BEH = 0x0628, TEH = 0x062A, FATHA = 0x064E;
// U+0015 is, with U+0000, the padding a line may carry; the cases check where it ends up.
constexpr uint16_t NAK = 0x0015;

// strName goes to SCOPED_TRACE, so a failing case is named in the report.
struct ReorderCase
{
    const char* strName;
    std::vector<uint16_t> chars;
    std::vector<size_t> visual;  // logical index of the cell at each visual position
};

// Example: {R1, R2, R3} with visual {2, 1, 0} puts logical cell 2 first, giving R3 R2 R1.
void ExpectReordered(void (*reorder)(TextCell*, uint64_t), const ReorderCase& c)
{
    SCOPED_TRACE(c.strName);
    const std::vector<TextCell> logical = MakeCells(c.chars);
    std::vector<TextCell> cells = logical;
    // The copy is reordered, not logical, so logical can still build the expected order.
    reorder(cells.data(), cells.size());
    EXPECT_EQ(cells, Permuted(logical, c.visual));
}

TEST(ReverseTextRWC, PutsLinesIntoVisualOrderMovingWholeCells)
{
    // In "digits stay left to right", {R1, ' ', '1', '2'} becomes "1 2 space R1": the digit run
    // keeps its order inside the right-to-left line. In the mark cases, plain reversal would put
    // the point or vowel before its letter; the expected {2, 0, 1} keeps it after.
    const ReorderCase cases[] = {
        {"empty line", {}, {}},
        {"right-to-left letters only", {R1, R2, R3}, {2, 1, 0}},
        {"Latin, digits and spaces", {'a', 'b', ' ', '1', '2', ' ', 'c'}, {0, 1, 2, 3, 4, 5, 6}},
        {"left-to-right paragraph with a right-to-left word", {'a', 'b', ' ', R1, R2}, {0, 1, 2, 4, 3}},
        {"digits stay left to right in a right-to-left paragraph", {R1, ' ', '1', '2'}, {2, 3, 1, 0}},
        {"trailing U+0015 and U+0000 stay at the end", {R1, R2, NAK, 0x0000}, {1, 0, 2, 3}},
        {"U+0000 and U+0015 inside the line take part", {R1, 0x0000, R2, NAK, R3}, {4, 3, 2, 1, 0}},
        {"a line of U+0000 and U+0015 only", {0x0000, NAK, 0x0000}, {0, 1, 2}},
        {"Hebrew point stays after its letter", {R1, QAMATS, R2}, {2, 0, 1}},
        {"Arabic vowel mark stays after its letter", {BEH, FATHA, TEH}, {2, 0, 1}},
        {"parentheses move but are not mirrored", {R1, '(', R2, ')', R3}, {4, 3, 2, 1, 0}},
    };
    for (const ReorderCase& c : cases)
        ExpectReordered(CCFribidi::ReverseTextRWC, c);
}

TEST(ReverseTextRWCWordMode, ReordersOnlyInsideWordsWithRightToLeftLetters)
{
    // In "a mixed word", "abR1R2" starts with a Latin letter, so only R1 R2 swap. "R3R4c" starts
    // right to left, so the whole word turns into c R4 R3.
    const ReorderCase cases[] = {
        {"empty line", {}, {}},
        {"words keep their order", {R1, R2, R3, ' ', 'a', 'b', ' ', R4}, {2, 1, 0, 3, 4, 5, 6, 7}},
        {"one-letter words are never touched", {R1, ' ', R2, ',', R3}, {0, 1, 2, 3, 4}},
        {"words without right-to-left letters stay", {'a', 'b', ',', '1', '2'}, {0, 1, 2, 3, 4}},
        {"hyphen joins a word", {R1, '-', R2}, {2, 1, 0}},
        {"full stop joins a word", {R1, '.', R2}, {2, 1, 0}},
        {"quotation mark joins a word", {R1, '"', R2}, {2, 1, 0}},
        {"comma separates", {R1, R2, ',', R3, R4}, {1, 0, 2, 4, 3}},
        {"solidus separates", {R1, R2, '/', R3, R4}, {1, 0, 2, 4, 3}},
        {"U+0000 separates", {R1, R2, 0x0000, R3, R4}, {1, 0, 2, 4, 3}},
        {"a mixed word is its own paragraph", {'a', 'b', R1, R2, ' ', R3, R4, 'c'}, {0, 1, 3, 2, 4, 7, 6, 5}},
        {"Hebrew point stays after its letter", {R1, QAMATS, R2, ' '}, {2, 0, 1, 3}},
        {"trailing U+0015 of a word stays at its end", {R1, R2, NAK, ' ', R3}, {1, 0, 2, 3, 4}},
        {"last word closes at the end of the line", {' ', BEH, FATHA, TEH}, {0, 3, 1, 2}},
    };
    for (const ReorderCase& c : cases)
        ExpectReordered(CCFribidi::ReverseTextRWCWordMode, c);
}

// Null with a count of zero must return without touching memory.
TEST(ReverseTextRWC, AcceptsANullLineOfNoCells)
{
    CCFribidi::ReverseTextRWC(nullptr, 0);
    CCFribidi::ReverseTextRWCWordMode(nullptr, 0);
}

TEST(IsWordSeparator, IsTrueExactlyForTheSeparatorSet)
{
    // Hyphen, full stop and quotation mark are absent, which is why they join words in the
    // word-mode cases. U+0015 is absent too; U+0000 is added separately because it cannot sit
    // inside the literal.
    const std::u16string separators = u" !#$%&'()*,/:;<=>?@[\\]{}" + std::u16string(1, u'\0');
    // The counter is 32 bits wide so that c <= 0xFFFF can become false; a 16-bit counter would
    // wrap and loop forever.
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        const bool bExpected = separators.find(static_cast<char16_t>(c)) != std::u16string::npos;
        EXPECT_EQ(CCFribidi::IsWordSeparator(static_cast<uint16_t>(c)), bExpected) << std::hex << c;
    }
}
}  // namespace
