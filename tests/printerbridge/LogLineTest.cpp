/*
 * Tests the log-line formatter and the per-line file append. FormatLine writes
 * "[stamp][function]text" and CR LF into a caller's buffer, writing control characters visibly and
 * cutting long text so that the ending and the NUL still fit. ToLogTime turns a timeval into local
 * time to the millisecond. AppendToFile appends one line, closes the file again, deletes a file
 * that a line took past the size limit, and reports failures through the rules' function, which
 * AppendToFileTest collects so each test can check them.
 */
#include "LogLine.h"
#include "LogFileBatch.h"

#include "LogClock.h"
#include "LogTestSupport.h"
#include "TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{
namespace fs = std::filesystem;

TEST(LogLineFormat, StampNameTextAndCrLf)
{
    const LogLine::LogTime time{2026, 12, 14, 10, 30, 59, 7};
    char buffer[1024];
    // The returned length counts the characters written without the NUL, so it must equal strlen
    // of the buffer.
    const size_t len = LogLine::FormatLine(buffer, sizeof buffer, time, "Fn", "text");
    EXPECT_STREQ(buffer, "[2026/12/14 10:30:59.007][Fn]text\r\n");
    EXPECT_EQ(len, strlen(buffer));
}

// The Linux clock: local time, and microseconds cut to milliseconds.
TEST(LogLineClock, WallClockBecomesLocalTimeToTheMillisecond)
{
    // With TZ set to UTC and tzset called, local time equals UTC, so the expected fields hold on
    // any machine.
    setenv("TZ", "UTC", 1);
    tzset();
    timeval tv{};
    tv.tv_sec = 1797244259;  // 2026/12/14 10:30:59 UTC
    // 7999 microseconds give 7 milliseconds: the fraction is cut, not rounded up to 8.
    tv.tv_usec = 7999;
    const LogLine::LogTime time = ToLogTime(tv);
    EXPECT_EQ(std::vector<int>(
                  {time.iYear, time.iMonth, time.iDay, time.iHour, time.iMinute, time.iSecond, time.iMillisecond}),
              std::vector<int>({2026, 12, 14, 10, 30, 59, 7}));
}

TEST(LogLineFormat, CutKeepsTheEndingInsideTheBuffer)
{
    const LogLine::LogTime time{};
    char buffer[64];
    memset(buffer, '#', sizeof buffer);
    const std::string strText(200, 't');
    // With a size of 40, 39 characters and the NUL fit, so the text is cut until CR LF land at 37
    // and 38 and the NUL at 39.
    const size_t len = LogLine::FormatLine(buffer, 40, time, "Fn", strText.c_str());
    EXPECT_EQ(len, 39u);
    EXPECT_EQ(std::string(buffer + 37, 3), std::string("\r\n\0", 3));
    // The byte just past the given size keeps its '#', although the buffer is 64 bytes long.
    EXPECT_EQ(buffer[40], '#');
}

// Outside text (device names, serial numbers, sysfs texts) must not start lines of its own
// or drive the terminal that shows the log: its control characters are written visibly.
struct VisibleCase
{
    const char* strName;
    std::string strFunction;
    std::string strText;
    std::string strShown;  // the line without its stamp and ending
};

void PrintTo(const VisibleCase& c, std::ostream* os) { *os << c.strName; }

class LogLineVisible : public testing::TestWithParam<VisibleCase>
{
};

TEST_P(LogLineVisible, ControlCharactersAreEscaped)
{
    const LogLine::LogTime time{2026, 12, 14, 10, 30, 59, 7};
    char buffer[1024];
    const size_t len =
        LogLine::FormatLine(buffer, sizeof buffer, time, GetParam().strFunction.c_str(), GetParam().strText.c_str());
    const std::string strLine(buffer, len);
    ASSERT_GE(strLine.size(), 2u);
    // find returns the first occurrence, so CR and LF found only at the last two places show the
    // escaped text holds neither.
    EXPECT_EQ(strLine.find('\r'), strLine.size() - 2);
    EXPECT_EQ(strLine.find('\n'), strLine.size() - 1);
    // WithoutStamp gives "" for a malformed stamp, so a broken stamp also fails this comparison.
    EXPECT_EQ(WithoutStamp(strLine.substr(0, strLine.size() - 2)), GetParam().strShown);
}

// CR, LF and tab get backslash letters, other controls and 0x7F get "\x" and two upper-case hex
// digits, while backslash, '%' and bytes from 0x80 up are kept as they are.
INSTANTIATE_TEST_SUITE_P(
    Texts, LogLineVisible,
    testing::Values(VisibleCase{"ForgedLineAfterCrLf", "Fn", "P\r\n[1999/12/31 23:59:59.999][Fn]forged",
                                "[Fn]P\\r\\n[1999/12/31 23:59:59.999][Fn]forged"},
                    VisibleCase{"LoneLineFeedAndCarriageReturn", "Fn", "a\nb\rc", "[Fn]a\\nb\\rc"},
                    VisibleCase{"Tab", "Fn", "a\tb", "[Fn]a\\tb"},
                    VisibleCase{"OtherControlsAsHex", "Fn", "\x01\x1B[2J\x1F\x7F", "[Fn]\\x01\\x1B[2J\\x1F\\x7F"},
                    VisibleCase{"PrintableAndUtf8Unchanged", "Fn", "Caf\xC3\xA9 \\ %s ~ \x80\xFF",
                                "[Fn]Caf\xC3\xA9 \\ %s ~ \x80\xFF"},
                    VisibleCase{"FunctionNameToo", "F\r\nn", "text", "[F\\r\\nn]text"}),
    [](const testing::TestParamInfo<VisibleCase>& info) { return info.param.strName; });

TEST(LogLineFormat, CutLeavesOutAnEscapeThatDoesNotFitWhole)
{
    const LogLine::LogTime time{1970, 1, 1, 0, 0, 0, 0};
    char buffer[64];
    // The stamp and "[Fn]ab" take 31 characters; the ending and NUL 3; 3 are left.
    const size_t len = LogLine::FormatLine(buffer, 37, time, "Fn", "ab\x1B");
    EXPECT_EQ(std::string(buffer, len), "[1970/01/01 00:00:00.000][Fn]ab\r\n");
}

class AppendToFileTest : public testing::Test
{
protected:
    // Static, so it can serve as the rules' report function; SetUp clears the collected messages
    // before each test.
    static void Video(const char* strLine) { s_messages.push_back(strLine); }

    void SetUp() override { s_messages.clear(); }
    void Append(const std::string& strLine)
    {
        const LogFile::Rules rules{LogFile::SizeRule::DELETE_AFTER_THE_LINE_PAST_LIMIT, "cannot open", Video};
        LogFile::AppendToFile(m_file, m_strPath.c_str(), strLine.c_str(), rules);
    }
    void PresetSize(uintmax_t size)
    {
        {
            std::ofstream touch(m_strPath);
        }
        // resize_file pads the empty file with zero bytes up to the wanted size, so the limit
        // cases need no real content.
        fs::resize_file(m_strPath, size);
    }

    static std::vector<std::string> s_messages;
    TempDir m_dir;
    std::string m_strPath = m_dir / "log.txt";
    LogFile::File m_file;
};
std::vector<std::string> AppendToFileTest::s_messages;

TEST_F(AppendToFileTest, AppendsAndClosesAfterEveryLine)
{
    Append("one\r\n");
    Append("two\r\n");
    EXPECT_EQ(ReadFile(m_strPath), "one\r\ntwo\r\n");
    EXPECT_EQ(m_file.hFile, LogFile::NO_FILE);
    EXPECT_TRUE(s_messages.empty());
}

TEST_F(AppendToFileTest, FileOfExactlyTheLimitStays)
{
    PresetSize(LogLine::MAX_LOG_FILE_SIZE - 10);
    Append(std::string(10, 'x'));
    // A file that reaches exactly MAX_LOG_FILE_SIZE is kept; only a line that goes past the limit
    // deletes it.
    EXPECT_EQ(fs::file_size(m_strPath), static_cast<uintmax_t>(LogLine::MAX_LOG_FILE_SIZE));
}

TEST_F(AppendToFileTest, LineThatCrossesTheLimitGoesWithTheFile)
{
    // 5242800 plus the 100-byte line crosses the limit, so the file goes, and the next line starts
    // a new one.
    PresetSize(5242800);
    Append(std::string(100, 'x'));
    EXPECT_FALSE(fs::exists(m_strPath));
    Append("next\r\n");
    EXPECT_EQ(ReadFile(m_strPath), "next\r\n");
}

TEST_F(AppendToFileTest, UnopenablePathReportsAndLosesTheLine)
{
    // A folder in the file's place makes the open fail: the line is lost and only the rules'
    // message is reported.
    fs::create_directory(m_strPath);
    Append("lost\r\n");
    EXPECT_EQ(s_messages, (std::vector<std::string>{"cannot open"}));
    EXPECT_EQ(m_file.hFile, LogFile::NO_FILE);
}

TEST_F(AppendToFileTest, ShortWriteReportsTheItemCountAndCloses)
{
    // hFile is already set, so the line goes to /dev/full, and the failed write must be reported
    // and the handle closed.
    m_file.hFile = open("/dev/full", O_WRONLY | O_APPEND);  // every write fails with ENOSPC
    ASSERT_NE(m_file.hFile, LogFile::NO_FILE);
    Append("lost\r\n");
    EXPECT_EQ(s_messages, (std::vector<std::string>{"Error while writing to file: fwrite error (code = 0)"}));
    EXPECT_EQ(m_file.hFile, LogFile::NO_FILE);
}
}  // namespace
