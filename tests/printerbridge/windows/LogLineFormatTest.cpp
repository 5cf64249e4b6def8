// The Windows log's line formats: the time-stamped line and the byte-dump line.

#include "LogLineFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Every expected dump line opens with ten tabs; the log's readers tell dump lines from stamped
// lines, which open with '[', by that leading tab.
const std::string kTabs(10, '\t');
// A missing byte's place in the hex column, as wide as one " XX" cell.
const std::string kBlankCell = "   ";

std::string Repeat(const std::string& strPart, int iTimes)
{
    std::string strAll;
    for (int i = 0; i < iTimes; ++i)
        strAll += strPart;
    return strAll;
}

std::string TimeStamped(const SYSTEMTIME& time, const char* strFunction, const std::string& strText)
{
    // Sixteen 'Z' guard bytes lie past the logger's buffer size. The cast hands the formatter only
    // the first BUFFER_SIZE bytes, so any write past its buffer shows as a changed guard byte.
    char strLine[LogLineFormat::BUFFER_SIZE + 16];
    memset(strLine, 'Z', sizeof strLine);
    LogLineFormat::TimeStampedLine(reinterpret_cast<char(&)[LogLineFormat::BUFFER_SIZE]>(strLine), time, strFunction,
                                   strText.c_str());
    // Nothing may be written beyond the logger's buffer.
    EXPECT_EQ(std::string(strLine + LogLineFormat::BUFFER_SIZE, 16), std::string(16, 'Z'));
    // Read as a C string, so this relies on the formatter ending the line with a terminator inside
    // its buffer.
    return strLine;
}

std::string Dump(size_t dwOffset, const std::vector<unsigned char>& bytes)
{
    char strLine[LogLineFormat::BUFFER_SIZE];
    LogLineFormat::DumpLine(strLine, dwOffset, bytes.data(), bytes.size());
    return strLine;
}
}  // namespace

TEST(LogLineFormat, TimeStampedLineHasFourDigitMillisecondsAfterAColonAndNoLineEnd)
{
    // SYSTEMTIME runs year, month, weekday, day, hour, minute, second, milliseconds. Here 2 is the
    // weekday, which the line leaves out, and 5 is the day. The 42 ms print as 0042.
    const SYSTEMTIME time{2024, 3, 2, 5, 7, 8, 9, 42};
    EXPECT_EQ(TimeStamped(time, "CComPortEth::Open", "Begin"), "[2024/03/05 07:08:09:0042][CComPortEth::Open]Begin");
    const SYSTEMTIME late{1999, 12, 5, 31, 23, 59, 59, 999};
    EXPECT_EQ(TimeStamped(late, "f", ""), "[1999/12/31 23:59:59:0999][f]");
}

TEST(LogLineFormat, OutsideTextIsCopiedNotInterpreted)
{
    const SYSTEMTIME time{2024, 1, 1, 1, 0, 0, 0, 0};
    // Percent signs in both the function and the text come through as written, which shows neither
    // one is used as a format string.
    EXPECT_EQ(TimeStamped(time, "Fn%s", "host %s%n%d"), "[2024/01/01 00:00:00:0000][Fn%s]host %s%n%d");
}

// A host name, serial number or port name holding CR LF and a made-up "[date][function]"
// must not start a line of its own, nor drive the console that shows the log.
TEST(LogLineFormat, ControlCharactersOfTheNameAndTextAreWrittenVisibly)
{
    const SYSTEMTIME time{2024, 1, 1, 1, 0, 0, 0, 0};
    struct Case
    {
        const char* strFunction;
        const char* strText;
        const char* strLine;
    } const cases[] = {
        {"Fn", "PRINTER\r\n[2024/01/01 00:00:00:0000][Fn]forged",
         "[2024/01/01 00:00:00:0000][Fn]PRINTER\\r\\n[2024/01/01 00:00:00:0000][Fn]forged"},
        {"Fn", "a\tb\x1b[2Jc\x7f\x01", "[2024/01/01 00:00:00:0000][Fn]a\\tb\\x1B[2Jc\\x7F\\x01"},
        {"F\nn", "ok", "[2024/01/01 00:00:00:0000][F\\nn]ok"},
        {"Fn", "UTF-8 \xc3\xa9 and a backslash \\ stay",
         "[2024/01/01 00:00:00:0000][Fn]UTF-8 \xc3\xa9 and a backslash \\ stay"},
    };
    // Each case checks the exact line, then that no byte is below 0x20 or is DEL. CR, LF, tab, ESC
    // and other controls must appear as \r, \n, \t or \xHH, while UTF-8 bytes of 0x80 and up and
    // the backslash itself stay unchanged.
    for (const Case& c : cases) {
        const std::string strLine = TimeStamped(time, c.strFunction, c.strText);
        EXPECT_EQ(strLine, c.strLine);
        for (char ch : strLine)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) << c.strText;
    }
}

// An escape is never cut in its middle, so the last thing in a full line is whole.
TEST(LogLineFormat, AnEscapeIsNeverCutInItsMiddle)
{
    const SYSTEMTIME time{2024, 1, 1, 1, 0, 0, 0, 0};
    const std::string strPrefix = "[2024/01/01 00:00:00:0000][Fn]";
    // The room for text is the buffer, less its terminator, less the 30-character prefix. Room-2
    // 'x' characters leave two places, but "\x01" needs four, so the whole escape is dropped
    // rather than half written.
    const size_t dwRoom = LogLineFormat::BUFFER_SIZE - 1 - strPrefix.size();
    const std::string strLine = TimeStamped(time, "Fn", std::string(dwRoom - 2, 'x') + "\x01");
    EXPECT_EQ(strLine, strPrefix + std::string(dwRoom - 2, 'x'));
}

TEST(LogLineFormat, TimeStampedLineIsCutToTheBuffer)
{
    const SYSTEMTIME time{2024, 1, 1, 1, 0, 0, 0, 0};
    // 400 characters overflow the buffer. The line fills it to BUFFER_SIZE-1 characters plus the
    // terminator, and the prefix survives whole.
    const std::string strLine = TimeStamped(time, "Fn", std::string(400, 'x'));
    EXPECT_EQ(strLine.size(), LogLineFormat::BUFFER_SIZE - 1);
    EXPECT_EQ(strLine.substr(0, 30), "[2024/01/01 00:00:00:0000][Fn]");
}

TEST(LogLineFormat, DumpLineShowsTheBytesUpperCasedWithACharacterColumn)
{
    struct Case
    {
        const char* strWhat;
        size_t dwOffset;
        std::vector<unsigned char> bytes;
        std::string strExpected;
    };
    std::vector<unsigned char> sixteen;
    for (unsigned char c = 'a'; c < 'a' + 16; ++c)
        sixteen.push_back(c);
    // For offset 0 with three bytes, three hex cells and 13 blank ones make the sixteen places,
    // followed by three spaces and the character column. ESC and '%' show as '.', and 'a' is
    // upper-cased to 'A'. The offset takes at least four hex digits and widens past them, as
    // 0x12340 shows.
    const Case cases[] = {
        {"escape, a letter, a percent sign",
         0,
         {0x1B, 0x61, 0x25},
         kTabs + "0000: 1B 61 25" + Repeat(kBlankCell, 13) + "   " + ".A."},
        {"the 17th byte starts a line of its own",
         16,
         {0xFF},
         kTabs + "0010: FF" + Repeat(kBlankCell, 15) + "   " + "."},
        {"a whole line of letters", 0, sixteen,
         kTabs + "0000: 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70   ABCDEFGHIJKLMNOP"},
        {"control bytes, DEL and high bytes show as dots",
         0x1230,
         {0x00, 0x1F, 0x20, 0x7E, 0x7F, 0x80},
         kTabs + "1230: 00 1F 20 7E 7F 80" + Repeat(kBlankCell, 10) + "   " + ".. ~.."},
        {"an offset past four digits", 0x12340, {0x41}, kTabs + "12340: 41" + Repeat(kBlankCell, 15) + "   " + "A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dump(c.dwOffset, c.bytes), c.strExpected) << c.strWhat;
}

TEST(LogLineFormat, DumpLineShowsAtMostSixteenBytes)
{
    // Forty bytes are passed but only the first sixteen appear, in both the hex and the character
    // columns.
    const std::vector<unsigned char> bytes(40, 0x30);
    EXPECT_EQ(Dump(0, bytes), kTabs + "0000:" + Repeat(" 30", 16) + "   " + std::string(16, '0'));
}
