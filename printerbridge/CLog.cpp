#include "CLog.h"

#include "LogLine.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdarg>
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
FILE* m_TextFile = nullptr;
FILE* m_TextFileHex = nullptr;

std::mutex g_logLock;
// Mirrors IsOn() outside the lock, so that a call while logging is off returns before it
// formats anything or takes the lock: the transports log twice per 1000-byte send. Lines
// are still written only after IsOn() has been checked again under the lock.
std::atomic<bool> g_bLogOn{false};

constexpr int DUMP_BYTES_PER_LINE = 16;
constexpr int HEX_BYTES_PER_LINE = 64;

// " %02X" of one byte, without printf: a logged print job formats two cells per byte, and
// printf took most of the time the logger spends outside the file system.
size_t FormatHexCell(char* pCell, unsigned char b)
{
    static const char kDigits[] = "0123456789ABCDEF";
    pCell[0] = ' ';
    pCell[1] = kDigits[b >> 4];
    pCell[2] = kDigits[b & 0x0F];
    return 3;
}

// "%" is left out of the character column so that a dump pasted into a format stays inert.
char DumpChar(unsigned char b) { return (b >= 0x20 && b <= 0x7E && b != '%') ? static_cast<char>(b) : '.'; }

bool IsOn() { return m_dwLogType != LogLine::TYPE_OFF && m_bLogDataToo; }

void WriteLine(const char* strLine)
{
    LogLine::WriteLine(m_dwLogType, m_TextFile, m_strLogFullPath, strLine,
                       "Error while writing to file: m_TextFile null and can't open file");
}

void WriteToFileHex(const char* strLine)
{
    LogLine::AppendToFile(m_TextFileHex, m_strLogFullPathHex, strLine,
                          "Error while writing to file: m_TextFileHex null and can't open file",
                          LogLine::WriteToConsole);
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

void SetLogEnableLocked(unsigned long dwtype, bool bLogDataToo, const char* strLogPath)
{
    m_dwLogType = dwtype;
    if (dwtype == LogLine::TYPE_OFF)
        return;
    m_bLogDataToo = bLogDataToo;
    if (dwtype != LogLine::TYPE_FILE)
        return;

    if (strLogPath == nullptr) {
        m_dwLogType = LogLine::TYPE_OFF;
        return;
    }
    if (!FolderExistsAMode2(strLogPath))
        CreateFolderA(strLogPath);
    char strText[BUFFER_SIZE];
    char strHex[BUFFER_SIZE];
    // A folder name too long for the path buffers is refused like one that cannot be made:
    // a cut path would put the logs somewhere the caller never named.
    if (!FolderExistsAMode2(strLogPath) || !LogLine::BuildPath(strText, sizeof strText, strLogPath, "data.log") ||
        !LogLine::BuildPath(strHex, sizeof strHex, strLogPath, "hexdata.log")) {
        m_dwLogType = LogLine::TYPE_OFF;
        return;
    }
    memcpy(m_strLogFullPath, strText, sizeof strText);
    memcpy(m_strLogFullPathHex, strHex, sizeof strHex);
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
    const int iCount = static_cast<int>(dwBufferSize);

    if (m_dwLogType == LogLine::TYPE_FILE && (direction == LOG_DATA_SENT || direction == LOG_DATA_RECEIVED)) {
        char strHexLine[BUFFER_SIZE];
        size_t len = LogLine::FormatTimeStamp(strHexLine, sizeof strHexLine, tv);
        memcpy(strHexLine + len, "\r\n", 3);
        WriteToFileHex(strHexLine);
        const char* strMark = direction == LOG_DATA_SENT ? ">>" : "<<";
        for (int iStart = 0; iStart < iCount; iStart += HEX_BYTES_PER_LINE) {
            len = static_cast<size_t>(snprintf(strHexLine, sizeof strHexLine, "\t\t\t\t\t\t\t%s", strMark));
            for (int i = iStart; i < iCount && i < iStart + HEX_BYTES_PER_LINE; ++i)
                len += FormatHexCell(strHexLine + len, bBuffer[i]);
            memcpy(strHexLine + len, "\r\n", 3);
            WriteToFileHex(strHexLine);
        }
    }

    char strLogLine[BUFFER_SIZE];
    LogLine::FormatLine(strLogLine, sizeof strLogLine, tv, strMainClassName, strLine);
    WriteLine(strLogLine);

    for (int iOffset = 0; iOffset < iCount; iOffset += DUMP_BYTES_PER_LINE) {
        char strDump[128];
        int len = snprintf(strDump, sizeof strDump, "\t\t\t%04X:", static_cast<unsigned>(iOffset));
        for (int i = 0; i < DUMP_BYTES_PER_LINE; ++i) {
            if (iOffset + i < iCount) {
                len += static_cast<int>(FormatHexCell(strDump + len, bBuffer[iOffset + i]));
            } else {
                memcpy(strDump + len, "   ", 3);
                len += 3;
            }
        }
        memcpy(strDump + len, "   ", 3);
        len += 3;
        for (int i = 0; i < DUMP_BYTES_PER_LINE && iOffset + i < iCount; ++i)
            strDump[len++] = DumpChar(bBuffer[iOffset + i]);
        memcpy(strDump + len, "\r\n", 3);
        WriteLine(strDump);
    }
}
