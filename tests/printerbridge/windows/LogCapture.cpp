#include "LogCapture.h"

#include "CLog.h"

#include <sstream>

namespace
{
constexpr size_t STAMP_SIZE = 26;  // "[YYYY/MM/DD hh:mm:ss:mmmm]"
}

LogCapture::LogCapture() { CCLog::SetLogEnable(2, false, m_dir.path().string().c_str()); }

LogCapture::~LogCapture() { CCLog::SetLogEnable(0, false, nullptr); }

std::vector<std::string> LogCapture::Entries() const
{
    std::vector<std::string> entries;
    std::istringstream in(ReadFile(m_dir / "data.log"));
    std::string strLine;
    while (std::getline(in, strLine)) {
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        if (strLine.size() <= STAMP_SIZE || strLine[0] != '[' || strLine[STAMP_SIZE] != '[')
            continue;
        const size_t dwEnd = strLine.find(']', STAMP_SIZE);
        if (dwEnd == std::string::npos)
            continue;
        entries.push_back(strLine.substr(STAMP_SIZE + 1, dwEnd - STAMP_SIZE - 1) + "|" + strLine.substr(dwEnd + 1));
    }
    return entries;
}

int LogCapture::Count(const std::string& strFunction, const std::string& strText) const
{
    int iCount = 0;
    for (const std::string& strEntry : Entries())
        iCount += strEntry == strFunction + "|" + strText ? 1 : 0;
    return iCount;
}
