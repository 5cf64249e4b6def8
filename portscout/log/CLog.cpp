/*
 * Holds the logger's settings and open file in static members, all guarded by one mutex.
 * SetLogEnable hands the requested type, flag and folder to LogSetUpRule::Apply together with the
 * path buffer and file name, and logs the resulting path when Apply reports true. WriteLogP
 * formats its text, then goes through WriteLog. WriteLog takes the lock around WriteLogLocked,
 * which stamps the line and hands it to LogFile::WriteLine.
 */
#include "CLog.h"

#include "printerbridge/LogFileBatch.h"
#include "printerbridge/LogLine.h"
#include "printerbridge/LogSetUpRule.h"
#include "printerbridge/SystemContract.h"

#include <cstdarg>
#include <cstring>
#include <mutex>

// Zero means off, so nothing is written before the first SetLogEnable.
uint32_t CCLog::m_dwLogType = 0;
bool CCLog::m_bLogDataToo = false;
char CCLog::m_strLogFullPath[CCLog::PATH_SIZE] = "";
LogFile::File CCLog::m_TextFile;

namespace
{
std::mutex g_logLock;

constexpr const char* LOG_FILE_NAME = "RE_DEZUDuzIzeve.log";

// The file is deleted after the line that took it past the limit; a line that cannot reach
// it says so on the console.
const LogFile::Rules kLogFile{LogFile::SizeRule::DELETE_AFTER_THE_LINE_PAST_LIMIT,
                              "Error while writing to file: m_TextFile null and can't open file",
                              LogFile::WriteToConsole};
}  // namespace

void CCLog::SetLogEnable(uint32_t dwtype, bool bLogDataToo, const char* strLogPath)
{
    std::lock_guard<std::mutex> lock(g_logLock);
    // The folder is neither tested nor made.
    const LogSetUpRule::LogPath paths[] = {{m_strLogFullPath, sizeof m_strLogFullPath, LOG_FILE_NAME}};
    // The printer library passes its FolderReady check at this argument; nullptr is passed here.
    if (LogSetUpRule::Apply(m_dwLogType, m_bLogDataToo, dwtype, bLogDataToo, strLogPath, nullptr, paths))
        WriteLogLocked("SetLogEnable", m_strLogFullPath);
}

void CCLog::WriteLog(const char* strMainClassName, const char* strLine)
{
    std::lock_guard<std::mutex> lock(g_logLock);
    WriteLogLocked(strMainClassName, strLine);
}

void CCLog::WriteLogP(const char* strMainClassName, const char* pstrFormat, ...)
{
    // Formatting happens before any check of the settings, so a disabled logger still pays for
    // vsnprintf. Text past 259 characters is cut, and the buffer always ends in NUL.
    char strText[BUFFER_SIZE] = {};
    va_list args;
    va_start(args, pstrFormat);
    vsnprintf(strText, sizeof strText, pstrFormat, args);
    va_end(args);
    WriteLog(strMainClassName, strText);
}

void CCLog::WriteLogLocked(const char* strMainClassName, const char* strLine)
{
    // Both settings are read under the lock.
    if (m_dwLogType == LogLine::TYPE_OFF || !m_bLogDataToo)
        return;
    char strLogLine[BUFFER_SIZE];
    LogLine::FormatLine(strLogLine, sizeof strLogLine, LogLine::Now(), strMainClassName, strLine);
    LogFile::WriteLine(m_dwLogType, m_TextFile, m_strLogFullPath, strLogLine, kLogFile);
}
