// The Windows log's line formats: the time-stamped line and the byte-dump line.

#include "LogLineFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
const std::string kTabs(10, '\t');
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
    char strLine[LogLineFormat::BUFFER_SIZE + 16];
    memset(strLine, 'Z', sizeof strLine);
    LogLineFormat::TimeStampedLine(reinterpret_cast<char(&)[LogLineFormat::BUFFER_SIZE]>(strLine), time, strFunction,
                                   strText.c_str());
    // Nothing may be written beyond the logger's buffer.
    EXPECT_EQ(std::string(strLine + LogLineFormat::BUFFER_SIZE, 16), std::string(16, 'Z'));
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
    const SYSTEMTIME time{2024, 3, 2, 5, 7, 8, 9, 42};
    EXPECT_EQ(TimeStamped(time, "CComPortEth::Open", "Begin"), "[2024/03/05 07:08:09:0042][CComPortEth::Open]Begin");
    const SYSTEMTIME late{1999, 12, 5, 31, 23, 59, 59, 999};
    EXPECT_EQ(TimeStamped(late, "f", ""), "[1999/12/31 23:59:59:0999][f]");
}

TEST(LogLineFormat, OutsideTextIsCopiedNotInterpreted)
{
    const SYSTEMTIME time{2024, 1, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(TimeStamped(time, "Fn%s", "host %s%n%d"), "[2024/01/01 00:00:00:0000][Fn%s]host %s%n%d");
}

TEST(LogLineFormat, TimeStampedLineIsCutToTheBuffer)
{
    const SYSTEMTIME time{2024, 1, 1, 1, 0, 0, 0, 0};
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
    const Case cases[] = {
        {"escape, a letter, a percent sign", 0, {0x1B, 0x61, 0x25},
         kTabs + "0000: 1B 61 25" + Repeat(kBlankCell, 13) + "   " + ".A."},
        {"the 17th byte starts a line of its own", 16, {0xFF},
         kTabs + "0010: FF" + Repeat(kBlankCell, 15) + "   " + "."},
        {"a whole line of letters", 0, sixteen,
         kTabs + "0000: 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70   ABCDEFGHIJKLMNOP"},
        {"control bytes, DEL and high bytes show as dots", 0x1230, {0x00, 0x1F, 0x20, 0x7E, 0x7F, 0x80},
         kTabs + "1230: 00 1F 20 7E 7F 80" + Repeat(kBlankCell, 10) + "   " + ".. ~.."},
        {"an offset past four digits", 0x12340, {0x41}, kTabs + "12340: 41" + Repeat(kBlankCell, 15) + "   " + "A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dump(c.dwOffset, c.bytes), c.strExpected) << c.strWhat;
}

TEST(LogLineFormat, DumpLineShowsAtMostSixteenBytes)
{
    const std::vector<unsigned char> bytes(40, 0x30);
    EXPECT_EQ(Dump(0, bytes), kTabs + "0000:" + Repeat(" 30", 16) + "   " + std::string(16, '0'));
}
