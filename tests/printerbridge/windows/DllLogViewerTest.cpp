// The DLL's log while another program reads data.log without sharing its writing, as a log
// viewer may (CreateFileA with GENERIC_READ and FILE_SHARE_READ): no line can have the file
// while it holds it. The natives must run on as if they logged nothing, pay the wait for the
// file once per hold, drop a byte dump whole rather than leave its lines without their
// caption, and log again as soon as the viewer lets go.

#include "FakeJni.h"
#include "LinuxPrinter.h"
#include "LoadedDll.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <jni.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
using SetLogTypeFn = void(JNICALL*)(JNIEnv*, jclass, jint, jboolean, jstring);
using CharAvailableFn = jboolean(JNICALL*)(JNIEnv*, jclass, jint, jint, jint, jint);
using OpenTcpFn = jint(JNICALL*)(JNIEnv*, jclass, jstring, jint);
using WriteFn = jint(JNICALL*)(JNIEnv*, jclass, jint, jbyteArray);
using CloseFn = void(JNICALL*)(JNIEnv*, jclass, jint);
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr size_t kJobSize = 512 * 1024;
const char kWriteNative[] = "[Java_com_kv_services_nat_nativef_WriteToDevice]";
const char kCharAvailable[] = "[Java_com_kv_services_nat_nativef_CharAvailable]";
// Longer than a call that met the hold takes with the wait, far shorter than the wait.
constexpr milliseconds kAWait{80};

// Another program's hold on a file, from the open to Release (or the end of the object).
class Viewer
{
public:
    explicit Viewer(const std::string& strPath)
        : m_hFile(CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~Viewer() { Release(); }
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    bool Holds() const { return m_hFile != INVALID_HANDLE_VALUE; }
    void Release()
    {
        if (Holds())
            CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_hFile;
};

// The DLL loaded afresh for each case, logging into a folder of its own.
class DllLogViewer : public testing::Test
{
protected:
    void SetUp() override
    {
        m_hDll = LoadLibraryA(PB_DLL_FILE);
        ASSERT_NE(m_hDll, nullptr) << "GetLastError " << GetLastError();
        m_setLogType = DllNative<SetLogTypeFn>(m_hDll, "SetLogType", 20);
        m_charAvailable = DllNative<CharAvailableFn>(m_hDll, "CharAvailable", 24);
        m_open = DllNative<OpenTcpFn>(m_hDll, "OpenETHERNETDevice", 16);
        m_write = DllNative<WriteFn>(m_hDll, "WriteToDevice", 16);
        m_close = DllNative<CloseFn>(m_hDll, "CloseDevice", 12);
        ASSERT_TRUE(m_setLogType && m_charAvailable && m_open && m_write && m_close);
    }

    void TearDown() override { FreeLibrary(m_hDll); }

    void SetLogType(bool bDumps)
    {
        m_setLogType(m_jni.env(), nullptr, 2, bDumps ? JNI_TRUE : JNI_FALSE, m_jni.NewString(m_dir.path().string()));
    }
    std::string LogPath() const { return m_dir / "data.log"; }

    // A native that logs "Begin" and "End" and nothing else; its JNIEnv is the caller's.
    void LogSomething(FakeJni& jni) { m_charAvailable(jni.env(), nullptr, 'A', 437, 24, 24); }

    struct Timed
    {
        Clock::duration write;    // how long the write native took
        Clock::duration longest;  // the longest call of the other thread's native meanwhile
    };

    // Writes the job to the port while the printer takes it all, and another thread calls a
    // native that logs, again and again.
    Timed TimedWrite(LinuxPrinter& printer, jint jPortId, jbyteArray jJob)
    {
        std::string strReceived;
        std::thread reader([&] { strReceived = printer.Receive(kJobSize, 30000); });
        std::atomic<bool> bWriting{true};
        Timed timed{};
        std::thread other([&] {
            FakeJni jni;
            while (bWriting) {
                const Clock::time_point start = Clock::now();
                LogSomething(jni);
                timed.longest = std::max(timed.longest, Clock::now() - start);
            }
        });
        const Clock::time_point start = Clock::now();
        const jint jWritten = m_write(m_jni.env(), nullptr, jPortId, jJob);
        timed.write = Clock::now() - start;
        bWriting = false;
        other.join();
        reader.join();
        EXPECT_EQ(jWritten, static_cast<jint>(kJobSize));
        EXPECT_EQ(strReceived.size(), kJobSize);
        return timed;
    }

    HMODULE m_hDll = nullptr;
    SetLogTypeFn m_setLogType = nullptr;
    CharAvailableFn m_charAvailable = nullptr;
    OpenTcpFn m_open = nullptr;
    WriteFn m_write = nullptr;
    CloseFn m_close = nullptr;
    FakeJni m_jni;
    TempDir m_dir;
};

long long Ms(Clock::duration d) { return std::chrono::duration_cast<milliseconds>(d).count(); }
}  // namespace

// A print job of 512 KiB is written with its byte dump, once alone and once while a viewer
// holds data.log; another thread calls a native that logs meanwhile. The viewer lets go a
// while after the write: where the write waited for the file per line, that is in the middle
// of the dump.
TEST_F(DllLogViewer, ADumpedWriteRunsOnThroughTheHoldAndItsDumpIsWholeOrNotThere)
{
    const std::string strWhyNot = LinuxPrinter::WhyPortsCannotConnect();
    if (!strWhyNot.empty())
        GTEST_SKIP() << strWhyNot;
    constexpr milliseconds kHold{1500};
    std::string strJob(kJobSize, '\0');
    for (size_t i = 0; i < kJobSize; ++i)
        strJob[i] = static_cast<char>(i % 251);
    const jbyteArray jJob = m_jni.NewByteArray(strJob);
    SetLogType(true);
    LinuxPrinter printer;
    const jint jPortId = m_open(m_jni.env(), nullptr, m_jni.NewString("127.0.0.1"), printer.Listen());
    ASSERT_EQ(m_jni.TakeException(), "(none)");
    ASSERT_TRUE(printer.Accept());

    const Timed alone = TimedWrite(printer, jPortId, jJob);
    Viewer viewer(LogPath());
    ASSERT_TRUE(viewer.Holds());
    std::thread lettingGo([&viewer, kHold] {
        std::this_thread::sleep_for(kHold);
        viewer.Release();
    });
    const Timed held = TimedWrite(printer, jPortId, jJob);
    lettingGo.join();
    LogSomething(m_jni);
    const std::vector<std::string> afterTheHold = LogTexts(ReadFile(LogPath()));
    m_close(m_jni.env(), nullptr, jPortId);

    EXPECT_LE(Ms(held.write), Ms(alone.write) + 500)
        << "without the viewer the write took " << Ms(alone.write) << " ms";
    EXPECT_LE(Ms(held.longest), 300) << "the other thread's longest call";
    ASSERT_GE(afterTheHold.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(afterTheHold.end() - 2, afterTheHold.end()),
              (std::vector<std::string>{std::string(kCharAvailable) + "Begin", std::string(kCharAvailable) + "End"}))
        << "the first lines after the hold are not in the file";
    const std::vector<std::string> lines = LogTexts(ReadFile(LogPath()));

    // Every dump stands whole after its caption: only the one written without the viewer
    // (another would take the file past its size limit).
    int nDumps = 0;
    for (size_t i = 0; i < lines.size();) {
        if (lines[i].empty() || lines[i][0] != '\t') {
            ++i;
            continue;
        }
        const size_t dwFirst = i;
        while (i < lines.size() && !lines[i].empty() && lines[i][0] == '\t')
            ++i;
        SCOPED_TRACE("dump lines from line " + std::to_string(dwFirst));
        EXPECT_TRUE(dwFirst > 0 && lines[dwFirst - 1] == std::string(kWriteNative) + "Buffer to Write:")
            << "caption: " << (dwFirst > 0 ? lines[dwFirst - 1] : "(none)");
        EXPECT_EQ(i - dwFirst, kJobSize / 16) << "dump lines";
        ++nDumps;
    }
    EXPECT_EQ(nDumps, 1);
}

// Lines logged throughout a hold: the first waits for the file and runs out, the others try
// the file once and go on, until the viewer lets go.
TEST_F(DllLogViewer, LinesThroughAHoldPayOneWaitAndAreWrittenAgainOnceItEnds)
{
    constexpr milliseconds kHold{1200};
    SetLogType(false);
    LogSomething(m_jni);
    int nCalls = 0;
    int nWaits = 0;
    {
        Viewer viewer(LogPath());
        ASSERT_TRUE(viewer.Holds());
        for (const Clock::time_point end = Clock::now() + kHold; Clock::now() < end; ++nCalls) {
            const Clock::time_point start = Clock::now();
            LogSomething(m_jni);
            nWaits += Clock::now() - start >= kAWait ? 1 : 0;
        }
    }
    LogSomething(m_jni);

    EXPECT_EQ(nWaits, 1) << "calls that waited for the file, of " << nCalls;
    const std::vector<std::string> lines = LogTexts(ReadFile(LogPath()));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(kCharAvailable) + "Begin"), 2)
        << "lines before and after the hold";
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), std::string(kCharAvailable) + "End");
}
