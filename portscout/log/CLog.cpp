#include "CLog.h"

#include "printerbridge/LogLine.h"

#include <sys/time.h>

#include <cstdarg>
#include <cstring>
#include <mutex>

uint32_t CCLog::m_dwLogType = 0;
bool CCLog::m_bLogDataToo = false;
char CCLog::m_strLogFullPath[CCLog::PATH_SIZE] = "";
FILE* CCLog::m_TextFile = nullptr;

namespace
{
std::mutex g_logLock;

constexpr uint32_t LOG_TYPE_OFF = 0;
constexpr uint32_t LOG_TYPE_CONSOLE = 1;
constexpr uint32_t LOG_TYPE_FILE = 2;
constexpr const char* LOG_FILE_NAME = "RE_DEZUDuzIzeve.log";
}  // namespace

void CCLog::SetLogEnable(uint32_t dwtype, bool bLogDataToo, const char* strLogPath)
{
    std::lock_guard<std::mutex> lock(g_logLock);
    m_dwLogType = dwtype;
    if (dwtype == LOG_TYPE_OFF)
        return;
    m_bLogDataToo = bLogDataToo;
    if (dwtype != LOG_TYPE_FILE)
        return;

    // A folder name too long for the path buffer is refused rather than cut: a cut path
    // would put the log somewhere the caller never named.
    const char* strFolder = strLogPath != nullptr ? strLogPath : "";
    size_t len = strlen(strFolder);
    const char* strSeparator = (len > 0 && strFolder[len - 1] == '/') ? "" : "/";
    char strPath[PATH_SIZE];
    int n = snprintf(strPath, sizeof strPath, "%s%s%s", strFolder, strSeparator, LOG_FILE_NAME);
    if (strLogPath == nullptr || n < 0 || static_cast<size_t>(n) >= sizeof strPath) {
        m_dwLogType = LOG_TYPE_OFF;
        return;
    }
    memcpy(m_strLogFullPath, strPath, sizeof strPath);
    WriteLogLocked("SetLogEnable", m_strLogFullPath);
}

void CCLog::WriteLog(const char* strMainClassName, const char* strLine)
{
    std::lock_guard<std::mutex> lock(g_logLock);
    WriteLogLocked(strMainClassName, strLine);
}

void CCLog::WriteLogP(const char* strMainClassName, const char* pstrFormat, ...)
{
    char strText[BUFFER_SIZE] = {};
    va_list args;
    va_start(args, pstrFormat);
    vsnprintf(strText, sizeof strText, pstrFormat, args);
    va_end(args);
    WriteLog(strMainClassName, strText);
}

void CCLog::WriteLogLocked(const char* strMainClassName, const char* strLine)
{
    if (m_dwLogType == LOG_TYPE_OFF || !m_bLogDataToo)
        return;
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    char strLogLine[BUFFER_SIZE];
    LogLine::FormatLine(strLogLine, sizeof strLogLine, tv, strMainClassName, strLine);
    if (m_dwLogType == LOG_TYPE_FILE)
        WriteToFile(strLogLine);
    else if (m_dwLogType == LOG_TYPE_CONSOLE)
        WriteToVideo(strLogLine);
}

void CCLog::WriteToFile(const char* strLine)
{
    LogLine::AppendToFile(m_TextFile, m_strLogFullPath, strLine,
                          "Error while writing to file: m_TextFile null and can't open file", WriteToVideo);
}

void CCLog::WriteToVideo(const char* strLine)
{
    puts(strLine);
    fflush(stdout);
}
