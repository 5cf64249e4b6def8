/*
 * Table-driven checks of CGenericFunctions::StrIndexOfA: each IndexCase pairs a text and a pattern
 * with the index the function must return, -1 meaning no match, and one parameterised test runs
 * every row.
 */
#include "tools/GenericFunctions.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
struct IndexCase
{
    const char* str;
    const char* substr;
    int iExpected;
};

// Besides plain hits, the rows fix case-sensitive matching, -1 for an empty pattern or text, and
// show that a '<' right before the pattern hides it.
const IndexCase kIndexCases[] = {
    {"abc", "abc", 0},
    {"xab", "ab", 1},
    {"abc", "c", 2},
    {"abab", "ab", 0},
    {"aXab", "ab", 2},
    {"xaab", "aab", 1},
    // A mismatch drops the partial match without trying that byte as a new start.
    {"aab", "ab", -1},
    {"<<ZR><STSMOA><NAME>[P]", "<ZR><STSMOA><NAME>", -1},
    {"x<ZR><STSMOA><NAME>[P]", "<ZR><STSMOA><NAME>", 1},
    {"ab", "abc", -1},
    {"AB", "ab", -1},
    {"abc", "", -1},
    {"", "", -1},
    {"", "a", -1},
};

// Lets gtest name a failing row by its pattern and text instead of printing raw struct bytes.
void PrintTo(const IndexCase& c, std::ostream* os) { *os << '"' << c.substr << "\" in \"" << c.str << '"'; }

class StrIndexOfA : public ::testing::TestWithParam<IndexCase>
{
};

TEST_P(StrIndexOfA, FindsWhereTheTextBegins)
{
    const IndexCase& c = GetParam();
    EXPECT_EQ(c.iExpected, CGenericFunctions::StrIndexOfA(c.str, c.substr));
}

INSTANTIATE_TEST_SUITE_P(Cases, StrIndexOfA, ::testing::ValuesIn(kIndexCases));
}  // namespace
