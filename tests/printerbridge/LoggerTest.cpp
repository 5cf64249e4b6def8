/*
 * Tests the logger through CCLog's static calls, whose setting outlives each call and each test.
 * SetLogEnable picks a type, a flag and a folder, and WriteLog, WriteLogP and WriteLogData then
 * write stamped lines. Each test checks those lines in data.log and hexdata.log in its own
 * TempDir, or captures them from stdout. In these tests only type 2 with the flag set writes
 * files, type 1 with the flag writes to the console, and every other setting writes nothing. File
 * lines end in CR LF, so SplitCrLf gives one entry per line, and WithoutStamp drops the time stamp
 * before lines are compared.
 */
#include "CLog.h"

#include "LogTestSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace
{
namespace fs = std::filesystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The Linux logger builds texts and lines in buffers of this size.
constexpr size_t kLineBufferSize = 1024;

class LoggerTest : public testing::Test
{
protected:
    // The logger's setting is global, so without this the next test would start with logging still
    // pointed at this test's folder.
    void TearDown() override { CCLog::SetLogEnable(0, false, ""); }

    std::string DataLog() const { return ReadFile(m_dir / "data.log"); }
    std::string HexLog() const { return ReadFile(m_dir / "hexdata.log"); }
    std::vector<std::string> DataLines() const { return SplitCrLf(DataLog()); }
    void EnableFiles() { CCLog::SetLogEnable(2, true, m_dir.path().c_str()); }

    TempDir m_dir;
};

// The set-up writes the first line of data.log, naming the file's full path; hexdata.log is only
// created by the first dump, so a plain line leaves it absent.
TEST_F(LoggerTest, FileSetUpRecordsWhereTheLogGoes)
{
    EnableFiles();
    CCLog::WriteLog("Caller", "hello");
    EXPECT_EQ(WithoutStamps(DataLines()),
              (std::vector<std::string>{"[SetLogEnable]" + m_dir.path().string() + "/data.log", "[Caller]hello"}));
    EXPECT_FALSE(fs::exists(m_dir / "hexdata.log"));
}

// The trailing slash must not give "//data.log" in the set-up line.
TEST_F(LoggerTest, FolderEndingInSlashGetsNoSecondOne)
{
    CCLog::SetLogEnable(2, true, (m_dir.path().string() + "/").c_str());
    EXPECT_EQ(WithoutStamps(DataLines()),
              (std::vector<std::string>{"[SetLogEnable]" + m_dir.path().string() + "/data.log"}));
}

TEST_F(LoggerTest, MissingFolderIsCreatedWithItsParents)
{
    const std::string strFolder = m_dir / "a/b/c";
    CCLog::SetLogEnable(2, true, strFolder.c_str());
    CCLog::WriteLog("Caller", "x");
    EXPECT_EQ(SplitCrLf(ReadFile(strFolder + "/data.log")).size(), 2u);
}

// Creating the folder fails because "plain" is a file; logging goes off without a console report,
// unlike a file that cannot be opened later.
TEST_F(LoggerTest, FolderBelowARegularFileTurnsLoggingOff)
{
    {
        std::ofstream(m_dir / "plain") << "x";
    }
    CaptureStdout();
    CCLog::SetLogEnable(2, true, (m_dir / "plain/logs").c_str());
    CCLog::WriteLog("Caller", "lost");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_FALSE(fs::exists(m_dir / "plain/logs"));
}

TEST_F(LoggerTest, NullFolderTurnsLoggingOff)
{
    CaptureStdout();
    CCLog::SetLogEnable(2, true, nullptr);
    CCLog::WriteLog("Caller", "lost");
    EXPECT_EQ(GetCapturedStdout(), "");
}

// The refusal comes at set-up and is silent: no file and no console line, rather than an error at
// the first dump.
TEST_F(LoggerTest, FolderTooLongForThePathIsRefused)
{
    const std::string strFolder = m_dir / std::string(1015, 'f');  // fits, but "/hexdata.log" does not
    CaptureStdout();
    CCLog::SetLogEnable(2, true, strFolder.c_str());
    CCLog::WriteLog("Caller", "lost");
    EXPECT_EQ(GetCapturedStdout(), "");
}

// lines[0] and lines[2] are both set-up lines: resuming appends to the same data.log and records
// the path again, while the line written under type 0 leaves no trace.
TEST_F(LoggerTest, TypeZeroStopsAndTypeTwoResumesInTheSameFiles)
{
    EnableFiles();
    CCLog::WriteLog("Caller", "one");
    CCLog::SetLogEnable(0, true, m_dir.path().c_str());
    CCLog::WriteLog("Caller", "silent");
    EnableFiles();
    CCLog::WriteLog("Caller", "two");
    const std::vector<std::string> lines = WithoutStamps(DataLines());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "[Caller]one");
    EXPECT_EQ(lines[2].rfind("[SetLogEnable]", 0), 0u);
    EXPECT_EQ(lines[3], "[Caller]two");
}

TEST_F(LoggerTest, NothingIsWrittenWithoutTheFlagOrForOtherTypes)
{
    struct Setting
    {
        unsigned long dwType;
        bool bFlag;
    };
    // ~0ul is the largest unsigned long, so no wide type value wraps to one that logs.
    for (Setting s : {Setting{1, false}, Setting{3, true}, Setting{2, false}, Setting{~0ul, true}}) {
        CaptureStdout();
        CCLog::SetLogEnable(s.dwType, s.bFlag, m_dir.path().c_str());
        CCLog::WriteLog("Caller", "x");
        const unsigned char bytes[] = {1, 2, 3};
        CCLog::WriteLogData("Caller", "Buffer:", bytes, sizeof bytes, 1);
        EXPECT_EQ(GetCapturedStdout(), "") << "type " << s.dwType;
        EXPECT_FALSE(fs::exists(m_dir / "data.log")) << "type " << s.dwType;
        EXPECT_FALSE(fs::exists(m_dir / "hexdata.log")) << "type " << s.dwType;
    }
}

TEST_F(LoggerTest, ConsoleLinesEndInCrLfLfAndTouchNoFile)
{
    CaptureStdout();
    CCLog::SetLogEnable(1, true, nullptr);
    CCLog::WriteLogP("Caller", "count=%d name=%s", 7, "x");
    const unsigned char bytes[] = {0x1B, 0x41, 0x25};
    CCLog::WriteLogData("Caller", "Buffer to Write:", bytes, sizeof bytes, 1);
    const std::string strOut = GetCapturedStdout();
    const std::vector<std::string> lines = SplitCrLf(strOut);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(WithoutStamp(lines[0]), "[Caller]count=7 name=x");
    // The console ends lines in CR LF LF, so after splitting on CR LF each later piece starts with
    // the spare LF and the last piece is only "\n".
    ASSERT_EQ(lines[1][0], '\n');
    EXPECT_EQ(WithoutStamp(lines[1].substr(1)), "[Caller]Buffer to Write:");
    // Three bytes fill three of the sixteen cells and the other 13 cells are three spaces each; in
    // the character column 0x1B and '%' show as '.'.
    EXPECT_EQ(lines[2], "\n\t\t\t0000: 1B 41 25" + std::string(13 * 3, ' ') + "   .A.");
    EXPECT_EQ(lines[3], "\n");
    EXPECT_TRUE(fs::is_empty(m_dir.path()));
}

TEST_F(LoggerTest, DumpShowsSixteenBytesALineWithCharacterColumn)
{
    EnableFiles();
    std::vector<unsigned char> bytes(17);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>('a' + i);
    bytes[3] = 0x7F;
    bytes[4] = 0x80;
    bytes[5] = '%';
    CCLog::WriteLogData("Caller", "Read Bytes:", bytes.data(), bytes.size(), 2);
    const std::vector<std::string> lines = DataLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(WithoutStamp(lines[1]), "[Caller]Read Bytes:");
    EXPECT_EQ(lines[2], "\t\t\t0000: 61 62 63 7F 80 25 67 68 69 6A 6B 6C 6D 6E 6F 70   abc...ghijklmnop");
    // The 17th byte starts a second line at offset 0010 (hex for 16), with 15 empty cells after
    // it.
    EXPECT_EQ(lines[3], "\t\t\t0010: 71" + std::string(15 * 3, ' ') + "   q");
}

TEST_F(LoggerTest, HexLogHasSixtyFourBytesALineWithDirectionMarks)
{
    EnableFiles();
    // 130 bytes make hex lines of 64, 64 and 2 bytes; each dump adds its own stamp, so the six
    // lines are stamp, three sent lines, stamp, one received line, and direction 3 adds nothing.
    std::vector<unsigned char> sent(130, 0xAB);
    CCLog::WriteLogData("Caller", "Buffer to Write:", sent.data(), sent.size(), 1);
    const unsigned char received[] = {0x00, 0xFF};
    CCLog::WriteLogData("Caller", "Read Bytes:", received, sizeof received, 2);
    CCLog::WriteLogData("Caller", "Other:", received, sizeof received, 3);

    std::string strRow64;
    for (int i = 0; i < 64; ++i)
        strRow64 += " AB";
    const std::vector<std::string> lines = SplitCrLf(HexLog());
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\])")));
    EXPECT_EQ(lines[1], "\t\t\t\t\t\t\t>>" + strRow64);
    EXPECT_EQ(lines[2], "\t\t\t\t\t\t\t>>" + strRow64);
    EXPECT_EQ(lines[3], "\t\t\t\t\t\t\t>> AB AB");
    EXPECT_EQ(lines[5], "\t\t\t\t\t\t\t<< 00 FF");
    // Direction 3 has no hex lines but still its caption and dump in the text log.
    EXPECT_EQ(WithoutStamp(DataLines()[13]), "[Caller]Other:");
}

TEST_F(LoggerTest, EmptyDumpWritesCaptionAndTimeStampOnly)
{
    EnableFiles();
    CCLog::WriteLogData("Caller", "Buffer to Write:", nullptr, 0, 1);
    EXPECT_EQ(WithoutStamps(DataLines()).back(), "[Caller]Buffer to Write:");
    // A dump of no bytes still writes hexdata.log's time stamp, but no hex line.
    EXPECT_EQ(SplitCrLf(HexLog()).size(), 1u);
}

TEST_F(LoggerTest, LongTextsAreCutAndTheLineStillEnds)
{
    EnableFiles();
    const std::string strLong(5000, 'x');
    CCLog::WriteLog("Caller", strLong.c_str());
    CCLog::WriteLogP("Caller", "%s", strLong.c_str());
    CCLog::WriteLog(strLong.c_str(), "name too long");
    CCLog::WriteLog("Caller", "after");
    const std::vector<std::string> lines = DataLines();
    ASSERT_EQ(lines.size(), 5u);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(lines[i].size(), kLineBufferSize - 3) << "line " << i;
    EXPECT_EQ(WithoutStamp(lines[4]), "[Caller]after");
}

TEST_F(LoggerTest, LineThatTakesTheFilePastFiveMebibytesDeletesIt)
{
    EnableFiles();
    // 5242800 is 80 bytes short of 5 MiB (5242880), so the next line of about 100 bytes crosses
    // it; the file is deleted with that line, and the new file starts without a set-up line.
    fs::resize_file(m_dir / "data.log", 5242800);
    CCLog::WriteLog("Caller", std::string(60, 'y').c_str());  // a line of about 100 bytes
    EXPECT_FALSE(fs::exists(m_dir / "data.log"));
    CCLog::WriteLog("Caller", "fresh");
    EXPECT_EQ(WithoutStamps(DataLines()), (std::vector<std::string>{"[Caller]fresh"}));
}

TEST_F(LoggerTest, UnopenableFileReportsOnTheConsoleForEveryLine)
{
    EnableFiles();
    fs::remove(m_dir / "data.log");
    fs::create_directory(m_dir / "data.log");  // a folder in the file's place cannot be appended to
    CaptureStdout();
    CCLog::WriteLog("Caller", "one");
    CCLog::WriteLog("Caller", "two");
    // The open is tried again for each line, so each lost line gets its own report.
    EXPECT_EQ(GetCapturedStdout(), "Error while writing to file: m_TextFile null and can't open file\n"
                                   "Error while writing to file: m_TextFile null and can't open file\n");
}

TEST_F(LoggerTest, LinesFromManyThreadsStayWhole)
{
    EnableFiles();
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            const unsigned char bytes[20] = {};
            for (int i = 0; i < kLines; ++i) {
                CCLog::WriteLogP("Worker", "thread %d line %d", t, i);
                CCLog::WriteLogData("Worker", "Buffer:", bytes, sizeof bytes, 1);
            }
        });
    }
    for (std::thread& th : threads)
        th.join();

    // Calls of different threads may alternate, but each call's lines stay whole and
    // together: a caption is always followed by its own two dump lines.
    const std::vector<std::string> lines = DataLines();
    // One set-up line, then per iteration one text line, one caption and two dump lines, since 20
    // bytes need a line of 16 and a line of 4.
    ASSERT_EQ(lines.size(), 1u + kThreads * kLines * 4);
    // Only offsets 0000 and 0010 occur, and zero bytes show as '.' in the character column.
    static const std::regex dumpLine(R"(\t\t\t00([01])0:( 00| {3}){16} {3}\.+)");
    int iTextLines = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string strEntry = WithoutStamp(lines[i]);
        if (strEntry == "[Worker]Buffer:") {
            ASSERT_LT(i + 2, lines.size());
            EXPECT_TRUE(std::regex_match(lines[i + 1], dumpLine)) << lines[i + 1];
            EXPECT_TRUE(std::regex_match(lines[i + 2], dumpLine)) << lines[i + 2];
            i += 2;
        } else {
            EXPECT_TRUE(std::regex_match(strEntry, std::regex(R"(\[Worker\]thread \d line \d+)"))) << lines[i];
            ++iTextLines;
        }
    }
    EXPECT_EQ(iTextLines, kThreads * kLines);
    // Each 20-byte dump gives hexdata.log one time stamp and one line of bytes.
    EXPECT_EQ(SplitCrLf(HexLog()).size(), 2u * kThreads * kLines);
}
}  // namespace
