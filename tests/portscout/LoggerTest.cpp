/*
 * Tests of the discovery logger CCLog. Each test turns it on with SetLogEnable (type 2 writes to a
 * file in a folder, 1 prints to the console, 0 is off), writes with WriteLog or WriteLogP, and
 * reads the file back with the time stamps removed. The fixture gives each test its own temporary
 * folder. The setting is held across static calls, so TearDown always turns logging off again.
 */
#include "HeldLogFile.h"
#include "ScanLog.h"
#include "log/CLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{
namespace fs = std::filesystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

const char* const LOG_FILE = "RE_DEZUDuzIzeve.log";

class DiscoveryLoggerTest : public testing::Test
{
protected:
    // Without this, the next test could write into this test's folder after it is removed.
    void TearDown() override { CCLog::SetLogEnable(0, false, ""); }

    std::string LogPath() const { return m_dir / LOG_FILE; }
    // Each logged line ends in CR LF, so the file is split there.
    std::vector<std::string> Lines() const { return SplitCrLf(ReadFile(LogPath())); }
    void EnableFile() { CCLog::SetLogEnable(2, true, m_dir.path().c_str()); }

    TempDir m_dir;
};

// Another program holds the log (a user who may read it and locks it): the first line waits
// for it only so long, the lines after it give up at once and are said lost on the console,
// and logging comes back by itself once the holder lets go.
TEST_F(DiscoveryLoggerTest, AHeldFileCostsOneWaitAndLoggingComesBack)
{
    using namespace std::chrono_literals;
    // Enabling writes the line that names the file, so the file exists and strBefore holds that
    // line before the holder takes it.
    EnableFile();
    const std::string strBefore = ReadFile(LogPath());
    HeldLogFile holder(LogPath());
    CaptureStdout();
    EXPECT_TRUE(EndsWithin(
        1500ms,
        [] {
            for (int i = 0; i < 50; ++i)
                CCLog::WriteLogP("Java_com_kv_config_nat_getAPIVersion", "Version %s", "0.08");
        },
        [&] { holder.LetGo(); }))
        << "the lines waited for the holder";
    std::string strLost;
    for (int i = 0; i < 50; ++i)
        strLost += "Error while writing to file: m_TextFile null and can't open file\n";
    // Each of the 50 lines is reported lost exactly once, including the first line, which waited.
    EXPECT_EQ(GetCapturedStdout(), strLost);
    EXPECT_EQ(ReadFile(LogPath()), strBefore);

    holder.LetGo();
    // Logging is not enabled again here: once the holder lets go, the next line reaches the file
    // by itself.
    CCLog::WriteLog("Caller", "back");
    EXPECT_EQ(WithoutStamp(Lines().back()), "[Caller]back");
}

TEST_F(DiscoveryLoggerTest, FirstLineNamesTheLogFile)
{
    EnableFile();
    CCLog::WriteLog("Caller", "hello");
    CCLog::WriteLogP("Caller", "Found %d devices", 3);
    // The first line is tagged SetLogEnable and holds the folder joined to the file name.
    EXPECT_EQ(WithoutStamps(Lines()),
              (std::vector<std::string>{"[SetLogEnable]" + LogPath(), "[Caller]hello", "[Caller]Found 3 devices"}));
}

TEST_F(DiscoveryLoggerTest, FolderEndingInSlashGetsNoSecondOne)
{
    CCLog::SetLogEnable(2, true, (m_dir.path().string() + "/").c_str());
    EXPECT_EQ(WithoutStamps(Lines()), std::vector<std::string>{"[SetLogEnable]" + LogPath()});
}

TEST_F(DiscoveryLoggerTest, WorkingDirectoryFolderGivesTheShortPath)
{
    const fs::path previous = fs::current_path();
    fs::current_path(m_dir.path());
    // The path is logged as given ("./" plus the name). The file is still found through the
    // absolute LogPath, because the working directory was m_dir when logging was turned on.
    CCLog::SetLogEnable(2, true, "./");
    fs::current_path(previous);
    EXPECT_EQ(WithoutStamps(Lines()), std::vector<std::string>{"[SetLogEnable]./RE_DEZUDuzIzeve.log"});
}

TEST_F(DiscoveryLoggerTest, OffOrDisabledWritesNothing)
{
    // Type 2 with the flag false, and type 0 with the flag true, both write nothing. Only
    // EnableFile in between writes its set-up line.
    CCLog::SetLogEnable(2, false, m_dir.path().c_str());
    CCLog::WriteLog("Caller", "lost");
    EnableFile();
    CCLog::SetLogEnable(0, true, m_dir.path().c_str());
    CCLog::WriteLog("Caller", "lost too");
    EXPECT_EQ(WithoutStamps(Lines()), std::vector<std::string>{"[SetLogEnable]" + LogPath()});
}

TEST_F(DiscoveryLoggerTest, MissingFolderIsNotCreatedAndEachLineReportsIt)
{
    const std::string strFolder = m_dir / "missing";
    CaptureStdout();
    CCLog::SetLogEnable(2, true, strFolder.c_str());
    CCLog::WriteLog("Caller", "lost");
    // Two messages: one for the set-up line and one for "lost". Neither attempt creates the
    // folder.
    EXPECT_EQ(GetCapturedStdout(), "Error while writing to file: m_TextFile null and can't open file\n"
                                   "Error while writing to file: m_TextFile null and can't open file\n");
    EXPECT_FALSE(fs::exists(strFolder));
}

TEST_F(DiscoveryLoggerTest, FolderTooLongForThePathTurnsLoggingOff)
{
    const std::string strFolder = m_dir / std::string(1010, 'f');
    CaptureStdout();
    CCLog::SetLogEnable(2, true, strFolder.c_str());
    CCLog::WriteLog("Caller", "lost");
    // Unlike the missing folder, no message is printed: both lines are dropped silently.
    EXPECT_EQ(GetCapturedStdout(), "");
}

TEST_F(DiscoveryLoggerTest, LongTextsAreCutTo260CharacterLines)
{
    EnableFile();
    const std::string strLong(1000, 'x');
    CCLog::WriteLog("Caller", strLong.c_str());
    CCLog::WriteLogP("Caller", "%s", strLong.c_str());
    std::string strText = ReadFile(LogPath());
    std::vector<std::string> lines = SplitCrLf(strText);
    ASSERT_EQ(lines.size(), 3u);
    // 257 characters plus CR LF make 259, and the NUL makes 260. Both calls cut the same way, and
    // the cut falls inside the x's.
    EXPECT_EQ(lines[1].size(), 257u);  // 259 characters with CR LF, and the NUL makes 260
    EXPECT_EQ(lines[2].size(), 257u);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 3), "xxx");
}

TEST_F(DiscoveryLoggerTest, ConsoleTypePrintsEachLine)
{
    CaptureStdout();
    CCLog::SetLogEnable(1, true, nullptr);
    CCLog::WriteLog("Caller", "on screen");
    std::string strOut = GetCapturedStdout();
    EXPECT_EQ(WithoutStamp(strOut.substr(0, strOut.find("\r\n"))), "[Caller]on screen");
    EXPECT_FALSE(fs::exists(LogPath()));
}

TEST_F(DiscoveryLoggerTest, FileTakenPast5MiBIsDeletedAndBegunAgain)
{
    EnableFile();
    // 5242800 is 80 bytes short of 5 MiB (5242880). The 100-character line would pass that limit,
    // so the file is deleted instead, and this line is lost with it.
    fs::resize_file(LogPath(), 5242800);
    CCLog::WriteLog("Caller", std::string(100, 'y').c_str());
    EXPECT_FALSE(fs::exists(LogPath()));
    CCLog::WriteLog("Caller", "fresh");
    // The new file does not start with a set-up line.
    EXPECT_EQ(WithoutStamps(Lines()), std::vector<std::string>{"[Caller]fresh"});
}
TEST_F(DiscoveryLoggerTest, LinesFromSeveralThreadsStayWhole)
{
    EnableFile();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                CCLog::WriteLogP("Thread", "%d:%d", t, i);
        });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<std::string> lines = WithoutStamps(Lines());
    // 4 threads times 200 lines make 800, plus the set-up line makes 801. A merged or torn line
    // would change the count or its prefix.
    ASSERT_EQ(lines.size(), 801u);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind("[Thread]", 0), 0u) << lines[i];
}
}  // namespace
