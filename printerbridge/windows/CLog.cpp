// The printer library's logger on Windows. Type 0 is off, 1 prints each line on standard
// output, 2 appends it to "data.log" in the folder Java names; byte dumps go into the same
// stream when the set-up asked for them. The folder is made ready at the first line written
// to the file, not at set-up. Every line opens, appends to and closes the file, and so does
// every byte dump as a whole (LogFileBatch); a file of 5,242,880 bytes or more is deleted
// before the next line, which begins a new one, and a line that cannot be written whole is
// taken back out of the file, without a word, as a line that cannot be written at all.
//
// One lock keeps lines whole, a dump's lines together and the file handling sound when
// natives log on several threads at once. Texts and lines are built in 260-character
// buffers and cut to fit; a folder too long for "\data.log" to follow it within 259
// characters turns logging off like a folder that cannot be made. No failure reaches the
// caller.

#include "CLog.h"

#include "LogFile.h"
#include "LogFileBatch.h"
#include "LogLineFormat.h"
#include "LogSetup.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using LogLineFormat::BUFFER_SIZE;

constexpr DWORD TYPE_OFF = 0;
constexpr DWORD TYPE_CONSOLE = 1;
constexpr DWORD TYPE_FILE = 2;
const char LOG_FILE_NAME[] = "\\data.log";

// The file is deleted before a line once it has reached the limit; failures are silent.
const LogFile::Rules kLogFile{LogFile::SizeRule::DELETE_BEFORE_A_LINE_AT_LIMIT, nullptr, nullptr};

// The logger's process-wide state, guarded by g_lock.
struct LogState
{
    DWORD m_dwLogType = TYPE_OFF;
    bool m_bLogHex = false;
    char m_strLogPath[BUFFER_SIZE] = {};      // the folder as Java gave it
    char m_strLogFullPath[BUFFER_SIZE] = {};  // the folder and "\data.log", once prepared
    bool m_bLogPrepare = true;                // the file is prepared before the next file write
};

std::mutex g_lock;
LogState g_log;
// The log file between lines, and where a dump's lines wait for it; guarded by g_lock.
LogFile::File g_file;
LogFileBatch::Buffer g_dumpBuffer;

// The state as seen outside the lock: whether lines go anywhere (type 1 or 2), and whether
// byte dumps do too. A call that would write nothing returns before it takes the lock,
// reads the clock or formats anything: the TCP transport logs three lines per 1000-byte
// send. Lines are still written only after the state has been looked at again under the
// lock.
std::atomic<bool> g_bLinesGo{false};
std::atomic<bool> g_bDumpsGo{false};

void PublishState()
{
    const bool bLinesGo = g_log.m_dwLogType == TYPE_FILE || g_log.m_dwLogType == TYPE_CONSOLE;
    g_bLinesGo.store(bLinesGo, std::memory_order_release);
    g_bDumpsGo.store(bLinesGo && g_log.m_bLogHex, std::memory_order_release);
}

bool FolderExistsAMode2(const char* strFolder) { return GetFileAttributesA(strFolder) != INVALID_FILE_ATTRIBUTES; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Makes the folder and every missing parent. The steps that name a drive or a network
// share fail harmlessly; what counts is whether the folder exists at the end.
bool CreateFolderA(const char* strFolder)
{
    char strPart[BUFFER_SIZE];
    const size_t len = strlen(strFolder);
    if (len == 0 || len >= sizeof strPart)
        return false;
    for (size_t i = 1; i <= len; ++i) {
        if (i < len && !IsSeparator(strFolder[i]))
            continue;
        if (IsSeparator(strFolder[i - 1]))
            continue;
        memcpy(strPart, strFolder, i);
        strPart[i] = '\0';
        CreateDirectoryA(strPart, nullptr);
    }
    const DWORD dwAttributes = GetFileAttributesA(strFolder);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void PrepareLogFile()
{
    if (!FolderExistsAMode2(g_log.m_strLogPath))
        CreateFolderA(g_log.m_strLogPath);
    const size_t len = strlen(g_log.m_strLogPath);
    if (len == 0 || !FolderExistsAMode2(g_log.m_strLogPath) ||
        len + sizeof LOG_FILE_NAME > sizeof g_log.m_strLogFullPath) {
        g_log.m_dwLogType = TYPE_OFF;
        return;
    }
    memcpy(g_log.m_strLogFullPath, g_log.m_strLogPath, len);
    memcpy(g_log.m_strLogFullPath + len, LOG_FILE_NAME, sizeof LOG_FILE_NAME);
}

// True when the file can take a line: the first line after a set-up prepares it.
bool FileReady()
{
    if (g_log.m_bLogPrepare) {
        PrepareLogFile();
        g_log.m_bLogPrepare = false;
        PublishState();
    }
    return g_log.m_dwLogType == TYPE_FILE;
}

// A line as the file takes it: the line, CR LF and a terminating zero. Returns its length.
constexpr size_t RECORD_SIZE = BUFFER_SIZE + 2;
size_t FileLine(char (&strRecord)[RECORD_SIZE], const char (&strLine)[BUFFER_SIZE])
{
    const size_t len = strnlen(strLine, BUFFER_SIZE - 1);
    memcpy(strRecord, strLine, len);
    memcpy(strRecord + len, "\r\n", 3);
    return len + 2;
}

void PrintLine(const char* strLine)
{
    printf("%s\n", strLine);
    fflush(stdout);
}

void SendLine(const char (&strLine)[BUFFER_SIZE])
{
    if (g_log.m_dwLogType == TYPE_FILE) {
        if (!FileReady())
            return;
        char strRecord[RECORD_SIZE];
        FileLine(strRecord, strLine);
        LogFile::AppendToFile(g_file, g_log.m_strLogFullPath, strRecord, kLogFile);
    } else if (g_log.m_dwLogType == TYPE_CONSOLE) {
        PrintLine(strLine);
    }
}

void TimeStampedLine(char (&strLine)[BUFFER_SIZE], const char* strFunction, const char* strText)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    LogLineFormat::TimeStampedLine(strLine, now, strFunction, strText);
}

void WriteTimeStampedLine(const char* strFunction, const char* strText)
{
    char strLine[BUFFER_SIZE];
    TimeStampedLine(strLine, strFunction, strText);
    SendLine(strLine);
}

// The caption and the dump lines, handed to write one by one.
template <typename Write>
void DumpLines(const char* strFunction, const char* strCaption, const unsigned char* bBuffer, size_t dwCount,
               Write&& write)
{
    char strLine[BUFFER_SIZE];
    TimeStampedLine(strLine, strFunction, strCaption);
    write(strLine);
    for (size_t dwOffset = 0; dwOffset < dwCount; dwOffset += LogLineFormat::DUMP_BYTES_PER_LINE) {
        LogLineFormat::DumpLine(strLine, dwOffset, bBuffer + dwOffset, dwCount - dwOffset);
        write(strLine);
    }
}

// A set-up as both entries take it; the caller holds g_lock.
void SetUp(unsigned long dwtype, bool bLogDataToo, const char* strLogPath)
{
    g_log.m_strLogPath[0] = '\0';
    g_log.m_strLogFullPath[0] = '\0';
    g_log.m_dwLogType = dwtype;
    if (dwtype != TYPE_OFF) {
        g_log.m_bLogHex = bLogDataToo;
        // A folder that does not fit is left out: the first line then finds no folder and
        // turns logging off.
        if (dwtype == TYPE_FILE && strLogPath != nullptr && strlen(strLogPath) < sizeof g_log.m_strLogPath)
            strcpy(g_log.m_strLogPath, strLogPath);
    } else {
        g_log.m_bLogHex = false;
    }
    g_log.m_bLogPrepare = true;
    PublishState();
}
}  // namespace

// The look, the change and the banner under one hold of the lock: a set-up that looked before
// another thread's first file line and changed after it would move the log to a second
// folder, and one that wrote its banner after letting go would let the next set-up be taken
// too, with a banner of its own.
bool SetLogEnableBeforeFirstFileLine(unsigned long dwtype, bool bLogDataToo, const char* strLogPath,
                                     const char* strNative, const std::vector<std::string>& banner)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_log.m_bLogPrepare)
        return false;
    SetUp(dwtype, bLogDataToo, strLogPath);
    for (const std::string& strText : banner)
        WriteTimeStampedLine(strNative, strText.c_str());
    return true;
}

void CCLog::SetLogEnable(unsigned long dwtype, bool bLogDataToo, const char* strLogPath)
{
    std::lock_guard<std::mutex> lock(g_lock);
    SetUp(dwtype, bLogDataToo, strLogPath);
}

void CCLog::WriteLog(const char* strMainClassName, const char* strLine)
{
    if (!g_bLinesGo.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(g_lock);
    WriteTimeStampedLine(strMainClassName, strLine);
}

void CCLog::WriteLogP(const char* strMainClassName, const char* pstrFormat, ...)
{
    if (!g_bLinesGo.load(std::memory_order_acquire))
        return;
    char strText[LogLineFormat::BUFFER_SIZE];
    va_list args;
    va_start(args, pstrFormat);
    vsnprintf(strText, sizeof strText, pstrFormat, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_log.m_dwLogType != TYPE_OFF)
        WriteTimeStampedLine(strMainClassName, strText);
}

// The Windows log has no separate stream for each direction: the direction is not shown.
// The file takes the whole dump in one batch; the lock keeps other threads' lines out of it.
void CCLog::WriteLogData(const char* strMainClassName, const char* strLine, const unsigned char* bBuffer,
                         unsigned long dwBufferSize, unsigned char)
{
    if (!g_bDumpsGo.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_log.m_bLogHex)
        return;
    if (g_log.m_dwLogType == TYPE_FILE) {
        if (!FileReady())
            return;
        LogFileBatch file(g_file, g_log.m_strLogFullPath, kLogFile, &g_dumpBuffer);
        DumpLines(strMainClassName, strLine, bBuffer, dwBufferSize, [&file](const char(&strDumped)[BUFFER_SIZE]) {
            char strRecord[RECORD_SIZE];
            file.Add(strRecord, FileLine(strRecord, strDumped));
        });
    } else if (g_log.m_dwLogType == TYPE_CONSOLE) {
        DumpLines(strMainClassName, strLine, bBuffer, dwBufferSize, PrintLine);
    }
}
