#pragma once
// Turns the Windows logger (linked into the test program) to a log file of its own for as
// long as the object lives, and reads back what was logged: "function|text" for each
// time-stamped line, in order. Dump lines are left out.

#include "TempDir.h"

#include <string>
#include <vector>

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    std::vector<std::string> Entries() const;
    // When each entry was logged: milliseconds since midnight, from its time stamp.
    std::vector<long long> Times() const;
    // How many entries are "function|text".
    int Count(const std::string& strFunction, const std::string& strText) const;

private:
    TempDir m_dir;
};
