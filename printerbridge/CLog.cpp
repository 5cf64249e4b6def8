// The printer library's logger on Linux (Windows: windows/CLog.cpp).
#include "CLog.h"

#include "DumpLine.h"
#include "LogFile.h"
#include "LogFileBatch.h"
#include "LogLine.h"
#include "LogSetUpRule.h"
#include "SystemContract.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace
{
// Texts, lines and paths are built in buffers of this size.
constexpr size_t BUFFER_SIZE = 1024;

unsigned long m_dwLogType = LogLine::TYPE_OFF;
bool m_bLogDataToo = false;
char m_strLogFullPath[BUFFER_SIZE] = "";
char m_strLogFullPathHex[BUFFER_SIZE] = "";
LogFile::File m_TextFile;
LogFile::File m_TextFileHex;

std::mutex g_logLock;
// Mirrors IsOn() outside the lock, so that a call while logging is off returns before it
// formats anything or takes the lock: the transports log twice per 1000-byte send. Lines
// are still written only after IsOn() has been checked again under the lock.
std::atomic<bool> g_bLogOn{false};

// Where a dump's lines wait for their file; guarded by g_logLock.
LogFileBatch::Buffer g_dumpBuffer;

// Each file is deleted after the line that took it past the limit; a line that cannot reach
// it says so on the console.
const LogFile::Rules kTextLog{LogFile::SizeRule::DELETE_AFTER_THE_LINE_PAST_LIMIT,
                              "Error while writing to file: m_TextFile null and can't open file",
                              LogFile::WriteToConsole};
const LogFile::Rules kHexLog{LogFile::SizeRule::DELETE_AFTER_THE_LINE_PAST_LIMIT,
                             "Error while writing to file: m_TextFileHex null and can't open file",
                             LogFile::WriteToConsole};

bool IsOn() { return m_dwLogType != LogLine::TYPE_OFF && m_bLogDataToo; }

void WriteLine(const char* strLine)
{
    LogFile::WriteLine(m_dwLogType, m_TextFile, m_strLogFullPath, strLine, kTextLog);
}

void WriteLogLocked(const char* strMainClassName, const char* strLine)
{
    if (!IsOn())
        return;
    char strLogLine[BUFFER_SIZE];
    LogLine::FormatLine(strLogLine, sizeof strLogLine, LogLine::Now(), strMainClassName, strLine);
    WriteLine(strLogLine);
}

// Something of that name exists, a plain file too.
bool FolderExistsAMode2(const char* strFolder)
{
    struct stat st;
    return stat(strFolder, &st) == 0;
}

bool CreateFolderA(const char* strFolder)
{
    std::error_code ec;
    std::filesystem::create_directories(strFolder, ec);
    return !ec;
}

// The folder is made with its parents when missing; whether that worked is told by whether
// it exists afterwards.
bool FolderReady(const char* strFolder)
{
    if (!FolderExistsAMode2(strFolder))
        CreateFolderA(strFolder);
    return FolderExistsAMode2(strFolder);
}

void SetLogEnableLocked(unsigned long dwtype, bool bLogDataToo, const char* strLogPath)
{
    const LogSetUpRule::LogPath paths[] = {{m_strLogFullPath, sizeof m_strLogFullPath, "data.log"},
                                           {m_strLogFullPathHex, sizeof m_strLogFullPathHex, "hexdata.log"}};
    if (LogSetUpRule::Apply(m_dwLogType, m_bLogDataToo, dwtype, bLogDataToo, strLogPath, FolderReady, paths))
        WriteLogLocked("SetLogEnable", m_strLogFullPath);
}
}  // namespace

void CCLog::SetLogEnable(unsigned long dwtype, bool bLogDataToo, const char* strLogPath)
{
    std::lock_guard<std::mutex> lock(g_logLock);
    SetLogEnableLocked(dwtype, bLogDataToo, strLogPath);
    g_bLogOn.store(IsOn(), std::memory_order_release);
}

void CCLog::WriteLog(const char* strMainClassName, const char* strLine)
{
    if (!g_bLogOn.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(g_logLock);
    WriteLogLocked(strMainClassName, strLine);
}

void CCLog::WriteLogP(const char* strMainClassName, const char* pstrFormat, ...)
{
    if (!g_bLogOn.load(std::memory_order_acquire))
        return;
    char strText[BUFFER_SIZE];
    va_list args;
    va_start(args, pstrFormat);
    vsnprintf(strText, sizeof strText, pstrFormat, args);
    va_end(args);
    WriteLog(strMainClassName, strText);
}

void CCLog::WriteLogData(const char* strMainClassName, const char* strLine, const unsigned char* bBuffer,
                         unsigned long dwBufferSize, unsigned char direction)
{
    if (!g_bLogOn.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(g_logLock);
    if (!IsOn())
        return;
    const LogLine::LogTime tv = LogLine::Now();
    const size_t dwCount = dwBufferSize;

    // Each file takes the whole dump in one batch, opened once: the logger's lock keeps other
    // threads' lines out of it, the file's own hold other processes' lines.
    if (m_dwLogType == LogLine::TYPE_FILE && (direction == LOG_DATA_SENT || direction == LOG_DATA_RECEIVED)) {
        LogFileBatch hexLog(m_TextFileHex, m_strLogFullPathHex, kHexLog, &g_dumpBuffer);
        char strHexLine[DumpLine::HEX_LINE_CAPACITY];
        const size_t len = LogLine::FormatTimeStamp(strHexLine, sizeof strHexLine - 2, tv);
        memcpy(strHexLine + len, "\r\n", 3);
        hexLog.Add(strHexLine, len + 2);
        const char* strMark = direction == LOG_DATA_SENT ? ">>" : "<<";
        for (size_t dwStart = 0; dwStart < dwCount; dwStart += DumpLine::HEX_BYTES_PER_LINE) {
            const size_t dwRun = std::min(DumpLine::HEX_BYTES_PER_LINE, dwCount - dwStart);
            hexLog.Add(strHexLine, DumpLine::FormatHex(strHexLine, strMark, bBuffer + dwStart, dwRun));
        }
    }

    // The caption and the dump lines, to the text log or the console.
    const auto writeDump = [&](auto&& write) {
        char strLogLine[BUFFER_SIZE];
        write(strLogLine, LogLine::FormatLine(strLogLine, sizeof strLogLine, tv, strMainClassName, strLine));
        for (size_t dwOffset = 0; dwOffset < dwCount; dwOffset += DumpLine::TEXT_BYTES_PER_LINE) {
            const size_t dwRun = std::min(DumpLine::TEXT_BYTES_PER_LINE, dwCount - dwOffset);
            write(strLogLine, DumpLine::FormatText(strLogLine, bBuffer + dwOffset, dwRun, dwOffset));
        }
    };
    if (m_dwLogType == LogLine::TYPE_FILE) {
        LogFileBatch textLog(m_TextFile, m_strLogFullPath, kTextLog, &g_dumpBuffer);
        writeDump([&textLog](const char* pLine, size_t len) { textLog.Add(pLine, len); });
    } else if (m_dwLogType == LogLine::TYPE_CONSOLE) {
        writeDump([](const char* pLine, size_t) { LogFile::WriteToConsole(pLine); });
    }
}
