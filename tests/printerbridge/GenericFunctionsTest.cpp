/*
 * Tests the string, line-reading, symlink and clock helpers in GenericFunctions, mostly through
 * tables of inputs and expected results. The case helpers change and compare only ASCII letters,
 * whatever the signedness of char on the target. SafeGetline is checked on LF, CR and CRLF endings
 * and on when it sets eof. DoReadlink is run on real links made in a temporary directory, and
 * GetTickCount is compared with gettimeofday in milliseconds truncated to 32 bits.
 */
#include "CGenericFunctions.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace
{
struct UpperCase
{
    std::string strIn;
    std::string strOut;
};

TEST(ToUpper, ChangesOnlyLowerCaseAsciiLetters)
{
    const std::vector<UpperCase> cases = {
        {"", ""},
        {"abcxyz", "ABCXYZ"},
        {"Serial-123_ok", "SERIAL-123_OK"},
        {"ALREADY UPPER 09 !@#", "ALREADY UPPER 09 !@#"},
        {"192.168.0.10", "192.168.0.10"},
        {"printer.local", "PRINTER.LOCAL"},
        // UTF-8 bytes of e-acute and of the Hebrew letter alef stay intact.
        {"caf\xc3\xa9 \xd7\x90", "CAF\xc3\xa9 \xd7\x90"},
        // Bytes above 0x7F are negative as a plain char on x86 and positive on ARM; 0xFF
        // is EOF as a signed char. Latin-1 letters stay as they are on every target.
        {"\xe9\xff\x80z", "\xe9\xff\x80Z"},
    };
    for (const UpperCase& c : cases) {
        std::string str = c.strIn;
        // ToUpper works in place on the string's own buffer, which std::string keeps terminated.
        GenericFunctions::ToUpper(str.data());
        EXPECT_EQ(str, c.strOut) << "input: " << c.strIn;
    }
}

struct Comparison
{
    std::string str1;
    std::string str2;
    bool bEqual;
};

// Strings of different lengths are never equal, even when one is a prefix of the other.
TEST(CaseInSensStringCompare, IgnoresCaseButNotLength)
{
    const std::vector<Comparison> cases = {
        {"", "", true},
        {"kestavvcom", "KestaVVCOM", true},
        {"ttyACM0", "TTYacm0", true},
        {"abc", "abd", false},
        {"abc", "abcd", false},
        {"abcd", "abc", false},
        {"", "a", false},
        {"a-1", "A-1", true},
        {"a-1", "A_1", false},
        // Latin-1 e-acute and E-acute differ by the ASCII case bit alone, but are no ASCII letters.
        {"\xe9", "\xc9", false},
        {"\xff\x80", "\xff\x80", true},
    };
    for (const Comparison& c : cases)
        EXPECT_EQ(GenericFunctions::CaseInSensStringCompare(c.str1, c.str2), c.bEqual) << c.str1 << " vs " << c.str2;
}

TEST(CompareChar, EqualIgnoringCase)
{
    EXPECT_TRUE(GenericFunctions::CompareChar('a', 'A'));
    EXPECT_TRUE(GenericFunctions::CompareChar('Z', 'z'));
    EXPECT_TRUE(GenericFunctions::CompareChar('5', '5'));
    EXPECT_FALSE(GenericFunctions::CompareChar('a', 'b'));
    // Since 0x5B and 0x7B differ only by 0x20, a bare flip of that bit would call them equal. Only
    // ASCII letters may fold, and the same goes for 0xFF against 0xDF.
    EXPECT_FALSE(GenericFunctions::CompareChar('[', '{'));  // 0x5B and 0x7B differ by the case bit only
    EXPECT_FALSE(GenericFunctions::CompareChar('\xff', '\xdf'));
    EXPECT_TRUE(GenericFunctions::CompareChar('\xff', '\xff'));
}

// The helper reads while the stream stays good, then keeps a non-empty last line, the kind that
// can come without a line end when the loop stops.
std::vector<std::string> ReadAllLines(std::istream& in, bool& bLastSetEof)
{
    std::vector<std::string> lines;
    std::string line;
    while (GenericFunctions::SafeGetline(in, line).good())
        lines.push_back(line);
    bLastSetEof = in.eof();
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

TEST(SafeGetline, AcceptsLfCrAndCrLfEndings)
{
    std::istringstream in("a\r\nb\rc\nd");
    std::string line;
    std::vector<std::string> lines;
    for (int i = 0; i < 4; ++i) {
        GenericFunctions::SafeGetline(in, line);
        lines.push_back(line);
        // Even the last line "d", which has no line end, leaves eof unset. Only the next call,
        // which finds nothing, returns an empty line and sets eof.
        EXPECT_FALSE(in.eof()) << "line " << i;
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d"}));

    GenericFunctions::SafeGetline(in, line);
    EXPECT_EQ(line, "");
    EXPECT_TRUE(in.eof());
}

TEST(SafeGetline, EmptyInputGivesEmptyLineAndEof)
{
    std::istringstream in("");
    std::string line = "stale";
    GenericFunctions::SafeGetline(in, line);
    // The stale content is cleared, so an empty result never carries over an earlier line.
    EXPECT_EQ(line, "");
    EXPECT_TRUE(in.eof());
}

TEST(SafeGetline, LoopWhileGoodStopsAfterLastLine)
{
    std::istringstream in("0403\n");
    bool bEof = false;
    // For "0403\n" the second call finds nothing and sets eof, so the loop stops. The empty line
    // it leaves is not added as a line.
    EXPECT_EQ(ReadAllLines(in, bEof), (std::vector<std::string>{"0403"}));
    EXPECT_TRUE(bEof);
}

TEST(SafeGetline, KeepsBlanksAndEmptyLinesInside)
{
    std::istringstream in("  x y \n\n\r\nz");
    std::string line;
    std::vector<std::string> lines;
    for (int i = 0; i < 4; ++i) {
        GenericFunctions::SafeGetline(in, line);
        lines.push_back(line);
    }
    // "\n" followed by "\r\n" gives two empty lines, not one: the LF does not join the following
    // CR into a single ending.
    EXPECT_EQ(lines, (std::vector<std::string>{"  x y ", "", "", "z"}));
}

TEST(DoReadlink, ReadsLinkTargetsOnly)
{
    TempDir dir;
    const std::string strFile = dir / "file";
    {
        std::ofstream(strFile) << "x";
    }
    ASSERT_EQ(symlink("../../bus/usb/drivers/kestavvcom", (dir / "driver").c_str()), 0);
    ASSERT_EQ(symlink("/nowhere/at/all", (dir / "dangling").c_str()), 0);

    // The target comes back as stored, a relative path unresolved, and a dangling link still
    // reads.
    EXPECT_EQ(GenericFunctions::DoReadlink(dir / "driver"), "../../bus/usb/drivers/kestavvcom");
    EXPECT_EQ(GenericFunctions::DoReadlink(dir / "dangling"), "/nowhere/at/all");
    EXPECT_EQ(GenericFunctions::DoReadlink(strFile), "");
    // A regular file and a missing path both give an empty string.
    EXPECT_EQ(GenericFunctions::DoReadlink(dir / "missing"), "");
}

TEST(DoReadlink, ReadsTheLongestTargetLinuxAllows)
{
    TempDir dir;
    const std::string strTarget(4095, 'x');
    // The target is 4095 bytes, one less than PATH_MAX of 4096, so a fixed buffer that is one byte
    // short would cut it.
    ASSERT_EQ(symlink(strTarget.c_str(), (dir / "long").c_str()), 0);
    EXPECT_EQ(GenericFunctions::DoReadlink(dir / "long"), strTarget);
}

TEST(GetTickCount, IsWallClockMillisecondsInThirtyTwoBits)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    const uint32_t dwExpected =
        static_cast<uint32_t>(static_cast<uint64_t>(tv.tv_sec) * 1000u + static_cast<uint64_t>(tv.tv_usec) / 1000u);
    const uint32_t dwTick = GenericFunctions::GetTickCount();
    // Both read the same clock; the unsigned difference stays small even across the wrap.
    EXPECT_LT(static_cast<uint32_t>(dwTick - dwExpected), 1000u);
}
}  // namespace
