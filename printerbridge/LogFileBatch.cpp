#include "LogFileBatch.h"

#include "LogFile.h"
#include "LogLine.h"

#include <algorithm>
#include <cstdio>

LogFileBatch::LogFileBatch(int& rFile, const char* strPath, const char* strOpenError, void (*pfnVideo)(const char*),
                           Buffer& rBuffer)
    : m_rFile(rFile),
      m_strPath(strPath),
      m_strOpenError(strOpenError),
      m_pfnVideo(pfnVideo),
      m_buffer(rBuffer.bytes),
      m_lineEnds(rBuffer.lineEnds)
{
}

void LogFileBatch::Add(const char* pLine, size_t dwLength)
{
    if (!m_buffer.empty() && m_buffer.size() + dwLength > BLOCK_SIZE)
        Flush();
    // As line by line: a file that cannot be opened costs each line its own attempt and message.
    if (m_rFile == LogFile::NO_FILE && !Open()) {
        m_pfnVideo(m_strOpenError);
        return;
    }
    m_buffer.insert(m_buffer.end(), pLine, pLine + dwLength);
    m_lineEnds.push_back(m_buffer.size());
    m_llFileSize += static_cast<long long>(dwLength);
    if (LogFile::IsPastSizeLimit(m_llFileSize)) {
        Flush();
        Close();
    }
}

void LogFileBatch::Finish()
{
    Flush();
    Close();
}

bool LogFileBatch::Open()
{
    m_rFile = LogFile::OpenForAppend(m_strPath);
    if (m_rFile == LogFile::NO_FILE)
        return false;
    const long long llEnd = LogFile::EndOf(m_rFile);
    m_llFileSize = llEnd > 0 ? llEnd : 0;
    return true;
}

void LogFileBatch::Flush()
{
    if (m_buffer.empty() || m_rFile == LogFile::NO_FILE)
        return;
    const size_t dwWritten = LogFile::WriteAll(m_rFile, m_buffer.data(), m_buffer.size());
    if (dwWritten != m_buffer.size()) {
        // Every line that did not reach the file whole is lost, and says so.
        const auto firstLost = std::upper_bound(m_lineEnds.begin(), m_lineEnds.end(), dwWritten);
        for (auto it = firstLost; it != m_lineEnds.end(); ++it)
            LogFile::ReportWriteError(m_pfnVideo);
        LogFile::CloseFile(m_rFile);
    } else {
        // Another process appending to the same file counts too, as it does line by line.
        const long long llEnd = LogFile::EndOf(m_rFile);
        if (llEnd >= 0)
            m_llFileSize = llEnd;
    }
    m_buffer.clear();
    m_lineEnds.clear();
}

void LogFileBatch::Close()
{
    if (m_rFile == LogFile::NO_FILE)
        return;
    const long long llEnd = LogFile::EndOf(m_rFile);
    LogFile::CloseFile(m_rFile);
    if (LogFile::IsPastSizeLimit(llEnd))
        remove(m_strPath);
}
