#pragma once
// What the logger tests share: splitting log files into lines and taking the time stamp
// and function name off a time-stamped line.

#include <regex>
#include <string>
#include <vector>

// Splits at "\r\n"; a trailing piece without ending is kept.
inline std::vector<std::string> SplitCrLf(const std::string& strText)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t pos; (pos = strText.find("\r\n", start)) != std::string::npos; start = pos + 2)
        lines.push_back(strText.substr(start, pos - start));
    if (start < strText.size())
        lines.push_back(strText.substr(start));
    return lines;
}

// "[2026/12/14 10:30:59.123][Name]text" -> "[Name]text"; "" when the stamp is malformed.
inline std::string WithoutStamp(const std::string& strLine)
{
    static const std::regex stamp(R"(^\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\](.*)$)");
    std::smatch m;
    return std::regex_match(strLine, m, stamp) ? m[1].str() : std::string();
}

inline std::vector<std::string> WithoutStamps(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        out.push_back(WithoutStamp(line));
    return out;
}

// The time-stamped lines of a log that the logger's set-up line opens, as "[function]text":
// the set-up line left out, and the byte dumps' lines (which start with a tab) too.
inline std::vector<std::string> LogLinesAfterSetUp(const std::string& strLogText)
{
    std::vector<std::string> out;
    for (const std::string& line : SplitCrLf(strLogText))
        if (line.rfind("\t", 0) != 0)
            out.push_back(WithoutStamp(line));
    if (!out.empty())
        out.erase(out.begin());
    return out;
}
