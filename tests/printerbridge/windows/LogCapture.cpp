/*
 * Points the logger at a temporary folder of its own for the object's lifetime, and parses that
 * folder's data.log on demand. Entries, Times and Count each read the file afresh through
 * StampedEntries, so each call sees every line written up to that call, in file order. For an
 * unchanged file, index i of Entries and index i of Times describe the same line. Lines without a
 * stamp, such as the tab-led dump lines, are skipped by all three.
 */
#include "LogCapture.h"

#include "CLog.h"

#include <sstream>
#include <utility>

namespace
{
// Width of the stamp is 26 characters, so a line's "[function]" part starts at index 26.
constexpr size_t STAMP_SIZE = 26;  // "[YYYY/MM/DD hh:mm:ss:mmmm]"
}

LogCapture::LogCapture() { CCLog::SetLogEnable(2, false, m_dir.path().string().c_str()); }

LogCapture::~LogCapture() { CCLog::SetLogEnable(0, false, nullptr); }

namespace
{
// Each time-stamped line: its stamp and its "function|text".
std::vector<std::pair<std::string, std::string>> StampedEntries(const std::string& strLog)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::istringstream in(strLog);
    std::string strLine;
    while (std::getline(in, strLine)) {
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        // A stamped line is longer than the stamp, opens with '[' and has a second '[' right at
        // index 26; tab-led dump lines and any other line fail this and are skipped.
        if (strLine.size() <= STAMP_SIZE || strLine[0] != '[' || strLine[STAMP_SIZE] != '[')
            continue;
        // The function ends at the first ']' from index 26, so "[stamp][Fn]a]b" gives "Fn|a]b". A
        // line whose name is never closed is skipped.
        const size_t dwEnd = strLine.find(']', STAMP_SIZE);
        if (dwEnd == std::string::npos)
            continue;
        entries.emplace_back(strLine.substr(0, STAMP_SIZE),
                             strLine.substr(STAMP_SIZE + 1, dwEnd - STAMP_SIZE - 1) + "|" + strLine.substr(dwEnd + 1));
    }
    return entries;
}
}  // namespace

std::vector<std::string> LogCapture::Entries() const
{
    std::vector<std::string> entries;
    for (const auto& entry : StampedEntries(ReadFile(m_dir / "data.log")))
        entries.push_back(entry.second);
    return entries;
}

std::vector<long long> LogCapture::Times() const
{
    std::vector<long long> times;
    for (const auto& entry : StampedEntries(ReadFile(m_dir / "data.log"))) {
        // "[YYYY/MM/DD hh:mm:ss:mmmm]"
        const std::string& strStamp = entry.first;
        // Hour, minute, second and four-digit milliseconds sit at offsets 12, 15, 18 and 21 of the
        // stamp; 07:08:09:0042 gives ((7*60+8)*60+9)*1000+42 = 25689042.
        const long long llHours = std::stoll(strStamp.substr(12, 2));
        const long long llMinutes = std::stoll(strStamp.substr(15, 2));
        const long long llSeconds = std::stoll(strStamp.substr(18, 2));
        const long long llMilliseconds = std::stoll(strStamp.substr(21, 4));
        times.push_back(((llHours * 60 + llMinutes) * 60 + llSeconds) * 1000 + llMilliseconds);
    }
    return times;
}

int LogCapture::Count(const std::string& strFunction, const std::string& strText) const
{
    int iCount = 0;
    // Only whole entries that match exactly are counted, so an entry whose text merely starts with
    // strText adds nothing.
    for (const std::string& strEntry : Entries())
        iCount += strEntry == strFunction + "|" + strText ? 1 : 0;
    return iCount;
}
