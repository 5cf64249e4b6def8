// Several processes logging into one folder, as services (or the two builds of the DLL)
// sharing a log folder do: every line of each reaches the file whole and in its order, also
// with eight of them on a machine whose every CPU is busy, across the size rule's deletion
// and on a full disk whose space comes back.
//
// The writers are this program again, started in its writer mode (see main below), each with
// the logger's own objects linked in: the DLL's natives log fixed texts, while each line here
// must name its writer and its number to tell what was lost. Each writer writes
// "[time][W<n>]<number>" lines, numbered from 0; the processes start their lines together.

#include "CLog.h"
#include "LogLine.h"
#include "LogTestSupport.h"
#include "SmallDisk.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
const char kWriterMode[] = "--log-writer";
constexpr DWORD WAIT_MS = 60000;

// The writers' names: W1 to W<nWriters>.
std::vector<std::string> Writers(int nWriters)
{
    std::vector<std::string> writers;
    for (int i = 1; i <= nWriters; ++i)
        writers.push_back("W" + std::to_string(i));
    return writers;
}

std::string Number(int iNumber)
{
    char strNumber[16];
    snprintf(strNumber, sizeof strNumber, "%06d", iNumber);
    return strNumber;
}

// A writer's byte dumps: every DUMP_EVERY-th call of a writer that dumps (the caption
// numbered as a line) dumps a number of bytes (a multiple of 16) that name the writer and the
// number too, 16 bytes to a dump line. The whole dump goes in one batch, which holds the file
// longer than a line.
constexpr int DUMP_EVERY = 8;

bool IsDump(size_t dwDumpBytes, int iNumber) { return dwDumpBytes > 0 && iNumber % DUMP_EVERY == DUMP_EVERY - 1; }

std::string DumpBytes(const std::string& strWriter, int iNumber, size_t dwDumpBytes)
{
    std::string strBytes;
    while (strBytes.size() < dwDumpBytes)
        strBytes += strWriter + ":" + Number(iNumber) + ";";
    return strBytes.substr(0, dwDumpBytes);
}

// The dump lines the file must hold after the caption, written out here by hand.
std::vector<std::string> DumpLinesOf(const std::string& strWriter, int iNumber, size_t dwDumpBytes)
{
    const std::string strBytes = DumpBytes(strWriter, iNumber, dwDumpBytes);
    std::vector<std::string> lines;
    for (size_t dwOffset = 0; dwOffset < strBytes.size(); dwOffset += 16) {
        char strCell[8];
        snprintf(strCell, sizeof strCell, "%04X:", static_cast<unsigned>(dwOffset));
        std::string strLine = std::string(10, '\t') + strCell;
        for (size_t i = 0; i < 16; ++i) {
            snprintf(strCell, sizeof strCell, " %02X", static_cast<unsigned char>(strBytes[dwOffset + i]));
            strLine += strCell;
        }
        lines.push_back(strLine + "   " + strBytes.substr(dwOffset, 16));
    }
    return lines;
}

// --- The writer process ---------------------------------------------------------------

// Names of the events and the semaphore the writers and the test share.
struct GateNames
{
    explicit GateNames(const std::string& strPrefix)
        : strReady(strPrefix + "-ready"),
          strStart(strPrefix + "-start"),
          strStop(strPrefix + "-stop"),
          strLost(strPrefix + "-lost")
    {
    }
    std::string strReady;  // a semaphore each writer releases once set up
    std::string strStart;  // set when all may begin
    std::string strStop;   // set when the writers are to stop before their last call
    std::string strLost;   // set by a watching writer whose line is not in the file
};

// The file's whole content, read while the loggers may hold it: an open that meets a
// writer's hold is tried again. "" when it cannot be opened.
std::string ReadShared(const std::string& strPath)
{
    HANDLE hFile = INVALID_HANDLE_VALUE;
    for (int iTry = 0; iTry < 2000; ++iTry) {
        hFile = CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION)
            break;
        Sleep(1);
    }
    if (hFile == INVALID_HANDLE_VALUE)
        return "";
    std::string strContent;
    char buffer[16384];
    DWORD dwRead = 0;
    while (ReadFile(hFile, buffer, sizeof buffer, &dwRead, nullptr) && dwRead > 0)
        strContent.append(buffer, dwRead);
    CloseHandle(hFile);
    return strContent;
}

// argv: mode, folder, writer, calls, bytes per dump (0: no dumps), gate prefix, and, for a
// writer that watches, the file where it lists the numbers of its lines it found in the log
// file right after writing them.
int RunWriter(int argc, char** argv)
{
    if (argc != 7 && argc != 8)
        return 2;
    const std::string strFolder = argv[2];
    const std::string strWriter = argv[3];
    const int iCalls = std::stoi(argv[4]);
    const size_t dwDumpBytes = std::stoul(argv[5]);
    const GateNames names(argv[6]);
    const std::string strReport = argc == 8 ? argv[7] : "";
    const HANDLE hReady = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, names.strReady.c_str());
    const HANDLE hStart = OpenEventA(SYNCHRONIZE, FALSE, names.strStart.c_str());
    const HANDLE hStop = OpenEventA(SYNCHRONIZE, FALSE, names.strStop.c_str());
    const HANDLE hLost = OpenEventA(EVENT_MODIFY_STATE, FALSE, names.strLost.c_str());
    if (hReady == nullptr || hStart == nullptr || hStop == nullptr || hLost == nullptr)
        return 3;

    CCLog::SetLogEnable(2, dwDumpBytes > 0, strFolder.c_str());
    ReleaseSemaphore(hReady, 1, nullptr);
    if (WaitForSingleObject(hStart, WAIT_MS) != WAIT_OBJECT_0)
        return 4;

    const std::string strLogFile = strFolder + "\\data.log";
    std::ostringstream seen;
    for (int i = 0; i < iCalls && WaitForSingleObject(hStop, 0) == WAIT_TIMEOUT; ++i) {
        const std::string strNumber = Number(i);
        if (IsDump(dwDumpBytes, i)) {
            const std::string strBytes = DumpBytes(strWriter, i, dwDumpBytes);
            CCLog::WriteLogData(strWriter.c_str(), strNumber.c_str(),
                                reinterpret_cast<const unsigned char*>(strBytes.data()), strBytes.size(),
                                LOG_DATA_SENT);
        } else {
            CCLog::WriteLog(strWriter.c_str(), strNumber.c_str());
        }
        if (strReport.empty())
            continue;
        if (ReadShared(strLogFile).find("][" + strWriter + "]" + strNumber + "\r\n") != std::string::npos)
            seen << i << "\n";
        else
            SetEvent(hLost);
    }
    if (!strReport.empty())
        std::ofstream(strReport) << seen.str();
    return 0;
}

// --- The test's side ------------------------------------------------------------------

// The writers, each this program in its writer mode, logging into one folder.
class WriterProcesses
{
public:
    // strReportFolder: where watching writers list the lines they saw; "" for writers that
    // do not watch.
    WriterProcesses(const std::string& strFolder, const std::vector<std::string>& writers, int iCalls,
                    size_t dwDumpBytes, const std::string& strReportFolder = "")
        : m_strReportFolder(strReportFolder), m_nWriters(writers.size())
    {
        static int s_iRun = 0;
        const std::string strGate =
            "Local\\pb-log-writers-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++s_iRun);
        const GateNames names(strGate);
        m_hReady = CreateSemaphoreA(nullptr, 0, static_cast<LONG>(writers.size()), names.strReady.c_str());
        m_hStart = CreateEventA(nullptr, TRUE, FALSE, names.strStart.c_str());
        m_hStop = CreateEventA(nullptr, TRUE, FALSE, names.strStop.c_str());
        m_hLost = CreateEventA(nullptr, TRUE, FALSE, names.strLost.c_str());

        char strProgram[MAX_PATH];
        GetModuleFileNameA(nullptr, strProgram, sizeof strProgram);
        for (const std::string& strWriter : writers) {
            std::string strCommand = std::string("\"") + strProgram + "\" " + kWriterMode + " \"" + strFolder + "\" " +
                                     strWriter + " " + std::to_string(iCalls) + " " + std::to_string(dwDumpBytes) +
                                     " " + strGate;
            if (!strReportFolder.empty())
                strCommand += " \"" + Report(strWriter) + "\"";
            STARTUPINFOA startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION process{};
            if (CreateProcessA(strProgram, strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process)) {
                CloseHandle(process.hThread);
                m_processes.push_back(process.hProcess);
            }
        }
    }

    ~WriterProcesses()
    {
        SetEvent(m_hStop);
        SetEvent(m_hStart);
        Finish();
        for (HANDLE h : {m_hReady, m_hStart, m_hStop, m_hLost})
            CloseHandle(h);
    }
    WriterProcesses(const WriterProcesses&) = delete;
    WriterProcesses& operator=(const WriterProcesses&) = delete;

    // Lets all writers begin once all are set up; false when one never is.
    bool Start()
    {
        if (m_processes.size() != m_nWriters)
            return false;
        for (size_t i = 0; i < m_processes.size(); ++i)
            if (WaitForSingleObject(m_hReady, WAIT_MS) != WAIT_OBJECT_0)
                return false;
        SetEvent(m_hStart);
        return true;
    }

    // Waits for a watching writer to find a line of its missing from the file, and forgets
    // it; false when none does within the wait.
    bool NextLost()
    {
        const bool bLost = WaitForSingleObject(m_hLost, WAIT_MS) == WAIT_OBJECT_0;
        ResetEvent(m_hLost);
        return bLost;
    }
    void Stop() { SetEvent(m_hStop); }

    // Waits for all writers to end; true when all wrote what they were to and ended well.
    bool Finish()
    {
        bool bWell = m_processes.size() == m_nWriters;
        for (HANDLE hProcess : m_processes) {
            DWORD dwExit = 1;
            if (WaitForSingleObject(hProcess, WAIT_MS) != WAIT_OBJECT_0 || !GetExitCodeProcess(hProcess, &dwExit))
                TerminateProcess(hProcess, 9);
            bWell = bWell && dwExit == 0;
            CloseHandle(hProcess);
        }
        m_processes.clear();
        return bWell;
    }

    // The numbers of the lines a watching writer found in the file right after writing them.
    std::set<int> Seen(const std::string& strWriter) const
    {
        std::set<int> seen;
        std::istringstream in(ReadFile(Report(strWriter)));
        for (int i; in >> i;)
            seen.insert(i);
        return seen;
    }

private:
    std::string Report(const std::string& strWriter) const { return m_strReportFolder + "\\" + strWriter + ".seen"; }

    std::string m_strReportFolder;
    size_t m_nWriters;
    HANDLE m_hReady = nullptr;
    HANDLE m_hStart = nullptr;
    HANDLE m_hStop = nullptr;
    HANDLE m_hLost = nullptr;
    std::vector<HANDLE> m_processes;
};

// What a log file of the writers holds.
struct WritersLog
{
    std::map<std::string, std::vector<int>> numbers;  // each writer's line numbers, in file order
    std::vector<std::string> faults;                  // what is not a whole line in its place
    int iTurns = 0;                                   // how often the writer changes from line to line
    std::string strCutDump;  // "<writer> <number>" of the dump whose end opens the file, if one does
};

// The writer and number a dump line's characters name, as "<writer> <number>"; "" when they
// name none. Sixteen characters of "W3:000015;W3:000015;..." always hold a whole "W3:" and a
// whole "000015;", if not always both together.
std::string DumpOwner(const std::string& strDumped)
{
    static const std::regex kWriter(R"((W\d+):)");
    static const std::regex kNumber(R"((\d{6});)");
    const std::string strCharacters = strDumped.size() > 16 ? strDumped.substr(strDumped.size() - 16) : "";
    std::smatch writer;
    std::smatch number;
    if (!std::regex_search(strCharacters, writer, kWriter) || !std::regex_search(strCharacters, number, kNumber))
        return "";
    return writer[1].str() + " " + number[1].str();
}

// A file that the size rule began in the middle of a dump opens with the rest of that dump,
// before any other line: its caption and first lines went with the deleted file. Returns how
// many lines that rest takes (0 when the file opens with a line of its own).
size_t ReadCutDump(const std::vector<std::string>& lines, size_t dwDumpBytes, WritersLog& log)
{
    size_t dwRest = 0;
    while (dwRest < lines.size() && !lines[dwRest].empty() && lines[dwRest][0] == '\t')
        ++dwRest;
    if (dwRest == 0)
        return 0;
    log.strCutDump = DumpOwner(lines[0]);
    const size_t dwSpace = log.strCutDump.find(' ');
    std::vector<std::string> whole;
    if (dwSpace != std::string::npos)
        whole =
            DumpLinesOf(log.strCutDump.substr(0, dwSpace), std::stoi(log.strCutDump.substr(dwSpace + 1)), dwDumpBytes);
    if (dwRest >= whole.size() || !std::equal(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(dwRest),
                                              whole.end() - static_cast<std::ptrdiff_t>(dwRest)))
        log.faults.push_back("the file opens with dump lines that are not the end of one dump: " + lines[0]);
    return dwRest;
}

WritersLog ReadWritersLog(const std::string& strContent, size_t dwDumpBytes)
{
    static const std::regex kStamped(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:\d{4}\]\[(W\d+)\](\d{6}))");
    WritersLog log;
    if (!strContent.empty() && strContent.compare(strContent.size() - 2, 2, "\r\n") != 0)
        log.faults.push_back("the file ends in half a line");
    if (strContent.find('\0') != std::string::npos)
        log.faults.push_back("the file holds a zero byte");
    const std::vector<std::string> lines = SplitCrLf(strContent);
    std::string strLastWriter;
    for (size_t i = ReadCutDump(lines, dwDumpBytes, log); i < lines.size(); ++i) {
        std::smatch match;
        if (!std::regex_match(lines[i], match, kStamped)) {
            log.faults.push_back("not a line of a writer, or out of place: " + lines[i]);
            continue;
        }
        const std::string strWriter = match[1].str();
        const int iNumber = std::stoi(match[2].str());
        log.numbers[strWriter].push_back(iNumber);
        log.iTurns += !strLastWriter.empty() && strLastWriter != strWriter ? 1 : 0;
        strLastWriter = strWriter;
        if (!IsDump(dwDumpBytes, iNumber))
            continue;
        for (const std::string& strDumped : DumpLinesOf(strWriter, iNumber, dwDumpBytes)) {
            if (i + 1 < lines.size() && lines[i + 1] == strDumped)
                ++i;
            else
                log.faults.push_back("the dump of " + strWriter + " " + match[2].str() + " is not whole");
        }
    }
    return log;
}

std::string FirstFaults(const std::vector<std::string>& faults)
{
    std::string strText = std::to_string(faults.size()) + " faults";
    for (size_t i = 0; i < faults.size() && i < 5; ++i)
        strText += "\n  " + faults[i];
    return strText;
}

std::vector<int> Range(int iFirst, int iEnd)
{
    std::vector<int> numbers;
    for (int i = iFirst; i < iEnd; ++i)
        numbers.push_back(i);
    return numbers;
}

// One thread per CPU that spins for as long as the object lives: the writers then share the
// machine with work that never waits, as on a busy till server.
class BusyCpus
{
public:
    explicit BusyCpus(bool bBusy)
    {
        const unsigned nCpus = bBusy ? std::max(1u, std::thread::hardware_concurrency()) : 0u;
        for (unsigned i = 0; i < nCpus; ++i)
            m_spinners.emplace_back([this] {
                while (!m_bStop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyCpus()
    {
        m_bStop = true;
        for (std::thread& spinner : m_spinners)
            spinner.join();
    }
    BusyCpus(const BusyCpus&) = delete;
    BusyCpus& operator=(const BusyCpus&) = delete;

private:
    std::atomic<bool> m_bStop{false};
    std::vector<std::thread> m_spinners;
};

// How many writers log into the folder, whether every CPU is busy meanwhile, and how many
// calls each makes with dumps of how many bytes.
struct Writing
{
    const char* strName;
    int nWriters;
    bool bBusy;
    int iCalls;
    size_t dwDumpBytes;
};

void PrintTo(const Writing& writing, std::ostream* pOut) { *pOut << writing.strName; }

std::string WritingName(const testing::TestParamInfo<Writing>& info) { return info.param.strName; }

class WindowsLoggerInProcesses : public testing::TestWithParam<Writing>
{
};

// Each line holds the file for a moment; the other writers meet that hold again and again and
// wait their turn.
class WindowsLoggerWritingTogether : public WindowsLoggerInProcesses
{
};

TEST_P(WindowsLoggerWritingTogether, NoLineIsLostOrBrokenAndDumpsStayWhole)
{
    const Writing& writing = GetParam();
    const std::vector<std::string> writers = Writers(writing.nWriters);
    TempDir dir;
    {
        WriterProcesses processes(dir.path().string(), writers, writing.iCalls, writing.dwDumpBytes);
        BusyCpus busy(writing.bBusy);
        ASSERT_TRUE(processes.Start());
        ASSERT_TRUE(processes.Finish());
    }

    WritersLog log = ReadWritersLog(ReadFile(dir / "data.log"), writing.dwDumpBytes);
    EXPECT_TRUE(log.faults.empty()) << FirstFaults(log.faults);
    for (const std::string& strWriter : writers) {
        const std::vector<int>& numbers = log.numbers[strWriter];
        EXPECT_EQ(numbers, Range(0, writing.iCalls))
            << strWriter << " kept " << numbers.size() << " of " << writing.iCalls;
    }
    EXPECT_GT(log.iTurns, 100) << "the writers hardly took turns: they did not write at the same time";
}

INSTANTIATE_TEST_SUITE_P(Writers, WindowsLoggerWritingTogether,
                         testing::Values(Writing{"TwoOnAnIdleMachine", 2, false, 4000, 64},
                                         Writing{"EightOnABusyMachine", 8, true, 2000, 64}),
                         WritingName);

// The file is filled by another writer to just under the limit: the writers' first lines go
// into it, and the line that finds it at the limit deletes it and begins the new one. Another
// writer's line may still slip into the old file just before it goes; what each writer lost is
// so always the start of its lines. A dump that the deletion cuts goes on at the top of the
// new file, before any other writer's line.
class WindowsLoggerAtTheLimit : public WindowsLoggerInProcesses
{
};

TEST_P(WindowsLoggerAtTheLimit, TheSizeRuleTakesOnlyTheLinesOfTheDeletedFile)
{
    constexpr long long kRoom = 8000;  // some 200 lines of the writers go into the old file
    const Writing& writing = GetParam();
    const std::vector<std::string> writers = Writers(writing.nWriters);
    TempDir dir;
    {
        std::ofstream prefill(dir / "data.log", std::ios::binary);
        long long llSize = 0;
        for (int i = 0;; ++i) {
            const std::string strLine = "[2026/01/01 00:00:00:0000][W0]" + Number(i) + "\r\n";
            if (llSize + static_cast<long long>(strLine.size()) > LogLine::MAX_LOG_FILE_SIZE - kRoom)
                break;
            prefill << strLine;
            llSize += static_cast<long long>(strLine.size());
        }
    }
    {
        WriterProcesses processes(dir.path().string(), writers, writing.iCalls, writing.dwDumpBytes);
        BusyCpus busy(writing.bBusy);
        ASSERT_TRUE(processes.Start());
        ASSERT_TRUE(processes.Finish());
    }

    const std::string strContent = ReadFile(dir / "data.log");
    WritersLog log = ReadWritersLog(strContent, writing.dwDumpBytes);
    EXPECT_TRUE(log.faults.empty()) << FirstFaults(log.faults);
    EXPECT_EQ(log.numbers.count("W0"), 0u) << "the other writer's lines are still there";
    EXPECT_LT(static_cast<long long>(strContent.size()), LogLine::MAX_LOG_FILE_SIZE);
    int iLost = 0;
    for (const std::string& strWriter : writers) {
        const std::vector<int>& numbers = log.numbers[strWriter];
        const int iFirst = numbers.empty() ? writing.iCalls : numbers.front();
        EXPECT_EQ(numbers, Range(iFirst, writing.iCalls)) << strWriter << " kept " << numbers.size() << " of its "
                                                          << writing.iCalls - iFirst << " lines from " << iFirst;
        iLost += iFirst;
    }
    EXPECT_GT(iLost, 0) << "no line of the writers went with the old file";
    if (!log.strCutDump.empty()) {
        const std::string strWriter = log.strCutDump.substr(0, log.strCutDump.find(' '));
        const int iNumber = std::stoi(log.strCutDump.substr(log.strCutDump.find(' ') + 1));
        EXPECT_EQ(log.numbers[strWriter].front(), iNumber + 1) << "the cut dump of " << log.strCutDump;
    }
}

// Eight writers whose every eighth call dumps 1 KiB (65 lines in one batch): the deletion
// nearly always falls inside a dump.
INSTANTIATE_TEST_SUITE_P(Writers, WindowsLoggerAtTheLimit,
                         testing::Values(Writing{"TwoWithoutDumps", 2, false, 2000, 0},
                                         Writing{"EightDumpingOnABusyMachine", 8, true, 500, 1024}),
                         WritingName);

// The disk is filled with files of one page each, and they are deleted one by one, each time
// a writer has found its line missing while the log file filled all the space freed so far,
// until the log alone fills the disk. Lines that do not fit are lost, and one that fits in
// part is taken back out by its writer, which holds the file meanwhile: never a line of the
// other writer, nor one that either saw in the file.
TEST(WindowsLoggerInTwoProcesses, OnAFullDiskNeitherTakesBackWhatTheOtherWrote)
{
    constexpr long long kPage = 4096;    // what a file takes of the small disk at a time
    constexpr long long kLineSize = 38;  // "[time]" 26, "[W1]" 4, the number 6, CR LF 2
    const std::string strDisk = SmallDiskFolderUnderWine();
    if (strDisk.empty())
        GTEST_SKIP() << kNoSmallDisk;
    const std::string strFolder = strDisk + "\\logs";
    const std::string strLogFile = strFolder + "\\data.log";
    ASSERT_TRUE(CreateDirectoryA(strFolder.c_str(), nullptr));

    std::vector<std::string> fillers;
    for (bool bFull = false; !bFull;) {
        const std::string strFiller = strDisk + "\\filler" + std::to_string(fillers.size());
        const HANDLE hFile =
            CreateFileA(strFiller.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
        static const char kZeros[kPage] = {};
        DWORD dwWritten = 0;
        bFull = !WriteFile(hFile, kZeros, sizeof kZeros, &dwWritten, nullptr) || dwWritten < sizeof kZeros;
        CloseHandle(hFile);
        if (dwWritten == sizeof kZeros)
            fillers.push_back(strFiller);
        else
            DeleteFileA(strFiller.c_str());
    }
    ASSERT_GE(fillers.size(), 2u);

    TempDir reports;
    const std::vector<std::string> names = Writers(2);
    WriterProcesses writers(strFolder, names, 100000, 0, reports.path().string());
    ASSERT_TRUE(writers.Start());
    // A line lost while the log file leaves room for one more in the pages freed so far was
    // not lost to the full disk: wait for the next.
    const auto fullAgain = [&](long long llFreed) {
        for (;;) {
            if (!writers.NextLost())
                return false;
            WIN32_FILE_ATTRIBUTE_DATA data{};
            if (GetFileAttributesExA(strLogFile.c_str(), GetFileExInfoStandard, &data) &&
                (static_cast<long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow) > llFreed - kLineSize)
                return true;
        }
    };
    for (size_t i = 0; i < fillers.size(); ++i) {
        ASSERT_TRUE(fullAgain(static_cast<long long>(i) * kPage)) << "the disk did not fill before " << fillers[i];
        ASSERT_TRUE(DeleteFileA(fillers[i].c_str()));
    }
    ASSERT_TRUE(fullAgain(static_cast<long long>(fillers.size()) * kPage)) << "the log never filled the disk";
    writers.Stop();
    ASSERT_TRUE(writers.Finish());

    WritersLog log = ReadWritersLog(ReadFile(strLogFile), 0);
    EXPECT_TRUE(log.faults.empty()) << FirstFaults(log.faults);
    for (const std::string& strWriter : names) {
        SCOPED_TRACE(strWriter);
        const std::vector<int>& numbers = log.numbers[strWriter];
        const std::set<int> inFile(numbers.begin(), numbers.end());
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()) && inFile.size() == numbers.size())
            << "the lines are out of order or twice in the file";
        const std::set<int> seen = writers.Seen(strWriter);
        EXPECT_FALSE(seen.empty());
        for (int i : seen)
            EXPECT_EQ(inFile.count(i), 1u) << "line " << i << " was seen in the file and is gone";
    }
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == kWriterMode)
        return RunWriter(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
