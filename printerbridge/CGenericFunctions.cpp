// The system-free helpers; GetTickCount and DoReadlink ask the system
// (GenericFunctionsSystem.cpp beside this file on Linux, in windows/ on Windows).
#include "CGenericFunctions.h"

namespace
{
// toupper() depends on the locale the JVM happens to run in and is undefined for the
// negative values a plain char takes above 0x7F; the texts here are ASCII or UTF-8, for
// which only a..z change.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

void GenericFunctions::ToUpper(char* str)
{
    for (; *str != '\0'; ++str)
        *str = AsciiUpper(*str);
}

bool GenericFunctions::CompareChar(const char& c1, const char& c2)
{
    return c1 == c2 || AsciiUpper(c1) == AsciiUpper(c2);
}

bool GenericFunctions::CaseInSensStringCompare(const std::string& str1, const std::string& str2)
{
    if (str1.size() != str2.size())
        return false;
    for (size_t i = 0; i < str1.size(); ++i) {
        if (!CompareChar(str1[i], str2[i]))
            return false;
    }
    return true;
}

std::istream& GenericFunctions::SafeGetline(std::istream& is, std::string& t)
{
    t.clear();
    // The sentry locks the stream buffer against other users of the stream; reading
    // through the buffer directly is what lets CR, LF and CR LF all end a line.
    std::istream::sentry se(is, true);
    std::streambuf* sb = is.rdbuf();
    for (;;) {
        int c = sb->sbumpc();
        switch (c) {
        case '\n':
            return is;
        case '\r':
            if (sb->sgetc() == '\n')
                sb->sbumpc();
            return is;
        case std::streambuf::traits_type::eof():
            if (t.empty())
                is.setstate(std::ios::eofbit);
            return is;
        default:
            t += static_cast<char>(c);
        }
    }
}
