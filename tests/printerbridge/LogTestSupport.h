#pragma once
// What the logger tests share: splitting log files into lines, taking the time stamp and
// function name off a time-stamped line, and checking that a file holds only whole lines.

#include <gtest/gtest.h>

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

// The file's lines, each of which must be whole: ended by CR LF and matching one of the
// patterns (a line cut short on a full disk must not stay behind).
inline std::vector<std::string> WholeLines(const std::string& strContent, const std::vector<std::regex>& patterns)
{
    EXPECT_TRUE(strContent.empty() ||
                (strContent.size() >= 2 && strContent.compare(strContent.size() - 2, 2, "\r\n") == 0))
        << "the file ends in half a line";
    const std::vector<std::string> lines = SplitCrLf(strContent);
    for (const std::string& line : lines) {
        bool bWhole = false;
        for (const std::regex& pattern : patterns)
            bWhole = bWhole || std::regex_match(line, pattern);
        EXPECT_TRUE(bWhole) << "not a whole line: " << line;
    }
    return lines;
}

// How often the part occurs in the text (the console's reports of lost lines).
inline size_t CountOf(const std::string& strText, const std::string& strPart)
{
    size_t n = 0;
    for (size_t at = strText.find(strPart); at != std::string::npos; at = strText.find(strPart, at + 1))
        ++n;
    return n;
}
