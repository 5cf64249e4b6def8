// The Windows logger: where lines go for each log type, the file's preparation at its first
// line, the size check before each line, and the byte dumps.

#include "CLog.h"
#include "LogSetup.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace
{
// Equal to 5 * 1024 * 1024 bytes; the size tests fill the file to one byte below this and to
// exactly this.
constexpr size_t MAX_LOG_FILE_SIZE = 5242880;
// Three bytes whose dump fits on one line; the console test expects their cells as 1B 61 25.
const unsigned char kBytes[] = {0x1B, 0x61, 0x25};

// The lines of a log file; each must end in CR LF.
std::vector<std::string> FileLines(const std::string& strPath)
{
    // Splits on CR LF only, so a lone LF stays inside its line. Empty content gives no lines, and
    // a tail without CR LF fails the test and is left out of the count.
    const std::string strContent = ReadFile(strPath);
    std::vector<std::string> lines;
    size_t dwStart = 0;
    while (dwStart < strContent.size()) {
        const size_t dwEnd = strContent.find("\r\n", dwStart);
        if (dwEnd == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF: " << strContent.substr(dwStart);
            break;
        }
        lines.push_back(strContent.substr(dwStart, dwEnd - dwStart));
        dwStart = dwEnd + 2;
    }
    return lines;
}

// A line passes only when it is the 26-character stamp, then the function in brackets, then the
// text; for "Fn" and "first" that is 26 + 2 + 2 + 5 = 35 characters.
bool IsTimeStamped(const std::string& strLine, const std::string& strFunction, const std::string& strText)
{
    static const std::regex kStamp(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:\d{4}\])");
    return strLine.size() == 26 + strFunction.size() + 2 + strText.size() &&
           std::regex_match(strLine.substr(0, 26), kStamp) && strLine.substr(26) == "[" + strFunction + "]" + strText;
}

bool Exists(const std::string& strPath) { return GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Truncates the file and refills it with dwSize 'x' bytes in 64 KiB blocks; a size of 0 leaves an
// empty file.
void WriteFileOfSize(const std::string& strPath, size_t dwSize)
{
    std::ofstream out(strPath, std::ios::binary);
    const std::string strBlock(65536, 'x');
    for (size_t dwLeft = dwSize; dwLeft > 0;) {
        const size_t n = dwLeft < strBlock.size() ? dwLeft : strBlock.size();
        out.write(strBlock.data(), static_cast<std::streamsize>(n));
        dwLeft -= n;
    }
}

class WindowsLogger : public testing::Test
{
protected:
    // The logger is set through static calls, so each test leaves it at type 0 with no folder for
    // the next test.
    void TearDown() override { CCLog::SetLogEnable(0, false, nullptr); }

    std::string Folder() const { return m_dir.path().string(); }
    std::string LogFile() const { return m_dir / "data.log"; }

    TempDir m_dir;
};
}  // namespace

// A serial number or host name holding CR LF stays on its own line of the file.
TEST_F(WindowsLogger, OutsideTextWithALineBreakStaysOnItsLine)
{
    CCLog::SetLogEnable(2, false, Folder().c_str());
    CCLog::WriteLogP("Fn", "Opening %s", "PRN1\r\n[2024/01/01 00:00:00:0000][Fn]forged");

    const std::vector<std::string> lines = FileLines(LogFile());
    ASSERT_EQ(lines.size(), 1u);
    // The CR LF from the argument shows as the four characters \r\n, so the forged stamp stays
    // text inside the one line.
    EXPECT_TRUE(IsTimeStamped(lines[0], "Fn", "Opening PRN1\\r\\n[2024/01/01 00:00:00:0000][Fn]forged")) << lines[0];
}

TEST_F(WindowsLogger, FileLinesEndInCrLfAndDumpsStayOutWithoutTheFlag)
{
    CCLog::SetLogEnable(2, false, Folder().c_str());
    CCLog::WriteLog("Fn", "first");
    CCLog::WriteLogP("Other", "count %d of %s", 3, "host %n");
    // Without the data flag the dump writes not even its caption, which is why only two lines are
    // expected.
    CCLog::WriteLogData("Fn", "Buffer to Write:", kBytes, sizeof kBytes, 1);

    const std::vector<std::string> lines = FileLines(LogFile());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(IsTimeStamped(lines[0], "Fn", "first")) << lines[0];
    // The %n that came in as an argument is copied as text, not read as a format.
    EXPECT_TRUE(IsTimeStamped(lines[1], "Other", "count 3 of host %n")) << lines[1];
}

TEST_F(WindowsLogger, DumpsFollowTheirCaptionWhenTheFlagIsSet)
{
    CCLog::SetLogEnable(2, true, Folder().c_str());
    unsigned char seventeen[17] = {};
    // 17 bytes need two dump lines: 16 at offset 0000, then the 17th alone at 0010.
    CCLog::WriteLogData("Fn", "Read Bytes:", seventeen, sizeof seventeen, 2);

    const std::vector<std::string> lines = FileLines(LogFile());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(IsTimeStamped(lines[0], "Fn", "Read Bytes:")) << lines[0];
    // Each dump line starts with ten tabs and a four-digit hex offset.
    EXPECT_EQ(lines[1].substr(0, 15), std::string(10, '\t') + "0000:");
    EXPECT_EQ(lines[2].substr(0, 18), std::string(10, '\t') + "0010: 00");
}

TEST_F(WindowsLogger, AnEmptyDumpIsItsCaptionAlone)
{
    CCLog::SetLogEnable(2, true, Folder().c_str());
    // A length of 0 still writes the caption, but no dump line.
    CCLog::WriteLogData("Fn", "Read Bytes:", kBytes, 0, 2);
    EXPECT_EQ(FileLines(LogFile()).size(), 1u);
}

TEST_F(WindowsLogger, ConsoleLinesEndInOneLineFeedAndTouchNoFile)
{
    CCLog::SetLogEnable(1, true, Folder().c_str());
    testing::internal::CaptureStdout();
    CCLog::WriteLog("Fn", "on the console");
    CCLog::WriteLogData("Fn", "Buffer to Write:", kBytes, sizeof kBytes, 1);
    const std::string strOut = testing::internal::GetCapturedStdout();

    // Console lines may end in LF with or without CR. The 42 blanks are the 13 empty cells of 3
    // characters each plus the three blanks before the characters.
    static const std::regex kExpected(
        R"(\[[^\]]+\]\[Fn\]on the console\r?\n\[[^\]]+\]\[Fn\]Buffer to Write:\r?\n\t{10}0000: 1B 61 25 {42}\.A\.\r?\n)");
    EXPECT_TRUE(std::regex_match(strOut, kExpected)) << strOut;
    EXPECT_FALSE(Exists(LogFile()));
    // The set-up is still taken, since console lines do not count as the first file line.
    EXPECT_TRUE(SetLogEnableBeforeFirstFileLine(0, false, nullptr, "Fn", {})) << "console lines are no file lines";
}

TEST_F(WindowsLogger, TypeZeroAndUnknownTypesWriteNothing)
{
    // Type 3 is no known type and behaves as 0.
    for (unsigned long dwType : {0ul, 3ul}) {
        CCLog::SetLogEnable(dwType, true, Folder().c_str());
        testing::internal::CaptureStdout();
        CCLog::WriteLog("Fn", "nowhere");
        CCLog::WriteLogP("Fn", "%s", "nowhere");
        CCLog::WriteLogData("Fn", "nowhere", kBytes, sizeof kBytes, 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "type " << dwType;
        EXPECT_FALSE(Exists(LogFile())) << "type " << dwType;
        // Writing nowhere does not count as the first file line either, so a later set-up is still
        // taken.
        EXPECT_TRUE(SetLogEnableBeforeFirstFileLine(dwType, true, Folder().c_str(), "Fn", {})) << "type " << dwType;
    }
}

TEST_F(WindowsLogger, AMissingFolderIsMadeWithItsParentsAtTheFirstLine)
{
    // Three levels that do not exist yet, joined by both kinds of separator.
    const std::string strFolder = Folder() + "\\a\\b/c";
    CCLog::SetLogEnable(2, false, strFolder.c_str());
    EXPECT_FALSE(Exists(strFolder)) << "the set-up itself touches no folder";

    CCLog::WriteLog("Fn", "made");
    const std::vector<std::string> lines = FileLines(strFolder + "\\data.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(IsTimeStamped(lines[0], "Fn", "made")) << lines[0];
}

// Until the first file line each set-up replaces the last; from then on none changes
// anything, whatever it asks for.
TEST_F(WindowsLogger, OnlySetUpsBeforeTheFirstFileLineAreTaken)
{
    const std::string strOther = m_dir / "other";
    ASSERT_TRUE(SetLogEnableBeforeFirstFileLine(2, false, strOther.c_str(), "Fn", {}));
    // This set-up replaces the first, so the file goes to the temp folder and other is never made.
    ASSERT_TRUE(SetLogEnableBeforeFirstFileLine(2, false, Folder().c_str(), "Fn", {}));
    CCLog::WriteLog("Fn", "first");

    struct Later
    {
        unsigned long dwType;
        bool bLogDataToo;
        const char* strFolder;
    };
    // Each later set-up is refused: type 0, a switch to the console, and a switch back to other
    // with dumps on.
    for (const Later& later : {Later{0, false, nullptr}, Later{1, true, nullptr}, Later{2, true, strOther.c_str()}}) {
        EXPECT_FALSE(SetLogEnableBeforeFirstFileLine(later.dwType, later.bLogDataToo, later.strFolder, "Fn", {}))
            << "type " << later.dwType;
    }
    CCLog::WriteLog("Fn", "second");
    // No dump appears, since the refused set-up with the data flag did not turn dumps on.
    CCLog::WriteLogData("Fn", "Buffer to Write:", kBytes, sizeof kBytes, 1);

    const std::vector<std::string> lines = FileLines(LogFile());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(IsTimeStamped(lines[1], "Fn", "second")) << lines[1];
    EXPECT_FALSE(Exists(strOther));
}

TEST_F(WindowsLogger, AFolderBelowAPlainFileTurnsLoggingOffForGood)
{
    const std::string strPlainFile = m_dir / "plain";
    std::ofstream(strPlainFile) << "not a folder";
    // The folder cannot be made below a plain file, so the first line's preparation fails.
    CCLog::SetLogEnable(2, false, (strPlainFile + "\\logs").c_str());
    testing::internal::CaptureStdout();
    CCLog::WriteLog("Fn", "lost");
    CCLog::WriteLog("Fn", "lost too");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The failed preparation still counts as the first file line, so this set-up is refused and
    // logging stays off.
    EXPECT_FALSE(SetLogEnableBeforeFirstFileLine(2, false, Folder().c_str(), "Fn", {}))
        << "the preparation happened, whatever it found";
    EXPECT_FALSE(Exists(strPlainFile + "\\logs"));
}

TEST_F(WindowsLogger, AFolderTooLongForTheFileNameTurnsLoggingOff)
{
    // 250 characters leave room for "\data.log" within 259; one more does not.
    const std::string strBase = Folder() + "\\";
    // Padding makes this folder exactly 250 characters, so the file path with the 9 of \data.log
    // is 259; the next folder is 251, which gives 260.
    const std::string strFits = strBase + std::string(250 - strBase.size(), 'f');
    const std::string strTooLong = strBase + std::string(251 - strBase.size(), 'g');
    // Both folders exist, so only the length of the file path can stop the second.
    ASSERT_TRUE(CreateDirectoryA(strFits.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(strTooLong.c_str(), nullptr));

    CCLog::SetLogEnable(2, false, strFits.c_str());
    CCLog::WriteLog("Fn", "fits");
    EXPECT_EQ(FileLines(strFits + "\\data.log").size(), 1u);

    CCLog::SetLogEnable(2, false, strTooLong.c_str());
    CCLog::WriteLog("Fn", "does not fit");
    EXPECT_FALSE(Exists(strTooLong + "\\data.log"));
    CCLog::WriteLog("Fn", "off now");
    // The first file still holds one line, so neither later line reached it.
    EXPECT_EQ(FileLines(strFits + "\\data.log").size(), 1u);
}

TEST_F(WindowsLogger, LongTextsAreCutToTheLineBuffer)
{
    CCLog::SetLogEnable(2, false, Folder().c_str());
    CCLog::WriteLog("Fn", std::string(1000, 'w').c_str());
    CCLog::WriteLogP("Fn", "%s", std::string(1000, 'p').c_str());
    const std::vector<std::string> lines = FileLines(LogFile());
    ASSERT_EQ(lines.size(), 2u);
    // 259 characters counting the stamp and the function, without CR LF.
    EXPECT_EQ(lines[0].size(), 259u);
    EXPECT_EQ(lines[1].size(), 259u);
    EXPECT_EQ(lines[1].back(), 'p');
}

TEST_F(WindowsLogger, AFileOfTheLimitIsDeletedBeforeTheNextLine)
{
    struct Case
    {
        size_t dwSize;
        bool bDeleted;
    };
    // One byte below the limit the line is appended; at the limit the old file is deleted first.
    for (const Case& c : {Case{MAX_LOG_FILE_SIZE - 1, false}, Case{MAX_LOG_FILE_SIZE, true}}) {
        WriteFileOfSize(LogFile(), c.dwSize);
        CCLog::SetLogEnable(2, false, Folder().c_str());
        CCLog::WriteLog("Fn", "next");

        const std::string strContent = ReadFile(LogFile());
        if (c.bDeleted) {
            // 36 bytes: the 26-character stamp, [Fn], next and CR LF.
            EXPECT_EQ(strContent.size(), 26u + 4 + 4 + 2) << "the line stands alone in a new file";
            EXPECT_TRUE(IsTimeStamped(strContent.substr(0, strContent.size() - 2), "Fn", "next"));
        } else {
            EXPECT_EQ(strContent.size(), c.dwSize + 26 + 4 + 4 + 2) << "the line is appended";
        }
    }
}

// A dump's lines go to the file in one batch; the file still starts again at the line that
// finds it at the limit, as when each line looked at the size itself.
TEST_F(WindowsLogger, ADumpBeginsANewFileAtTheLineThatFindsTheLimit)
{
    // The caption, then 125 dump lines of 16 bytes: ten tabs, "0000:", 16 cells, three
    // blanks and 16 characters, CR LF. The file reaches the limit exactly with the 10th
    // dump line, so the 11th begins the new file (the Linux rule would keep the 11th and
    // begin with the 12th).
    constexpr size_t kCaption = 26 + 4 + 16 + 2;
    // 84 bytes, where the 16 cells of 3 characters each give the 48.
    constexpr size_t kDumpLine = 10 + 5 + 48 + 3 + 16 + 2;
    // The caption brings the file to the limit less 840 bytes, the 10 dump lines of 84 bytes reach
    // the limit, and the 11th line finds it.
    WriteFileOfSize(LogFile(), MAX_LOG_FILE_SIZE - kCaption - 10 * kDumpLine);
    CCLog::SetLogEnable(2, true, Folder().c_str());
    std::vector<unsigned char> bytes(125 * 16, 'a');
    CCLog::WriteLogData("Fn", "Buffer to Write:", bytes.data(), bytes.size(), 1);

    const std::vector<std::string> lines = FileLines(LogFile());
    // The 11th to the 125th dump lines, 115 in all, stand in the new file with no caption.
    ASSERT_EQ(lines.size(), 125u - 10u);
    // Offset 00A0 is byte 160, the first byte of the 11th line.
    std::string strExpected = std::string(10, '\t') + "00A0:";
    for (int i = 0; i < 16; ++i)
        strExpected += " 61";
    EXPECT_EQ(lines.front(), strExpected + "   " + std::string(16, 'A'));
    // 115 * 84 = 9660 bytes, so nothing else is in the new file.
    EXPECT_EQ(ReadFile(LogFile()).size(), lines.size() * kDumpLine);
}
