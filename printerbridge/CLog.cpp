#include "CLog.h"

#include "LogLine.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <mutex>

unsigned long CCLog::m_dwLogType = 0;
bool CCLog::m_bLogDataToo = false;
char CCLog::m_strLogFullPath[CCLog::BUFFER_SIZE] = "";
char CCLog::m_strLogFullPathHex[CCLog::BUFFER_SIZE] = "";
FILE* CCLog::m_TextFile = nullptr;
FILE* CCLog::m_TextFileHex = nullptr;

namespace
{
std::mutex g_logLock;

constexpr int DUMP_BYTES_PER_LINE = 16;
constexpr int HEX_BYTES_PER_LINE = 64;

struct timeval Now()
{
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    return tv;
}

// "%" is left out of the character column so that a dump pasted into a format stays inert.
char DumpChar(unsigned char b) { return (b >= 0x20 && b <= 0x7E && b != '%') ? static_cast<char>(b) : '.'; }
}  // namespace

void CCLog::SetLogEnable(unsigned long dwtype, bool bLogDataToo, const char* strLogPath)
{
    std::lock_guard<std::mutex> lock(g_logLock);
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

void CCLog::WriteLog(const char* strMainClassName, const char* strLine)
{
    std::lock_guard<std::mutex> lock(g_logLock);
    WriteLogLocked(strMainClassName, strLine);
}

void CCLog::WriteLogP(const char* strMainClassName, const char* pstrFormat, ...)
{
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
    std::lock_guard<std::mutex> lock(g_logLock);
    if (!IsOn())
        return;
    const struct timeval tv = Now();
    const int iCount = static_cast<int>(dwBufferSize);

    if (m_dwLogType == LogLine::TYPE_FILE && (direction == 1 || direction == 2)) {
        char strHexLine[BUFFER_SIZE];
        size_t len = LogLine::FormatTimeStamp(strHexLine, sizeof strHexLine, tv);
        memcpy(strHexLine + len, "\r\n", 3);
        WriteToFileHex(strHexLine);
        const char* strMark = direction == 1 ? ">>" : "<<";
        for (int iStart = 0; iStart < iCount; iStart += HEX_BYTES_PER_LINE) {
            len = static_cast<size_t>(snprintf(strHexLine, sizeof strHexLine, "\t\t\t\t\t\t\t%s", strMark));
            for (int i = iStart; i < iCount && i < iStart + HEX_BYTES_PER_LINE; ++i)
                len += static_cast<size_t>(snprintf(strHexLine + len, sizeof strHexLine - len, " %02X", bBuffer[i]));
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
            if (iOffset + i < iCount)
                len += snprintf(strDump + len, sizeof strDump - len, " %02X", bBuffer[iOffset + i]);
            else
                len += snprintf(strDump + len, sizeof strDump - len, "   ");
        }
        len += snprintf(strDump + len, sizeof strDump - len, "   ");
        for (int i = 0; i < DUMP_BYTES_PER_LINE && iOffset + i < iCount; ++i)
            strDump[len++] = DumpChar(bBuffer[iOffset + i]);
        memcpy(strDump + len, "\r\n", 3);
        WriteLine(strDump);
    }
}

bool CCLog::IsOn() { return m_dwLogType != LogLine::TYPE_OFF && m_bLogDataToo; }

void CCLog::WriteLogLocked(const char* strMainClassName, const char* strLine)
{
    if (!IsOn())
        return;
    char strLogLine[BUFFER_SIZE];
    LogLine::FormatLine(strLogLine, sizeof strLogLine, Now(), strMainClassName, strLine);
    WriteLine(strLogLine);
}

void CCLog::WriteLine(const char* strLine)
{
    LogLine::WriteLine(m_dwLogType, m_TextFile, m_strLogFullPath, strLine,
                       "Error while writing to file: m_TextFile null and can't open file");
}

void CCLog::WriteToFileHex(const char* strLine)
{
    LogLine::AppendToFile(m_TextFileHex, m_strLogFullPathHex, strLine,
                          "Error while writing to file: m_TextFileHex null and can't open file",
                          LogLine::WriteToConsole);
}

bool CCLog::FolderExistsAMode2(const char* strFolder)
{
    struct stat st;
    return stat(strFolder, &st) == 0;
}

bool CCLog::CreateFolderA(const char* strFolder)
{
    std::error_code ec;
    std::filesystem::create_directories(strFolder, ec);
    return !ec;
}
