#include "LogFileBatch.h"

#include "LogLine.h"
#include "SystemContract.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using LogFile::SizeRule;

namespace
{
// A file found deleted is left for the new one. That happens only when another process's
// size rule deleted it while this one waited for its turn; a writer that keeps finding its
// file deleted (other processes filling a new one to the limit each time meanwhile) gives
// up after so many opens, and the line counts as lost, as for a file that cannot be opened.
constexpr int MAX_OPENS_OF_A_LINE = 4;

// The line is one item, so a write that fails has always written 0 of them.
void ReportWriteError(void (*pfnReport)(const char*))
{
    if (pfnReport != nullptr)
        pfnReport("Error while writing to file: fwrite error (code = 0)");
}

long long SizeOrEmpty(const LogFile::FileEnd& end) { return end.llSize > 0 ? end.llSize : 0; }
}  // namespace

LogFileBatch::LogFileBatch(LogFile::File& rFile, const char* strPath, const LogFile::Rules& rules, Buffer* pBuffer)
    : m_rFile(rFile), m_strPath(strPath), m_rules(rules), m_pBuffer(pBuffer)
{
}

void LogFileBatch::Add(const char* pLine, size_t dwLength)
{
    if (!m_bDropped && m_rFile.hFile == LogFile::NO_FILE && !Open())
        m_bDropped = true;
    if (!m_bDropped && (FullBeforeALine() || FullAfterTheLine())) {
        BeginAgain();
        m_bDropped = m_rFile.hFile == LogFile::NO_FILE;
    }
    if (m_bDropped) {
        ReportUnopenable();
        return;
    }

    if (m_pBuffer == nullptr) {
        if (Append(pLine, dwLength, &dwLength, 1))
            m_llEnd += static_cast<long long>(dwLength);
        return;
    }
    if (!m_pBuffer->bytes.empty() && m_pBuffer->bytes.size() + dwLength > BLOCK_SIZE)
        Flush();
    m_pBuffer->bytes.insert(m_pBuffer->bytes.end(), pLine, pLine + dwLength);
    m_pBuffer->lineEnds.push_back(m_pBuffer->bytes.size());
    m_llEnd += static_cast<long long>(dwLength);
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

// The end is read as a signed 32-bit number, as the Linux logs have always read it. The
// file goes when the batch ends after that line, or when another line follows it.
bool LogFileBatch::FullAfterTheLine() const
{
    return m_rules.sizeRule == SizeRule::DELETE_AFTER_THE_LINE_PAST_LIMIT &&
           static_cast<int32_t>(m_llEnd) > LogLine::MAX_LOG_FILE_SIZE;
}

// An end that cannot be told counts as an empty file.
bool LogFileBatch::Open()
{
    for (int nOpens = 1; nOpens <= MAX_OPENS_OF_A_LINE; ++nOpens) {
        const LogFile::FileEnd end = LogFile::OpenForAppend(
            m_rFile, m_strPath, m_pBuffer != nullptr ? LogFile::Hold::LINES : LogFile::Hold::ONE_LINE);
        if (m_rFile.hFile == LogFile::NO_FILE)
            return false;
        if (!end.bDeleted) {
            m_llEnd = SizeOrEmpty(end);
            return true;
        }
        LogFile::CloseFile(m_rFile);
    }
    return false;
}

void LogFileBatch::ReportUnopenable() const
{
    if (m_rules.pfnReport != nullptr)
        m_rules.pfnReport(m_rules.strOpenError);
}

bool LogFileBatch::Append(const char* pBytes, size_t dwLength, const size_t* pLineEnds, size_t dwLines)
{
    const size_t dwWritten = LogFile::WriteAll(m_rFile.hFile, pBytes, dwLength);
    if (dwWritten == dwLength)
        return true;
    // The lines that ended within what was written are whole; what follows the last of them
    // is half a line, which would glue the next line onto itself.
    const size_t* pFirstLost = std::upper_bound(pLineEnds, pLineEnds + dwLines, dwWritten);
    const size_t dwWhole = pFirstLost == pLineEnds ? 0 : pFirstLost[-1];
    if (dwWritten > dwWhole)
        LogFile::CutBack(m_rFile.hFile, dwWritten - dwWhole);
    for (const size_t* p = pFirstLost; p != pLineEnds + dwLines; ++p)
        ReportWriteError(m_rules.pfnReport);
    m_llEnd = SizeOrEmpty(LogFile::EndOf(m_rFile.hFile));
    return false;
}

void LogFileBatch::Flush()
{
    if (m_pBuffer == nullptr || m_pBuffer->bytes.empty())
        return;
    if (m_rFile.hFile != LogFile::NO_FILE)
        Append(m_pBuffer->bytes.data(), m_pBuffer->bytes.size(), m_pBuffer->lineEnds.data(),
               m_pBuffer->lineEnds.size());
    m_pBuffer->bytes.clear();
    m_pBuffer->lineEnds.clear();
}

void LogFileBatch::Close()
{
    if (m_rFile.hFile == LogFile::NO_FILE)
        return;
    if (FullAfterTheLine())
        LogFile::CloseAndDelete(m_rFile, m_strPath);
    else
        LogFile::CloseFile(m_rFile);
}

void LogFileBatch::BeginAgain()
{
    // The lines before this one belong to the old file. A flush cut short by a full disk
    // leaves the file smaller than counted, perhaps below the limit.
    Flush();
    if (!FullBeforeALine() && !FullAfterTheLine())
        return;
    m_llEnd = SizeOrEmpty(LogFile::ReplaceWithNew(m_rFile, m_strPath));
}

namespace LogFile
{
void AppendToFile(File& rFile, const char* strPath, const char* strLine, const Rules& rules)
{
    LogFileBatch line(rFile, strPath, rules, nullptr);
    line.Add(strLine, strlen(strLine));
}

void WriteLine(unsigned long dwType, File& rFile, const char* strPath, const char* strLine, const Rules& rules)
{
    if (dwType == LogLine::TYPE_FILE)
        AppendToFile(rFile, strPath, strLine, rules);
    else if (dwType == LogLine::TYPE_CONSOLE)
        WriteToConsole(strLine);
}
}  // namespace LogFile
