#pragma once
// Turns the discovery logger on into a temporary folder for one test and reads back what
// one function wrote, time stamps and names taken off.

#include "../printerbridge/LogTestSupport.h"
#include "TempDir.h"
#include "log/CLog.h"

#include <string>
#include <vector>

class ScanLog
{
public:
    ScanLog() { CCLog::SetLogEnable(2, true, m_dir.path().c_str()); }
    ~ScanLog() { CCLog::SetLogEnable(0, false, ""); }

    std::vector<std::string> Of(const std::string& strFunction) const
    {
        const std::string strPrefix = "[" + strFunction + "]";
        std::vector<std::string> out;
        for (const std::string& line : WithoutStamps(SplitCrLf(ReadFile(m_dir / "RE_DEZUDuzIzeve.log")))) {
            if (line.compare(0, strPrefix.size(), strPrefix) == 0)
                out.push_back(line.substr(strPrefix.size()));
        }
        return out;
    }

private:
    TempDir m_dir;
};
