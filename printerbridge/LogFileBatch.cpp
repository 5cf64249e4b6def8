#include "LogFileBatch.h"

#include "LogLine.h"
#include "SystemContract.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using LogFile::SizeRule;

namespace
{
// A line whose file turns out deleted is written again into the new one. That happens only
// when another process's size rule deleted the file while this one waited for its turn; a
// writer that keeps finding its file deleted (other processes filling a new one to the limit
// each time meanwhile) gives up after so many writes, and the line counts as lost.
constexpr int MAX_WRITES_OF_A_LINE = 4;

// The line is one item, so a write that fails has always written 0 of them.
void ReportWriteError(void (*pfnReport)(const char*))
{
    if (pfnReport != nullptr)
        pfnReport("Error while writing to file: fwrite error (code = 0)");
}
}  // namespace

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
        if (!AppendAlone(pLine, dwLength))
            return;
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
        const long long llEnd = LogFile::EndOf(m_rFile).llSize;
        m_llEnd = llEnd > 0 ? llEnd : 0;
    }
    return true;
}

bool LogFileBatch::Reopen()
{
    LogFile::CloseFile(m_rFile);
    return Open();
}

// The rule that deletes before a line knows the end since the open. The other learns it from
// the one look after the line, which also tells whether the file still stands: a single line
// then costs no more than open, write, look and close.
bool LogFileBatch::AppendAlone(const char* pLine, size_t dwLength)
{
    if (m_rules.sizeRule == SizeRule::DELETE_BEFORE_A_LINE_AT_LIMIT) {
        if (!Append(pLine, dwLength, &dwLength, 1))
            return false;
        m_llEnd += static_cast<long long>(dwLength);
        return true;
    }
    for (int nWrites = 1;; ++nWrites) {
        if (!Append(pLine, dwLength, &dwLength, 1))
            return false;
        const LogFile::FileEnd end = LogFile::EndOf(m_rFile);
        if (!end.bDeleted) {
            if (end.llSize >= 0)
                m_llEnd = end.llSize;
            return true;
        }
        if (nWrites == MAX_WRITES_OF_A_LINE) {
            ReportWriteError(m_rules.pfnReport);
            LogFile::CloseFile(m_rFile);
            m_llEnd = -1;
            return false;
        }
        if (!Reopen())
            return false;
    }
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
        ReportWriteError(m_rules.pfnReport);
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

void LogFileBatch::ReadEnd()
{
    const long long llEnd = LogFile::EndOf(m_rFile).llSize;
    if (llEnd >= 0)
        m_llEnd = llEnd;
}

void LogFileBatch::Close()
{
    if (m_rFile == LogFile::NO_FILE)
        return;
    if (FullAfterTheLine())
        LogFile::CloseAndDelete(m_rFile, m_strPath);
    else
        LogFile::CloseFile(m_rFile);
    m_llEnd = -1;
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
    LogFile::CloseAndDelete(m_rFile, m_strPath);
    Open();
}

namespace LogFile
{
void AppendToFile(Handle& rFile, const char* strPath, const char* strLine, const Rules& rules)
{
    LogFileBatch line(rFile, strPath, rules, nullptr);
    line.Add(strLine, strlen(strLine));
}

void WriteLine(unsigned long dwType, Handle& rFile, const char* strPath, const char* strLine, const Rules& rules)
{
    if (dwType == LogLine::TYPE_FILE)
        AppendToFile(rFile, strPath, strLine, rules);
    else if (dwType == LogLine::TYPE_CONSOLE)
        WriteToConsole(strLine);
}
}  // namespace LogFile
