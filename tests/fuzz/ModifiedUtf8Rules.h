#pragma once
// The rule for every text handed to the JVM, checked against glibc's own UTF-8 decoder
// rather than a second copy of ours: what ModifiedUtf8::Sanitize gives back decodes as
// strict UTF-8 into characters of the Basic Multilingual Plane only (no NUL, no
// surrogate, no four-byte sequence), which modified UTF-8 writes the same way.

#include "FuzzCheck.h"
#include "printerbridge/ModifiedUtf8.h"

#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

// True when the text decodes as strict UTF-8 into BMP characters other than NUL.
inline bool IsBmpUtf8(const std::string& strText)
{
    static iconv_t s_decoder = iconv_open("UTF-16LE", "UTF-8");
    FUZZ_CHECK(s_decoder != reinterpret_cast<iconv_t>(-1));
    iconv(s_decoder, nullptr, nullptr, nullptr, nullptr);
    std::string strIn = strText;
    std::vector<char> out(2 * strText.size() + 2);
    char* pIn = strIn.data();
    size_t dwIn = strIn.size();
    char* pOut = out.data();
    size_t dwOut = out.size();
    if (iconv(s_decoder, &pIn, &dwIn, &pOut, &dwOut) == static_cast<size_t>(-1) || dwIn != 0)
        return false;
    for (const char* p = out.data(); p + 1 < pOut; p += 2) {
        const unsigned unit = static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8;
        if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF))
            return false;
    }
    return true;
}

// Sanitize keeps valid text as it is and makes any other valid; strText ends at its NUL.
inline void CheckReachesJavaAsValidText(const char* strText)
{
    const std::string strSanitized = ModifiedUtf8::Sanitize(strText);
    FUZZ_CHECK(IsBmpUtf8(strSanitized));
    if (IsBmpUtf8(strText))
        FUZZ_CHECK(strSanitized == strText);
    FUZZ_CHECK(strSanitized.size() <= strlen(strText));
}
