#pragma once
// Small stateless helpers shared by both libraries: ASCII upper-casing and case-blind
// comparison of serial numbers and driver names, a wrapping millisecond tick, reading a
// symbolic link and reading a text line whatever its line ending (sysfs files and
// hand-written files mix LF, CR and CR LF).

#include <cstdint>
#include <istream>
#include <string>

class GenericFunctions
{
public:
    // Upper-cases a..z in place. Other bytes, including those of multi-byte UTF-8
    // sequences, stay as they are.
    static void ToUpper(char* str);

    // Wall-clock milliseconds reduced to 32 bits; 0 when the clock cannot be read.
    // Elapsed time is the unsigned difference of two ticks, which survives the wrap.
    static uint32_t GetTickCount();

    static bool CompareChar(const char& c1, const char& c2);
    static bool CaseInSensStringCompare(const std::string& str1, const std::string& str2);

    // Target of the symbolic link at the path (at most 4095 bytes), or "" when the path is
    // no link or cannot be read.
    static std::string DoReadlink(const std::string& strPath);

    // Reads one line ended by LF, CR or CR LF into t (ending not stored). At the end of the
    // input an empty line sets eof; a last line without ending is returned without it.
    static std::istream& SafeGetline(std::istream& is, std::string& t);
};
