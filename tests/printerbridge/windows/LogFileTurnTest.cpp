// The writers' turn at a Windows log file (LogFileTurn.h), through the log file's own
// operations (LogFile::AppendToFile), with this test playing the other writer of the library
// by the mutex's name, or another program that holds the file. Each case logs into a folder
// of its own, whose file has a turn of its own.

#include "LogFileTurn.h"
#include "LogFileBatch.h"
#include "TempDir.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const LogFile::Rules kRules{LogFile::SizeRule::DELETE_BEFORE_A_LINE_AT_LIMIT, nullptr, nullptr};
// Longer than another program's hold is waited for, far shorter than a turn.
constexpr milliseconds kHold{300};
// A call that took this long waited for the turn.
constexpr milliseconds kAWaitForTheTurn{500};

// The other writer of the library, or the program that comes before it, by the names of the
// log file's turn: it may make the mark of a writer alone at the file, take the turn (on the
// test's thread), and hold the file.
class OtherWriter
{
public:
    explicit OtherWriter(const std::string& strPath) : m_strPath(strPath) {}
    ~OtherWriter()
    {
        LetGoOfTheFile();
        for (HANDLE h : {m_hMutex, m_hMark})
            if (h != nullptr)
                CloseHandle(h);
    }
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;

    // As a writer that finds itself alone: the mark first, then the mutex.
    void ComeAlone()
    {
        m_hMark = CreateEventA(nullptr, TRUE, FALSE, (LogFileTurn::NameOf(m_strPath.c_str()) + "-alone").c_str());
        Come();
    }
    void Come() { m_hMutex = CreateMutexA(nullptr, FALSE, LogFileTurn::NameOf(m_strPath.c_str()).c_str()); }
    bool TakeTurn() { return WaitForSingleObject(m_hMutex, 0) == WAIT_OBJECT_0; }
    void GiveTurn() { ReleaseMutex(m_hMutex); }

    // As a writer opens it, trying again while a line of ours holds it.
    bool HoldTheFile()
    {
        for (int iTry = 0; iTry < 1000; ++iTry) {
            m_hFile =
                CreateFileA(m_strPath.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (m_hFile != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION)
                break;
            Sleep(1);
        }
        return m_hFile != INVALID_HANDLE_VALUE;
    }
    void Write(const std::string& strLine)
    {
        SetFilePointer(m_hFile, 0, nullptr, FILE_END);
        DWORD dwWritten = 0;
        WriteFile(m_hFile, strLine.data(), static_cast<DWORD>(strLine.size()), &dwWritten, nullptr);
    }
    void LetGoOfTheFile()
    {
        if (m_hFile != INVALID_HANDLE_VALUE)
            CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }

private:
    std::string m_strPath;
    HANDLE m_hMutex = nullptr;
    HANDLE m_hMark = nullptr;
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
};

class LogFileTurnTest : public testing::Test
{
protected:
    // One line of ours, as the logger appends it.
    void Append(const std::string& strLine)
    {
        LogFile::AppendToFile(m_file, m_strPath.c_str(), strLine.c_str(), kRules);
    }
    // The same on a thread of its own (a thread that owns a mutex has it again at once), while
    // the test plays the others.
    std::future<void> AppendMeanwhile(const std::string& strLine)
    {
        return std::async(std::launch::async, [this, strLine] { Append(strLine); });
    }
    // A line on a thread of its own; how long it took.
    Clock::duration TimedAppend(const std::string& strLine)
    {
        return std::async(std::launch::async,
                          [this, strLine] {
                              const Clock::time_point start = Clock::now();
                              Append(strLine);
                              return Clock::now() - start;
                          })
            .get();
    }
    std::string Content() const { return ReadFile(m_strPath); }

    TempDir m_dir;
    const std::string m_strPath = m_dir / "data.log";
    LogFile::File m_file;
};
}  // namespace

TEST(LogFileTurnName, OneFileHasOneNameHoweverItIsSpelt)
{
    TempDir dir;
    const std::string strFolder = dir.path().string();
    const std::string strName = LogFileTurn::NameOf((strFolder + "\\data.log").c_str());
    ASSERT_TRUE(SetCurrentDirectoryA(strFolder.c_str()));
    std::string strUpper = strFolder;
    for (char& c : strUpper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    std::string strSlashes = strFolder;
    for (char& c : strSlashes)
        c = c == '\\' ? '/' : c;
    for (const std::string& strSpelling : {strUpper + "\\DATA.LOG", strSlashes + "/data.log",
                                           strFolder + "\\.\\logs\\..\\data.log", std::string("data.log")})
        EXPECT_EQ(LogFileTurn::NameOf(strSpelling.c_str()), strName) << strSpelling;
    for (const std::string& strOther : {strFolder + "\\data.log.new", strFolder + "\\logs\\data.log"})
        EXPECT_NE(LogFileTurn::NameOf(strOther.c_str()), strName) << strOther;
}

// Both builds of the DLL must come to the same name: the hash is pinned.
TEST(LogFileTurnName, IsTheGlobalNameOfTheUpperCasedFullPathsHash)
{
    EXPECT_EQ(LogFileTurn::NameOf("C:\\ProgramData\\Shop\\logs\\data.log"),
              "Global\\printerbridge-log-c42640b1335ecb41");
}

// Another writer of the library writes a long dump in its turn: a line of ours waits for the
// turn, well past the time another program's hold is waited for, and follows the dump.
TEST_F(LogFileTurnTest, ALineWaitsForAnotherWritersTurnAndFollowsIt)
{
    OtherWriter other(m_strPath);
    other.Come();
    ASSERT_TRUE(other.TakeTurn());
    ASSERT_TRUE(other.HoldTheFile());
    other.Write("dump begins\r\n");
    std::future<void> ours = AppendMeanwhile("ours\r\n");
    std::this_thread::sleep_for(kHold);
    other.Write("dump ends\r\n");
    other.LetGoOfTheFile();
    other.GiveTurn();
    ours.get();
    EXPECT_EQ(Content(), "dump begins\r\ndump ends\r\nours\r\n");
}

// A writer stopped in a debugger in its turn: the first line waits for the turn as long as
// for one, then goes in without it; the later lines try the turn once and go in at once. Once
// a try has the turn, a writer that keeps it again costs one wait again.
TEST_F(LogFileTurnTest, AWriterStuckInItsTurnCostsOneWaitPerHoldAndNoLine)
{
    OtherWriter other(m_strPath);
    other.Come();
    std::vector<bool> waited;
    for (int iHold = 0; iHold < 2; ++iHold) {
        ASSERT_TRUE(other.TakeTurn());
        for (int i = 0; i < 3; ++i)
            waited.push_back(TimedAppend(std::to_string(iHold) + "." + std::to_string(i) + "\r\n") >= kAWaitForTheTurn);
        other.GiveTurn();
        Append(std::to_string(iHold) + " after\r\n");
    }
    EXPECT_EQ(waited, (std::vector<bool>{true, false, false, true, false, false}));
    EXPECT_EQ(Content(), "0.0\r\n0.1\r\n0.2\r\n0 after\r\n1.0\r\n1.1\r\n1.2\r\n1 after\r\n");
}

// A hold met in the turn is another program's, waited for briefly, unless a writer alone at
// the file may be writing a line outside the turn: its hold is waited for as a turn.
TEST_F(LogFileTurnTest, AHoldInTheTurnIsWaitedForAsATurnOnlyWhileAnotherWriterIsAlone)
{
    struct Case
    {
        bool bAlone;
        std::string strContent;
    };
    for (const Case& c : {Case{true, "theirs\r\nours\r\n"}, Case{false, "theirs\r\n"}}) {
        SCOPED_TRACE(c.bAlone ? "another writer alone" : "another program");
        TempDir dir;
        const std::string strPath = dir / "data.log";
        LogFile::File file;
        OtherWriter other(strPath);
        if (c.bAlone)
            other.ComeAlone();
        else
            other.Come();
        ASSERT_TRUE(other.HoldTheFile());
        std::future<void> ours =
            std::async(std::launch::async, [&] { LogFile::AppendToFile(file, strPath.c_str(), "ours\r\n", kRules); });
        std::this_thread::sleep_for(kHold);
        other.Write("theirs\r\n");
        other.LetGoOfTheFile();
        ours.get();
        EXPECT_EQ(ReadFile(strPath), c.strContent);
    }
}

// This writer made the turn and is alone, until another writer comes: the first hold it
// meets it waits for in the turn, and from then on its lines take the turn too.
TEST_F(LogFileTurnTest, AWriterAloneTakesTheTurnFromTheFirstHoldItMeets)
{
    Append("alone\r\n");
    OtherWriter other(m_strPath);
    other.Come();
    ASSERT_TRUE(other.TakeTurn());
    ASSERT_TRUE(other.HoldTheFile());
    std::future<void> met = AppendMeanwhile("met\r\n");
    std::this_thread::sleep_for(kHold);
    other.Write("held\r\n");
    other.LetGoOfTheFile();
    other.GiveTurn();
    met.get();

    ASSERT_TRUE(other.TakeTurn());
    std::future<void> later = AppendMeanwhile("later\r\n");
    std::this_thread::sleep_for(kHold);
    ASSERT_TRUE(other.HoldTheFile());
    other.Write("in the turn\r\n");
    other.LetGoOfTheFile();
    other.GiveTurn();
    later.get();
    EXPECT_EQ(Content(), "alone\r\nheld\r\nmet\r\nin the turn\r\nlater\r\n");
}

// Another writer's size rule deletes the full file in its turn and opens the new one for the
// rest of its dump: a line of this writer, alone until then, that comes in between finds no
// file, or an empty one, and waits for the turn, so that the dump goes on at the top.
TEST_F(LogFileTurnTest, AWriterAloneLeavesAnEmptyFileToAnotherWritersTurn)
{
    Append("alone\r\n");
    OtherWriter other(m_strPath);
    other.Come();
    ASSERT_TRUE(other.TakeTurn());
    ASSERT_TRUE(DeleteFileA(m_strPath.c_str()));
    std::future<void> ours = AppendMeanwhile("ours\r\n");
    std::this_thread::sleep_for(kHold);
    ASSERT_TRUE(other.HoldTheFile());
    other.Write("rest of the dump\r\n");
    other.LetGoOfTheFile();
    other.GiveTurn();
    ours.get();
    EXPECT_EQ(Content(), "rest of the dump\r\nours\r\n");
}

// The turn that a writer makes lets every user's writers wait for it and release it, and
// nothing more.
TEST_F(LogFileTurnTest, IsOpenToEveryUsersWriters)
{
    Append("makes the turn\r\n");
    const std::string strName = LogFileTurn::NameOf(m_strPath.c_str());
    struct Object
    {
        std::string strName;
        HANDLE(WINAPI* pfnOpen)(DWORD, BOOL, LPCSTR);
    };
    for (const Object& object : {Object{strName, OpenMutexA}, Object{strName + "-alone", OpenEventA}}) {
        SCOPED_TRACE(object.strName);
        const HANDLE hObject = object.pfnOpen(READ_CONTROL, FALSE, object.strName.c_str());
        ASSERT_NE(hObject, nullptr) << GetLastError();
        PACL pDacl = nullptr;
        PSECURITY_DESCRIPTOR pDescriptor = nullptr;
        ASSERT_EQ(GetSecurityInfo(hObject, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &pDacl,
                                  nullptr, &pDescriptor),
                  static_cast<DWORD>(ERROR_SUCCESS));
        ASSERT_NE(pDacl, nullptr);
        ASSERT_EQ(pDacl->AceCount, 1);
        ACCESS_ALLOWED_ACE* pAce = nullptr;
        ASSERT_TRUE(GetAce(pDacl, 0, reinterpret_cast<void**>(&pAce)));
        EXPECT_EQ(pAce->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(pAce->Mask, static_cast<DWORD>(SYNCHRONIZE | MUTEX_MODIFY_STATE));
        BYTE everyone[SECURITY_MAX_SID_SIZE];
        DWORD dwSize = sizeof everyone;
        ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, everyone, &dwSize));
        EXPECT_TRUE(EqualSid(&pAce->SidStart, everyone));
        LocalFree(pDescriptor);
        CloseHandle(hObject);
    }
}
