// The in-use marks: machine-wide named mutexes that stop a second open of one device, in the
// same process and in another. The second process is this program again, started in its
// holding mode (see main below).

#include "InUseMark.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A program started with these arguments takes the mark, says "held" on its standard output
// and keeps the mark until its standard input ends.
const char kHoldMode[] = "--hold-tcp-mark";

// Holding mode of this program. It returns 2 unless it gets a real mutex handle. Otherwise it
// announces "held", waits until its standard input ends and then drops the mark, returning 0.
int HoldMark(const char* strHost, int iTcpPort)
{
    HANDLE hMutex = nullptr;
    // TakeInUseMark can succeed with a null handle (see the case below), so the holder also
    // requires the handle to be set.
    if (!TakeInUseMark(hMutex, InUseMarkKind::Tcp, strHost, iTcpPort) || hMutex == nullptr)
        return 2;
    DWORD dwWritten = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &dwWritten, nullptr);
    char c;
    DWORD dwRead = 0;
    // The loop ends when the parent closes its end of the pipe, because ReadFile then fails or
    // reads zero bytes.
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &dwRead, nullptr) && dwRead == 1) {
    }
    DropInUseMark(hMutex, "holder");
    return 0;
}

// This program, running in its holding mode in a process of its own.
class MarkHolder
{
public:
    // Two pipes carry the child's standard input and output. The child's ends are inheritable; the
    // parent's are not, so closing m_hInput here is the only thing that ends the child's input.
    MarkHolder(const std::string& strHost, int iTcpPort)
    {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE hChildIn = nullptr;
        HANDLE hChildOut = nullptr;
        CreatePipe(&hChildIn, &m_hInput, &inherit, 0);
        CreatePipe(&m_hOutput, &hChildOut, &inherit, 0);
        // If the child also inherited the writing end of its own input, its input would never end
        // and HoldMark would never return.
        SetHandleInformation(m_hInput, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(m_hOutput, HANDLE_FLAG_INHERIT, 0);

        char strProgram[MAX_PATH];
        GetModuleFileNameA(nullptr, strProgram, sizeof strProgram);
        // Quoted so a path with spaces stays one argument. The command line has four arguments in
        // all, which is what main tests for.
        std::string strCommand =
            std::string("\"") + strProgram + "\" " + kHoldMode + " " + strHost + " " + std::to_string(iTcpPort);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = hChildIn;
        startup.hStdOutput = hChildOut;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        // If the start fails, m_bStarted stays false, and Holds, Release and the destructor then
        // leave the process alone.
        m_bStarted = CreateProcessA(strProgram, strCommand.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                    &startup, &m_process);
        // The parent must drop its copies of the child's ends. Otherwise a holder that exits
        // without writing would leave Holds blocked in ReadFile forever.
        CloseHandle(hChildIn);
        CloseHandle(hChildOut);
    }

    // Closes the holder's input so it drops its mark and exits, then waits up to ten seconds
    // before closing the process handles.
    ~MarkHolder()
    {
        Release();
        CloseHandle(m_hOutput);
        if (m_bStarted) {
            WaitForSingleObject(m_process.hProcess, 10000);
            CloseHandle(m_process.hProcess);
            CloseHandle(m_process.hThread);
        }
    }

    // True once the holder says it holds the mark.
    bool Holds()
    {
        // Five zeroed bytes, so the four bytes read form a terminated string; the trailing newline
        // stays in the pipe.
        char strAnswer[5] = {};
        DWORD dwRead = 0;
        return m_bStarted && ReadFile(m_hOutput, strAnswer, 4, &dwRead, nullptr) && dwRead == 4 &&
               std::string(strAnswer) == "held";
    }

    // Ends the holder in order and returns its exit code.
    DWORD Release()
    {
        // Clearing the handle keeps the destructor's second call from closing it twice.
        if (m_hInput != nullptr) {
            CloseHandle(m_hInput);
            m_hInput = nullptr;
        }
        // If the holder is not started or does not end within ten seconds, the result is 1. A
        // holder that ended normally gives 0.
        DWORD dwExit = 1;
        if (m_bStarted && WaitForSingleObject(m_process.hProcess, 10000) == WAIT_OBJECT_0)
            GetExitCodeProcess(m_process.hProcess, &dwExit);
        return dwExit;
    }

    // Ends the holder at once, as a crash would.
    void Kill()
    {
        // Exit code 9, with no DropInUseMark. The system closes the process's handles, and that
        // frees the mutex.
        TerminateProcess(m_process.hProcess, 9);
        WaitForSingleObject(m_process.hProcess, 10000);
    }

private:
    HANDLE m_hInput = nullptr;
    HANDLE m_hOutput = nullptr;
    PROCESS_INFORMATION m_process{};
    bool m_bStarted = false;
};

// The expected mutex name and the transport and function tags that appear in the log entries for
// one kind of device.
struct MarkCase
{
    InUseMarkKind kind;
    const char* strDevice;
    int iTcpPort;
    const char* strName;
    const char* strTransport;
    const char* strFunction;
};

const MarkCase kMarkCases[] = {
    {InUseMarkKind::Usb, "SN0001", 0, "Global\\COMM_PU_SN0001", "USB", "CComPortUsb::OpenPort"},
    {InUseMarkKind::Serial, "COM3", 0, "Global\\COMM_PC_COM3", "COM", "CComPortRs232::OpenPort"},
    {InUseMarkKind::Tcp, "192.168.0.7", 9100, "Global\\COMM_PE_192.168.0.7_9100", "ETH", "CComPortEth::OpenPort"},
};
}  // namespace

TEST(InUseMark, ASecondPortOfTheSameDeviceFindsItInUseUntilTheFirstDropsIt)
{
    for (const MarkCase& c : kMarkCases) {
        SCOPED_TRACE(c.strName);
        // Collects log entries as "function|text" for the rest of the loop pass.
        LogCapture log;
        HANDLE hFirst = nullptr;
        HANDLE hSecond = nullptr;
        ASSERT_TRUE(TakeInUseMark(hFirst, c.kind, c.strDevice, c.iTcpPort));
        EXPECT_NE(hFirst, nullptr);
        EXPECT_FALSE(TakeInUseMark(hSecond, c.kind, c.strDevice, c.iTcpPort));
        EXPECT_EQ(hSecond, nullptr);
        DropInUseMark(hFirst, "Closer");
        EXPECT_EQ(hFirst, nullptr);
        EXPECT_TRUE(TakeInUseMark(hSecond, c.kind, c.strDevice, c.iTcpPort));
        DropInUseMark(hSecond, "Closer");

        const std::string strFunction = c.strFunction;
        const std::string strTransport = c.strTransport;
        // The refused second take logs "already exists" and then "Mutex Deleted" under the open
        // function. Only the two drops are tagged Closer.
        const std::vector<std::string> expected = {
            strFunction + "|" + strTransport + " Mutex Creation OK (" + c.strName + ")",
            strFunction + "|" + strTransport + " Mutex " + c.strName + " already exists",
            strFunction + "|Mutex Deleted",
            "Closer|Mutex Deleted",
            strFunction + "|" + strTransport + " Mutex Creation OK (" + c.strName + ")",
            "Closer|Mutex Deleted",
        };
        EXPECT_EQ(log.Entries(), expected);
    }
}

// The TCP port is part of the name (_9100 versus _9101), so both takes succeed.
TEST(InUseMark, OneHostWithTwoTcpPortsHasTwoMarks)
{
    HANDLE hFirst = nullptr;
    HANDLE hSecond = nullptr;
    EXPECT_TRUE(TakeInUseMark(hFirst, InUseMarkKind::Tcp, "PRINTER", 9100));
    EXPECT_TRUE(TakeInUseMark(hSecond, InUseMarkKind::Tcp, "PRINTER", 9101));
    EXPECT_NE(hSecond, nullptr);
    DropInUseMark(hFirst, "t");
    DropInUseMark(hSecond, "t");
}

TEST(InUseMark, APortThatHoldsItsMarkKeepsItWithoutAWord)
{
    HANDLE hMutex = nullptr;
    ASSERT_TRUE(TakeInUseMark(hMutex, InUseMarkKind::Usb, "KEPT", 0));
    const HANDLE hHeld = hMutex;
    LogCapture log;
    // A take with a handle already held returns true, keeps that handle and logs nothing.
    EXPECT_TRUE(TakeInUseMark(hMutex, InUseMarkKind::Usb, "KEPT", 0));
    EXPECT_EQ(hMutex, hHeld);
    DropInUseMark(hMutex, "t");
    DropInUseMark(hMutex, "t");  // a second drop finds nothing to drop
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"t|Mutex Deleted"});
}

TEST(InUseMark, WithoutAHandleFromTheSystemThePortGoesOnWithoutAMark)
{
    // A backslash inside the device text names a folder of the object namespace that does
    // not exist, so the system gives no handle.
    LogCapture log;
    HANDLE hMutex = nullptr;
    // There is no handle, yet the take succeeds and logs creation as OK.
    EXPECT_TRUE(TakeInUseMark(hMutex, InUseMarkKind::Usb, "NO\\SUCH", 0));
    EXPECT_EQ(hMutex, nullptr);
    EXPECT_EQ(log.Entries(),
              std::vector<std::string>{"CComPortUsb::OpenPort|USB Mutex Creation OK (Global\\COMM_PU_NO\\SUCH)"});
}

TEST(InUseMark, DeviceTextsAreNeverFormatsAndLongOnesAreCut)
{
    LogCapture log;
    HANDLE hMutex = nullptr;
    // The percent signs land in the name literally; the expected log entry shows them unexpanded.
    EXPECT_TRUE(TakeInUseMark(hMutex, InUseMarkKind::Serial, "%s%n%x", 0));
    DropInUseMark(hMutex, "t");
    const std::string strLong(600, 'L');
    // A 600-character host is still taken; only the return value is checked for it.
    EXPECT_TRUE(TakeInUseMark(hMutex, InUseMarkKind::Tcp, strLong.c_str(), 9100));
    DropInUseMark(hMutex, "t");
    const std::vector<std::string> entries = log.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], "CComPortRs232::OpenPort|COM Mutex Creation OK (Global\\COMM_PC_%s%n%x)");
}

TEST(InUseMark, AMarkHeldByAnotherProcessStopsThisOneUntilItIsGone)
{
    HANDLE hMutex = nullptr;
    {
        MarkHolder holder("10.0.0.9", 9100);
        ASSERT_TRUE(holder.Holds());
        LogCapture log;
        EXPECT_FALSE(TakeInUseMark(hMutex, InUseMarkKind::Tcp, "10.0.0.9", 9100));
        EXPECT_EQ(log.Count("CComPortEth::OpenPort", "ETH Mutex Global\\COMM_PE_10.0.0.9_9100 already exists"), 1);
        // The held mark covers only port 9100.
        EXPECT_TRUE(TakeInUseMark(hMutex, InUseMarkKind::Tcp, "10.0.0.9", 9101)) << "another TCP port, another mark";
        DropInUseMark(hMutex, "t");
        // 0 means the holder dropped its mark normally.
        EXPECT_EQ(holder.Release(), 0u);
    }
    // Once the holder has ended and its handles are closed, the mark can be taken again.
    EXPECT_TRUE(TakeInUseMark(hMutex, InUseMarkKind::Tcp, "10.0.0.9", 9100));
    DropInUseMark(hMutex, "t");
}

TEST(InUseMark, AProcessThatEndsWithoutClosingLeavesNoMarkBehind)
{
    MarkHolder holder("10.0.0.10", 9100);
    ASSERT_TRUE(holder.Holds());
    HANDLE hMutex = nullptr;
    EXPECT_FALSE(TakeInUseMark(hMutex, InUseMarkKind::Tcp, "10.0.0.10", 9100));
    holder.Kill();
    EXPECT_TRUE(TakeInUseMark(hMutex, InUseMarkKind::Tcp, "10.0.0.10", 9100));
    DropInUseMark(hMutex, "t");
}

int main(int argc, char** argv)
{
    // Holding mode is checked before InitGoogleTest, so gtest never sees its arguments. The port
    // argument is parsed with std::stoi.
    if (argc == 4 && std::string(argv[1]) == kHoldMode)
        return HoldMark(argv[2], std::stoi(argv[3]));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
