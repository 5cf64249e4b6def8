// Two processes logging into one folder, as two services (or the two builds of the DLL)
// sharing a log folder do: every line of each reaches the file whole and in its order, across
// the size rule's deletion and on a full disk whose space comes back.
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
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const char kWriterMode[] = "--log-writer";
constexpr DWORD WAIT_MS = 30000;
const char* const kWriters[] = {"W1", "W2"};

std::string Number(int iNumber)
{
    char strNumber[16];
    snprintf(strNumber, sizeof strNumber, "%06d", iNumber);
    return strNumber;
}

// A writer's byte dumps: every DUMP_EVERY-th call of a writer that dumps (the caption
// numbered as a line) dumps DUMP_BYTES bytes that name the writer and the number too, in
// DUMP_BYTES / 16 dump lines. The whole dump goes in one batch, which holds the file a
// little longer than a line, well within the time another writer waits for it.
constexpr int DUMP_EVERY = 8;
constexpr size_t DUMP_BYTES = 64;

bool IsDump(bool bDumps, int iNumber) { return bDumps && iNumber % DUMP_EVERY == DUMP_EVERY - 1; }

std::string DumpBytes(const std::string& strWriter, int iNumber)
{
    std::string strBytes;
    while (strBytes.size() < DUMP_BYTES)
        strBytes += strWriter + ":" + Number(iNumber) + ";";
    return strBytes.substr(0, DUMP_BYTES);
}

// The dump lines the file must hold after the caption, written out here by hand.
std::vector<std::string> DumpLinesOf(const std::string& strWriter, int iNumber)
{
    const std::string strBytes = DumpBytes(strWriter, iNumber);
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

// argv: mode, folder, writer, calls, dumps (0/1), gate prefix, and, for a writer that
// watches, the file where it lists the numbers of its lines it found in the log file right
// after writing them.
int RunWriter(int argc, char** argv)
{
    if (argc != 7 && argc != 8)
        return 2;
    const std::string strFolder = argv[2];
    const std::string strWriter = argv[3];
    const int iCalls = std::stoi(argv[4]);
    const bool bDumps = std::string(argv[5]) == "1";
    const GateNames names(argv[6]);
    const std::string strReport = argc == 8 ? argv[7] : "";
    const HANDLE hReady = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, names.strReady.c_str());
    const HANDLE hStart = OpenEventA(SYNCHRONIZE, FALSE, names.strStart.c_str());
    const HANDLE hStop = OpenEventA(SYNCHRONIZE, FALSE, names.strStop.c_str());
    const HANDLE hLost = OpenEventA(EVENT_MODIFY_STATE, FALSE, names.strLost.c_str());
    if (hReady == nullptr || hStart == nullptr || hStop == nullptr || hLost == nullptr)
        return 3;

    CCLog::SetLogEnable(2, bDumps, strFolder.c_str());
    ReleaseSemaphore(hReady, 1, nullptr);
    if (WaitForSingleObject(hStart, WAIT_MS) != WAIT_OBJECT_0)
        return 4;

    const std::string strLogFile = strFolder + "\\data.log";
    std::ostringstream seen;
    for (int i = 0; i < iCalls && WaitForSingleObject(hStop, 0) == WAIT_TIMEOUT; ++i) {
        const std::string strNumber = Number(i);
        if (IsDump(bDumps, i)) {
            const std::string strBytes = DumpBytes(strWriter, i);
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

// The writers W1 and W2, each this program in its writer mode, logging into one folder.
class WriterProcesses
{
public:
    // strReportFolder: where watching writers list the lines they saw; "" for writers that
    // do not watch.
    WriterProcesses(const std::string& strFolder, int iCalls, bool bDumps, const std::string& strReportFolder = "")
        : m_strReportFolder(strReportFolder)
    {
        static int s_iRun = 0;
        const std::string strGate =
            "Local\\pb-log-writers-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++s_iRun);
        const GateNames names(strGate);
        m_hReady = CreateSemaphoreA(nullptr, 0, 2, names.strReady.c_str());
        m_hStart = CreateEventA(nullptr, TRUE, FALSE, names.strStart.c_str());
        m_hStop = CreateEventA(nullptr, TRUE, FALSE, names.strStop.c_str());
        m_hLost = CreateEventA(nullptr, TRUE, FALSE, names.strLost.c_str());

        char strProgram[MAX_PATH];
        GetModuleFileNameA(nullptr, strProgram, sizeof strProgram);
        for (const char* strWriter : kWriters) {
            std::string strCommand = std::string("\"") + strProgram + "\" " + kWriterMode + " \"" + strFolder + "\" " +
                                     strWriter + " " + std::to_string(iCalls) + " " + (bDumps ? "1" : "0") + " " +
                                     strGate;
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

    // Lets both writers begin once both are set up; false when one never is.
    bool Start()
    {
        if (m_processes.size() != 2)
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

    // Waits for both writers to end; true when both wrote all they were to and ended well.
    bool Finish()
    {
        bool bWell = m_processes.size() == 2;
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
};

WritersLog ReadWritersLog(const std::string& strContent, bool bDumps)
{
    static const std::regex kStamped(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:\d{4}\]\[(W\d)\](\d{6}))");
    WritersLog log;
    if (!strContent.empty() && strContent.compare(strContent.size() - 2, 2, "\r\n") != 0)
        log.faults.push_back("the file ends in half a line");
    if (strContent.find('\0') != std::string::npos)
        log.faults.push_back("the file holds a zero byte");
    const std::vector<std::string> lines = SplitCrLf(strContent);
    std::string strLastWriter;
    for (size_t i = 0; i < lines.size(); ++i) {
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
        if (!IsDump(bDumps, iNumber))
            continue;
        for (const std::string& strDumped : DumpLinesOf(strWriter, iNumber)) {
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

// Each line holds the file for a moment; the other writer's open meets that hold again and
// again and waits it out.
TEST(WindowsLoggerInTwoProcesses, NoLineIsLostOrBrokenAndDumpsStayWhole)
{
    constexpr int kCalls = 4000;
    TempDir dir;
    const std::string strFolder = dir.path().string();
    {
        WriterProcesses writers(strFolder, kCalls, true);
        ASSERT_TRUE(writers.Start());
        ASSERT_TRUE(writers.Finish());
    }

    WritersLog log = ReadWritersLog(ReadFile(dir / "data.log"), true);
    EXPECT_TRUE(log.faults.empty()) << FirstFaults(log.faults);
    for (const char* strWriter : kWriters) {
        const std::vector<int>& numbers = log.numbers[strWriter];
        EXPECT_EQ(numbers, Range(0, kCalls)) << strWriter << " kept " << numbers.size() << " of " << kCalls;
    }
    EXPECT_GT(log.iTurns, 100) << "the writers hardly took turns: they did not write at the same time";
}

// The file is filled by a third writer to just under the limit: the writers' first lines go
// into it, and the line that finds it at the limit deletes it and begins the new one. Another
// writer's line may still slip into the old file just before it goes; what each writer lost is
// so always the start of its lines.
TEST(WindowsLoggerInTwoProcesses, TheSizeRuleTakesOnlyTheLinesOfTheDeletedFile)
{
    constexpr int kCalls = 2000;
    constexpr long long kRoom = 8000;  // some 200 lines of the writers go into the old file
    TempDir dir;
    const std::string strFolder = dir.path().string();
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
        WriterProcesses writers(strFolder, kCalls, false);
        ASSERT_TRUE(writers.Start());
        ASSERT_TRUE(writers.Finish());
    }

    const std::string strContent = ReadFile(dir / "data.log");
    WritersLog log = ReadWritersLog(strContent, false);
    EXPECT_TRUE(log.faults.empty()) << FirstFaults(log.faults);
    EXPECT_EQ(log.numbers.count("W0"), 0u) << "the third writer's lines are still there";
    EXPECT_LT(static_cast<long long>(strContent.size()), LogLine::MAX_LOG_FILE_SIZE);
    int iLost = 0;
    for (const char* strWriter : kWriters) {
        const std::vector<int>& numbers = log.numbers[strWriter];
        const int iFirst = numbers.empty() ? kCalls : numbers.front();
        EXPECT_EQ(numbers, Range(iFirst, kCalls))
            << strWriter << " kept " << numbers.size() << " of its " << kCalls - iFirst << " lines from " << iFirst;
        iLost += iFirst;
    }
    EXPECT_GT(iLost, 0) << "no line of the writers went with the old file";
}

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
    WriterProcesses writers(strFolder, 100000, false, reports.path().string());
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

    WritersLog log = ReadWritersLog(ReadFile(strLogFile), false);
    EXPECT_TRUE(log.faults.empty()) << FirstFaults(log.faults);
    for (const char* strWriter : kWriters) {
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
