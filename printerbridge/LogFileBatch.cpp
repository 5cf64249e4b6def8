#include "LogFileBatch.h"

#include "LogLine.h"
#include "SystemContract.h"

#include <algorithm>
#include <cstdint>

using LogFile::SizeRule;

LogFileBatch::LogFileBatch(LogFile::Handle& rFile, const char* strPath, const LogFile::Rules& rules, Buffer* pBuffer)
    : m_rFile(rFile), m_strPath(strPath), m_rules(rules), m_pBuffer(pBuffer)
{
}

void LogFileBatch::Add(const char* pLine, size_t dwLength)
{
    if (m_pBuffer != nullptr && !m_pBuffer->bytes.empty() && m_pBuffer->bytes.size() + dwLength > BLOCK_SIZE)
        Flush();
    if (m_rFile == LogFile::NO_FILE && !Open())
        return;
    if (FullBeforeALine()) {
        BeginAgain();
        if (m_rFile == LogFile::NO_FILE)
            return;
    }

    if (m_pBuffer == nullptr || m_llEnd < 0) {
        if (!Append(pLine, dwLength, &dwLength, 1))
            return;
        // The rule that deletes before a line knows the end since the open.
        if (m_rules.sizeRule == SizeRule::DELETE_AFTER_THE_LINE_PAST_LIMIT)
            ReadEnd();
        else
            m_llEnd += static_cast<long long>(dwLength);
    } else {
        m_pBuffer->bytes.insert(m_pBuffer->bytes.end(), pLine, pLine + dwLength);
        m_pBuffer->lineEnds.push_back(m_pBuffer->bytes.size());
        m_llEnd += static_cast<long long>(dwLength);
    }
    if (FullAfterTheLine()) {
        Flush();
        Close();
    }
}

void LogFileBatch::Finish()
{
    Flush();
    Close();
}

bool LogFileBatch::FullBeforeALine() const
{
    return m_rules.sizeRule == SizeRule::DELETE_BEFORE_A_LINE_AT_LIMIT && m_llEnd >= LogLine::MAX_LOG_FILE_SIZE;
}

// The end is read as a signed 32-bit number, as the Linux logs have always read it.
bool LogFileBatch::FullAfterTheLine() const
{
    return m_rules.sizeRule == SizeRule::DELETE_AFTER_THE_LINE_PAST_LIMIT &&
           static_cast<int32_t>(m_llEnd) > LogLine::MAX_LOG_FILE_SIZE;
}

// As line by line: a file that cannot be opened costs each line its own attempt and report.
bool LogFileBatch::Open()
{
    m_rFile = LogFile::OpenForAppend(m_strPath);
    m_llEnd = -1;
    if (m_rFile == LogFile::NO_FILE) {
        if (m_rules.pfnReport != nullptr)
            m_rules.pfnReport(m_rules.strOpenError);
        return false;
    }
    if (m_rules.sizeRule == SizeRule::DELETE_BEFORE_A_LINE_AT_LIMIT) {
        const long long llEnd = LogFile::EndOf(m_rFile);
        m_llEnd = llEnd > 0 ? llEnd : 0;
    }
    return true;
}

bool LogFileBatch::Append(const char* pBytes, size_t dwLength, const size_t* pLineEnds, size_t dwLines)
{
    const size_t dwWritten = LogFile::WriteAll(m_rFile, pBytes, dwLength);
    if (dwWritten == dwLength)
        return true;
    // The lines that ended within what was written are whole; what follows the last of them
    // is half a line, which would glue the next line onto itself.
    const size_t* pFirstLost = std::upper_bound(pLineEnds, pLineEnds + dwLines, dwWritten);
    const size_t dwWhole = pFirstLost == pLineEnds ? 0 : pFirstLost[-1];
    if (dwWritten > dwWhole)
        LogFile::CutBack(m_rFile, dwWritten - dwWhole);
    for (const size_t* p = pFirstLost; p != pLineEnds + dwLines; ++p)
        LogFile::ReportWriteError(m_rules.pfnReport);
    LogFile::CloseFile(m_rFile);
    m_llEnd = -1;
    return false;
}

void LogFileBatch::Flush()
{
    if (m_pBuffer == nullptr || m_pBuffer->bytes.empty())
        return;
    if (m_rFile != LogFile::NO_FILE && Append(m_pBuffer->bytes.data(), m_pBuffer->bytes.size(),
                                              m_pBuffer->lineEnds.data(), m_pBuffer->lineEnds.size()))
        ReadEnd();
    m_pBuffer->bytes.clear();
    m_pBuffer->lineEnds.clear();
}

// Another process appending to the same file counts too, as it does line by line.
void LogFileBatch::ReadEnd()
{
    const long long llEnd = LogFile::EndOf(m_rFile);
    if (llEnd >= 0)
        m_llEnd = llEnd;
}

void LogFileBatch::Close()
{
    if (m_rFile == LogFile::NO_FILE)
        return;
    const bool bDelete = FullAfterTheLine();
    LogFile::CloseFile(m_rFile);
    m_llEnd = -1;
    if (bDelete)
        LogFile::Delete(m_strPath);
}

void LogFileBatch::BeginAgain()
{
    // The lines before this one belong to the old file. A flush that failed closed it; as
    // line by line, the file is then opened again and its size looked at anew.
    Flush();
    if (m_rFile == LogFile::NO_FILE && !Open())
        return;
    if (!FullBeforeALine())
        return;
    LogFile::CloseFile(m_rFile);
    LogFile::Delete(m_strPath);
    Open();
}
