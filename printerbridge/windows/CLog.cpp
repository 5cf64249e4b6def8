// The printer library's logger on Windows. Type 0 is off, 1 prints each line on standard
// output, 2 appends it to "data.log" in the folder Java names; byte dumps go into the same
// stream when the set-up asked for them. The folder is made ready at the first line written
// to the file, not at set-up. Every line opens, appends to and closes the file; a file of
// 5,242,880 bytes or more is deleted before the next line, which begins a new one.
//
// One lock keeps lines whole and the file handling sound when natives log on several
// threads at once. Texts and lines are built in 260-character buffers and cut to fit; a
// folder too long for "\data.log" to follow it within 259 characters turns logging off
// like a folder that cannot be made. No failure reaches the caller.

#include "CLog.h"

#include "LogLineFormat.h"
#include "LogSetup.h"

#include <shellapi.h>
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{
using LogLineFormat::BUFFER_SIZE;

constexpr DWORD TYPE_OFF = 0;
constexpr DWORD TYPE_CONSOLE = 1;
constexpr DWORD TYPE_FILE = 2;
constexpr LONGLONG MAX_LOG_FILE_SIZE = 5242880;
const char LOG_FILE_NAME[] = "\\data.log";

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

// Deleted through the shell, at once: no confirmation, no progress, no recycle bin.
bool DeleteLogFile()
{
    char strFrom[BUFFER_SIZE + 1] = {};  // a list of one name, ended by two zeros
    memcpy(strFrom, g_log.m_strLogFullPath, strlen(g_log.m_strLogFullPath));
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = strFrom;
    operation.fFlags = FOF_NOCONFIRMATION | FOF_SILENT;
    return SHFileOperationA(&operation) == 0 && !operation.fAnyOperationsAborted;
}

HANDLE OpenLogFile()
{
    return CreateFileA(g_log.m_strLogFullPath, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void WriteToFile(const char* strLine)
{
    if (g_log.m_bLogPrepare) {
        PrepareLogFile();
        g_log.m_bLogPrepare = false;
        if (g_log.m_dwLogType != TYPE_FILE)
            return;
    }
    HANDLE hFile = OpenLogFile();
    if (hFile == INVALID_HANDLE_VALUE)
        return;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(hFile, &size) && size.QuadPart >= MAX_LOG_FILE_SIZE) {
        CloseHandle(hFile);
        DeleteLogFile();
        hFile = OpenLogFile();
        if (hFile == INVALID_HANDLE_VALUE)
            return;
    }
    char strRecord[BUFFER_SIZE + 2];
    const size_t len = strlen(strLine);
    memcpy(strRecord, strLine, len);
    memcpy(strRecord + len, "\r\n", 2);
    SetFilePointer(hFile, 0, nullptr, FILE_END);
    DWORD dwWritten = 0;
    WriteFile(hFile, strRecord, static_cast<DWORD>(len + 2), &dwWritten, nullptr);
    CloseHandle(hFile);
}

void SendLine(const char* strLine)
{
    if (g_log.m_dwLogType == TYPE_FILE) {
        WriteToFile(strLine);
    } else if (g_log.m_dwLogType == TYPE_CONSOLE) {
        printf("%s\n", strLine);
        fflush(stdout);
    }
}

void WriteTimeStampedLine(const char* strFunction, const char* strText)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char strLine[BUFFER_SIZE];
    LogLineFormat::TimeStampedLine(strLine, now, strFunction, strText);
    SendLine(strLine);
}
}  // namespace

bool IsLogPreparePending()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_log.m_bLogPrepare;
}

void CCLog::SetLogEnable(unsigned long dwtype, bool bLogDataToo, const char* strLogPath)
{
    std::lock_guard<std::mutex> lock(g_lock);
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
}

void CCLog::WriteLog(const char* strMainClassName, const char* strLine)
{
    std::lock_guard<std::mutex> lock(g_lock);
    WriteTimeStampedLine(strMainClassName, strLine);
}

void CCLog::WriteLogP(const char* strMainClassName, const char* pstrFormat, ...)
{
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
void CCLog::WriteLogData(const char* strMainClassName, const char* strLine, const unsigned char* bBuffer,
                         unsigned long dwBufferSize, unsigned char)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_log.m_bLogHex)
        return;
    WriteTimeStampedLine(strMainClassName, strLine);
    for (size_t dwOffset = 0; dwOffset < dwBufferSize; dwOffset += LogLineFormat::DUMP_BYTES_PER_LINE) {
        char strDump[LogLineFormat::BUFFER_SIZE];
        LogLineFormat::DumpLine(strDump, dwOffset, bBuffer + dwOffset, dwBufferSize - dwOffset);
        SendLine(strDump);
    }
}
