// The DLL as Java loads it: its natives called through a JNIEnv of our own. Each case loads
// the DLL afresh, since its log set-up can be changed only until the DLL is loaded again.

#include "FakeJni.h"
#include "LoadedDll.h"
#include "RegistrySeed.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <jni.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using SetLogTypeFn = void(JNICALL*)(JNIEnv*, jobject, jint, jboolean, jstring);
using CharAvailableFn = jboolean(JNICALL*)(JNIEnv*, jobject, jint, jint, jint, jint);
using GetComPortFn = jstring(JNICALL*)(JNIEnv*, jobject, jstring);

// The banner opens and closes with a line of 41 stars after the function tag.
const std::string kStars(41, '*');

// Full path of a module. A null handle gives the running program's path, so Banner can name both
// the DLL and the test program exactly as the DLL reports them.
std::string ModulePath(HMODULE hModule)
{
    char strPath[MAX_PATH];
    GetModuleFileNameA(hModule, strPath, sizeof strPath);
    return strPath;
}

// Each case gets a fresh load of the DLL in SetUp and frees it in TearDown. A case may free it and
// call SetUp again to start over with a DLL that has taken no log set-up.
class DllNatives : public testing::Test
{
protected:
    void SetUp() override
    {
        m_hDll = LoadLibraryA(PB_DLL_FILE);
        ASSERT_NE(m_hDll, nullptr) << "GetLastError " << GetLastError();
        // ASSERT inside SetUp ends the set-up, and gtest then skips the case body.
        m_setLogType = DllNative<SetLogTypeFn>(m_hDll, "SetLogType", 20);
        m_charAvailable = DllNative<CharAvailableFn>(m_hDll, "CharAvailable", 24);
        ASSERT_NE(m_setLogType, nullptr);
        ASSERT_NE(m_charAvailable, nullptr);
    }

    void TearDown() override { FreeLibrary(m_hDll); }

    // Passes a null jobject and, when pFolder is null, a null jstring. The check afterwards
    // expects every string the native took from the fake env to have been given back.
    void SetLogType(jint jType, jboolean jEnable, const std::string* pFolder)
    {
        m_setLogType(m_jni.env(), nullptr, jType, jEnable, pFolder ? m_jni.NewString(*pFolder) : nullptr);
        EXPECT_EQ(m_jni.OutstandingStringChars(), 0);
    }

    // A native that logs "Begin" and "End" and nothing else.
    void LogSomething() { m_charAvailable(m_jni.env(), nullptr, 'A', 437, 24, 24); }

    // The five lines every fresh log starts with, each tagged with the SetLogType native's name.
    // The paths come from ModulePath, so they match this load and this program.
    std::vector<std::string> Banner()
    {
        const std::string strName = "[Java_com_kv_services_nat_nativef_SetLogType]";
        return {strName + kStars, strName + "DLL Path: " + ModulePath(m_hDll), strName + "DLL Version: 1.35",
                strName + "Application Path: " + ModulePath(nullptr), strName + kStars};
    }

    HMODULE m_hDll = nullptr;
    SetLogTypeFn m_setLogType = nullptr;
    CharAvailableFn m_charAvailable = nullptr;
    // One fake env for calls made on the test's own thread; setter threads make their own.
    FakeJni m_jni;
    // A temporary folder that all set-ups of the case point into.
    TempDir m_dir;
};
}  // namespace

TEST_F(DllNatives, TheBannerNamesTheDllItsVersionAndTheProgram)
{
    testing::internal::CaptureStdout();
    SetLogType(1, 0, nullptr);
    // With type 1 and the flag off, standard output gets exactly one banner.
    EXPECT_EQ(LogTexts(testing::internal::GetCapturedStdout()), Banner());
}

TEST_F(DllNatives, ConsoleSetUpsMayBeRepeatedUntilTheFirstFileLine)
{
    const std::string strFirst = m_dir / "first";
    const std::string strSecond = m_dir / "second";
    testing::internal::CaptureStdout();
    // A second console set-up, and then type 0, add no second banner.
    SetLogType(1, 1, nullptr);
    SetLogType(0, 1, nullptr);
    EXPECT_EQ(LogTexts(testing::internal::GetCapturedStdout()), Banner());

    SetLogType(2, 0, &strFirst);  // the flag switches only the byte dumps
    SetLogType(0, 0, nullptr);
    // The first file set-up has written its banner, so type 0 and the set-up for a second folder
    // change nothing. The lines from LogSomething land in first, and second is never made.
    SetLogType(2, 1, &strSecond);
    LogSomething();

    std::vector<std::string> expected = Banner();
    expected.push_back("[Java_com_kv_services_nat_nativef_CharAvailable]Begin");
    expected.push_back("[Java_com_kv_services_nat_nativef_CharAvailable]End");
    EXPECT_EQ(LogTexts(ReadFile(strFirst + "\\data.log")), expected);
    EXPECT_EQ(GetFileAttributesA(strSecond.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DllNatives, AFolderThatCannotBeMadeEndsLoggingForTheLoadedDll)
{
    const std::string strPlainFile = m_dir / "plain";
    const std::string strBelowFile = strPlainFile + "\\logs";
    const std::string strGood = m_dir / "good";
    // A plain file named plain makes plain\logs impossible to create as a folder.
    CloseHandle(CreateFileA(strPlainFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));

    SetLogType(2, 1, &strBelowFile);
    SetLogType(2, 1, &strGood);
    LogSomething();
    // The failed set-up stopped logging for this load: the good folder is never made.
    EXPECT_EQ(GetFileAttributesA(strGood.c_str()), INVALID_FILE_ATTRIBUTES);

    // Loaded again, the DLL takes a set-up again.
    FreeLibrary(m_hDll);
    // Reloads the DLL and looks up its natives again; m_dir and m_jni stay as they were.
    SetUp();
    SetLogType(2, 1, &strGood);
    // Only the banner is expected, since nothing was logged after this set-up.
    EXPECT_EQ(LogTexts(ReadFile(strGood + "\\data.log")), Banner());
}

TEST_F(DllNatives, AFileSetUpWithoutAFolderEndsLoggingToo)
{
    const std::string strGood = m_dir / "good";
    // A file set-up with a null folder also stops logging, so the later set-up for good is
    // ignored.
    SetLogType(2, 1, nullptr);
    SetLogType(2, 1, &strGood);
    LogSomething();
    EXPECT_EQ(GetFileAttributesA(strGood.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DllNatives, AFolderTheVmCannotHandOutLeavesTheSetUpAsItWas)
{
    const std::string strFolder = m_dir / "logs";
    std::vector<std::string> expected = Banner();
    expected.push_back("[Java_com_kv_services_nat_nativef_CharAvailable]Begin");
    expected.push_back("[Java_com_kv_services_nat_nativef_CharAvailable]End");

    testing::internal::CaptureStdout();
    SetLogType(1, 0, nullptr);
    // From here the fake env refuses to hand out string characters, so the native never sees the
    // folder.
    m_jni.FailGetStringUTFChars(true);
    SetLogType(2, 1, &strFolder);
    EXPECT_EQ(m_jni.TakeException(), "java/lang/OutOfMemoryError: Java heap space");
    m_jni.FailGetStringUTFChars(false);
    LogSomething();
    // Stdout holds one banner, then Begin and End: the failed file set-up left the console in
    // place.
    EXPECT_EQ(LogTexts(testing::internal::GetCapturedStdout()), expected) << "still the console, no second banner";

    // Nothing was taken: the next set-up still is.
    SetLogType(2, 1, &strFolder);
    LogSomething();
    // The file holds its own banner and then the second Begin and End. Console lines did not use
    // up the chance to set up a file.
    EXPECT_EQ(LogTexts(ReadFile(strFolder + "\\data.log")), expected);
}

// Set-ups at the same moment, each on a thread of its own with a folder of its own, while
// other threads log or not: the first set-up that writes a line is the one taken, so one
// folder gets the log and it holds one banner; the other set-ups change nothing. The DLL is
// loaded afresh for each round.
namespace
{
// A race's name becomes the test-name suffix; nSetters threads each set up a folder, while
// nLoggers threads call CharAvailable until the setters are done.
struct RacingSetUps
{
    const char* strName;
    int nSetters;
    int nLoggers;
};

// gtest prints the parameter through this in its failure messages.
void PrintTo(const RacingSetUps& race, std::ostream* pOut) { *pOut << race.strName; }

class DllNativesRacingSetUps : public DllNatives, public testing::WithParamInterface<RacingSetUps>
{
};
}  // namespace

TEST_P(DllNativesRacingSetUps, OneFolderGetsTheLogWithOneBanner)
{
    // Twenty rounds, each on a freshly loaded DLL, give the race many chances to go wrong.
    constexpr int kRounds = 20;
    const RacingSetUps& race = GetParam();
    for (int iRound = 0; iRound < kRounds; ++iRound) {
        SCOPED_TRACE("round " + std::to_string(iRound));
        if (iRound > 0) {
            FreeLibrary(m_hDll);
            SetUp();
        }
        std::vector<std::string> folders;
        // Folders are named by round and setter, for example r3-1 for round 3, setter 1, so they
        // stay distinct within the shared m_dir.
        for (int i = 0; i < race.nSetters; ++i)
            folders.push_back(m_dir / ("r" + std::to_string(iRound) + "-" + std::to_string(i)));
        // Counts the threads not yet at the start line. With 2 setters and 8 loggers it starts at
        // 10; each thread decrements it and spins until it reaches 0, so all of them begin
        // together.
        std::atomic<int> iWaiting{race.nLoggers + race.nSetters};
        std::atomic<bool> bSetUpsDone{false};
        const auto startTogether = [&iWaiting] {
            --iWaiting;
            while (iWaiting > 0)
                std::this_thread::yield();
        };
        std::vector<std::thread> loggers;
        for (int i = 0; i < race.nLoggers; ++i)
            loggers.emplace_back([&] {
                startTogether();
                while (!bSetUpsDone)
                    LogSomething();
            });
        std::vector<std::thread> setters;
        for (const std::string& strFolder : folders)
            setters.emplace_back([&, strFolder] {
                FakeJni jni;  // a JNIEnv is the thread's own
                // The string is made before the start line, so creating it does not delay this
                // setter in the race.
                const jstring jFolder = jni.NewString(strFolder);
                startTogether();
                m_setLogType(jni.env(), nullptr, 2, 1, jFolder);
            });
        // All setters are joined before the loggers are stopped, so logging overlaps every set-up.
        for (std::thread& setter : setters)
            setter.join();
        bSetUpsDone = true;
        for (std::thread& logger : loggers)
            logger.join();

        std::vector<std::string> logged;
        for (const std::string& strFolder : folders)
            if (GetFileAttributesA((strFolder + "\\data.log").c_str()) != INVALID_FILE_ATTRIBUTES)
                logged.push_back(strFolder);
        EXPECT_EQ(logged.size(), 1u) << "folders with a data.log";
        // Without exactly one log file there is nothing meaningful to read, so the round's content
        // checks are skipped.
        if (logged.size() != 1)
            continue;
        const std::string strLog = logged[0] + "\\data.log";
        std::vector<std::string> expected = LogTexts(ReadFile(strLog));
        const std::vector<std::string> banner = Banner();
        // banner[1] is the DLL path line, which occurs once per banner. The star lines occur twice
        // per banner, so they cannot count banners.
        EXPECT_EQ(std::count(expected.begin(), expected.end(), banner[1]), 1) << "banners in the log";
        // The five banner lines must be consecutive, with no logger line between them.
        EXPECT_TRUE(std::search(expected.begin(), expected.end(), banner.begin(), banner.end()) != expected.end())
            << "the banner is not whole";

        // The file has lines now: a later set-up changes nothing and writes no banner.
        const std::string strLater = m_dir / ("later" + std::to_string(iRound));
        SetLogType(2, 1, &strLater);
        SetLogType(0, 0, nullptr);
        LogSomething();
        expected.push_back("[Java_com_kv_services_nat_nativef_CharAvailable]Begin");
        expected.push_back("[Java_com_kv_services_nat_nativef_CharAvailable]End");
        EXPECT_EQ(LogTexts(ReadFile(strLog)), expected);
        // The later folder is never created.
        EXPECT_EQ(GetFileAttributesA(strLater.c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

// Each race's strName becomes its test name.
INSTANTIATE_TEST_SUITE_P(SetUps, DllNativesRacingSetUps,
                         testing::Values(RacingSetUps{"TwoRacingTheFirstLinesOfEightLoggers", 2, 8},
                                         RacingSetUps{"EightAlone", 8, 0}),
                         [](const testing::TestParamInfo<RacingSetUps>& info) { return info.param.strName; });

TEST_F(DllNatives, TheVirtualComLookupNamesThePortOfASerialNumberOrGivesNull)
{
    // Registry keys seeded for this case: the serial map and the device enumeration under
    // ZrZevERE.
    RegistrySeed map("HARDWARE\\DEVICEMAP\\SERIALCOMM");
    RegistrySeed devices("SYSTEM\\CurrentControlSet\\services\\ZrZevERE\\Enum");
    map.Set("\\Device\\Serial0", "COM1");
    // COM7 is mapped from the ZrZevERE device, while COM1 belongs to a plain serial device.
    map.Set("\\Device\\ZrZevERE0", "COM7");
    // Enumeration entry 0 is a USB instance path that ends in SN0007.
    devices.Set("0", "USB\\VID_7A5C&PID_0200\\SN0007");
    const GetComPortFn getComPort = DllNative<GetComPortFn>(m_hDll, "GetComPortFromUSBSN", 12);
    ASSERT_NE(getComPort, nullptr);

    // The lower-case sn0007 still finds the device seeded as SN0007 and returns COM7.
    const jstring jPort = getComPort(m_jni.env(), nullptr, m_jni.NewString("sn0007"));
    ASSERT_NE(jPort, nullptr);
    EXPECT_EQ(FakeJni::StringValue(jPort), "COM7");
    // An unknown serial number returns null and leaves no Java exception pending.
    EXPECT_EQ(getComPort(m_jni.env(), nullptr, m_jni.NewString("SN0008")), nullptr);
    EXPECT_FALSE(m_jni.HasPendingException());
    EXPECT_EQ(m_jni.OutstandingStringChars(), 0);
}
