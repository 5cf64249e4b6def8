// The printer library's logger while another program holds a log file (a user who can read
// the log and locks it, a viewer, a writer stopped in a debugger): no native waits for the
// holder for long, the lines meant for the held file are lost and said so on the console,
// and logging comes back by itself once the holder lets go.

#include "CLog.h"
#include "FakeJni.h"
#include "HeldLogFile.h"
#include "LogTestSupport.h"
#include "TempDir.h"
#include "com_kv_services_nat_nativef.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

const std::string kTextLost = "Error while writing to file: m_TextFile null and can't open file\n";
const std::string kHexLost = "Error while writing to file: m_TextFileHex null and can't open file\n";

// A wait for a hold lasts half a second; a native whose lines meet holds on both files
// waits twice, and must still return within this.
constexpr auto kLongestCall = 1500ms;

class HeldLogFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CCLog::SetLogEnable(2, true, m_dir.path().c_str());
        const unsigned char bytes[] = {1, 2, 3};
        CCLog::WriteLogData("Caller", "Buffer:", bytes, sizeof bytes, LOG_DATA_SENT);  // both files exist
    }
    void TearDown() override { CCLog::SetLogEnable(0, false, ""); }

    std::string DataLog() const { return m_dir / "data.log"; }
    std::string HexLog() const { return m_dir / "hexdata.log"; }

    TempDir m_dir;
};

// What a print job logs, as the write native does: its lines, and the dump of its bytes.
void LogAWrite(const std::vector<unsigned char>& job)
{
    CCLog::WriteLog("Java_com_kv_services_nat_nativef_WriteToDevice", "Begin");
    CCLog::WriteLogP("Java_com_kv_services_nat_nativef_WriteToDevice", "Write %zu Bytes...", job.size());
    CCLog::WriteLogData("Java_com_kv_services_nat_nativef_WriteToDevice", "Buffer to Write:", job.data(), job.size(),
                        LOG_DATA_SENT);
    CCLog::WriteLog("Java_com_kv_services_nat_nativef_WriteToDevice", "End");
}

TEST_F(HeldLogFileTest, NoCallWaitsLongAndLoggingComesBackWhenTheHolderLetsGo)
{
    constexpr int kWrites = 30;
    const std::vector<unsigned char> job(4096, 0x41);
    constexpr size_t kTextLinesPerWrite = 3 + 1 + 4096 / 16;
    constexpr size_t kHexLinesPerWrite = 1 + 4096 / 64;
    struct Case
    {
        const char* strName;
        bool bDataLog;
        bool bHexLog;
    };
    for (const Case& c :
         {Case{"data.log held", true, false}, Case{"hexdata.log held", false, true}, Case{"both held", true, true}}) {
        SCOPED_TRACE(c.strName);
        std::unique_ptr<HeldLogFile> dataHolder(c.bDataLog ? new HeldLogFile(DataLog()) : nullptr);
        std::unique_ptr<HeldLogFile> hexHolder(c.bHexLog ? new HeldLogFile(HexLog()) : nullptr);
        const auto letGo = [&] {
            dataHolder.reset();
            hexHolder.reset();
        };
        const std::string strDataBefore = ReadFile(DataLog());
        const std::string strHexBefore = ReadFile(HexLog());

        // One thread writes print jobs; another logs a line again and again meanwhile, as a
        // native of another port does.
        Clock::duration allWrites{};
        Clock::duration longestWrite{};
        Clock::duration longestLine{};
        size_t nLines = 0;
        CaptureStdout();
        const bool bInTime = EndsWithin(
            20s,
            [&] {
                std::atomic<bool> bWriting{true};
                std::thread other([&] {
                    while (bWriting) {
                        const auto start = Clock::now();
                        CCLog::WriteLog("Java_com_kv_services_nat_nativef_SetTimeoutTX", "Begin");
                        longestLine = std::max(longestLine, Clock::now() - start);
                        ++nLines;
                    }
                });
                const auto first = Clock::now();
                for (int i = 0; i < kWrites; ++i) {
                    const auto start = Clock::now();
                    LogAWrite(job);
                    longestWrite = std::max(longestWrite, Clock::now() - start);
                }
                allWrites = Clock::now() - first;
                bWriting = false;
                other.join();
            },
            letGo);
        const std::string strConsole = GetCapturedStdout();
        EXPECT_TRUE(bInTime) << "the calls waited for the holder";
        EXPECT_LT(longestWrite, kLongestCall);
        EXPECT_LT(longestLine, kLongestCall);
        // Thirty writes in the time of a few waits: not one wait per call.
        EXPECT_LT(allWrites, 2 * kLongestCall);
        EXPECT_EQ(CountOf(strConsole, kTextLost), c.bDataLog ? kWrites * kTextLinesPerWrite + nLines : 0u);
        EXPECT_EQ(CountOf(strConsole, kHexLost), c.bHexLog ? kWrites * kHexLinesPerWrite : 0u);
        if (c.bDataLog)
            EXPECT_EQ(ReadFile(DataLog()), strDataBefore);
        if (c.bHexLog)
            EXPECT_EQ(ReadFile(HexLog()), strHexBefore);

        letGo();
        CaptureStdout();
        LogAWrite(job);
        EXPECT_EQ(GetCapturedStdout(), "");
        EXPECT_EQ(WithoutStamp(SplitCrLf(ReadFile(DataLog())).back()),
                  "[Java_com_kv_services_nat_nativef_WriteToDevice]End");
        EXPECT_EQ(SplitCrLf(ReadFile(HexLog())).size(),
                  SplitCrLf(strHexBefore).size() + kHexLinesPerWrite * (c.bHexLog ? 1 : kWrites + 1));
    }
}

// Java switches logging off to recover: the set-up does not wait for the holder, only for
// the line that is waiting for it at that moment.
TEST_F(HeldLogFileTest, SetLogTypeOffReturnsWhileALineWaitsForTheHolder)
{
    HeldLogFile holder(DataLog());
    FakeJni jni;
    CaptureStdout();
    std::thread waiting([] { CCLog::WriteLog("Caller", "meets the hold"); });
    SoonTrue([&] { return DescriptorsOn(DataLog()) > 0; });  // the line meets the hold
    EXPECT_TRUE(EndsWithin(
        kLongestCall, [&] { Java_com_kv_services_nat_nativef_SetLogType(jni.env(), nullptr, 0, JNI_FALSE, nullptr); },
        [&] { holder.LetGo(); }))
        << "SetLogType waited for the holder";
    holder.LetGo();
    waiting.join();
    CCLog::WriteLog("Caller", "after logging went off");
    EXPECT_EQ(GetCapturedStdout(), kTextLost);
    EXPECT_EQ(CountOf(ReadFile(DataLog()), "logging went off"), 0u);
}

// A FIFO at the log path whose reader is gone: the open would wait for a reader, and the
// set-up, which logs where the log goes and the banner, with it.
TEST_F(HeldLogFileTest, AFifoWithoutAReaderIsAFileThatCannotBeOpened)
{
    const PipeSignalIgnored asInTheJvm;
    TempDir folder;
    ASSERT_EQ(mkfifo((folder / "data.log").c_str(), 0600), 0);
    FakeJni jni;
    // Lines whose open waits for a reader are let go by readers that come and go at once.
    std::atomic<bool> bLate{false};
    std::thread readers;
    CaptureStdout();
    EXPECT_TRUE(EndsWithin(
        kLongestCall,
        [&] {
            Java_com_kv_services_nat_nativef_SetLogType(jni.env(), nullptr, 2, JNI_TRUE,
                                                        jni.NewString(folder.path().string()));
            CCLog::WriteLog("Caller", "lost");
        },
        [&] {
            bLate = true;
            readers = std::thread([&] {
                while (bLate) {
                    close(open((folder / "data.log").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
                    std::this_thread::sleep_for(1ms);
                }
            });
        }))
        << "the set-up waited for a reader";
    bLate = false;
    if (readers.joinable())
        readers.join();
    // The set-up line, the three lines of the banner, and the line after them.
    EXPECT_EQ(CountOf(GetCapturedStdout(), kTextLost), 5u);
}
}  // namespace
