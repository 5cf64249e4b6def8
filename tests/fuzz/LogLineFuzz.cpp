// Outside text in a log line: the function name and the text as any bytes (the name is
// what comes before the input's first NUL when it has one), formatted into buffers of the
// loggers' sizes and a small one. The line is stamp, name and text, then CR LF and a NUL
// inside the buffer; no other control character is left in it, and the name and text read
// back as a prefix of what was given, each control character as its escape.

#include "FuzzCheck.h"
#include "printerbridge/LogLine.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string Escape(unsigned char b)
{
    static const char kDigits[] = "0123456789ABCDEF";
    switch (b) {
    case '\r':
        return "\\r";
    case '\n':
        return "\\n";
    case '\t':
        return "\\t";
    default:
        if (b < 0x20 || b == 0x7F)
            return std::string("\\x") + kDigits[b >> 4] + kDigits[b & 0x0F];
        return std::string(1, static_cast<char>(b));
    }
}

// Reads strText off strShown from pos as far as it was written; returns where it ends.
size_t ReadBack(const std::string& strShown, size_t pos, const std::string& strText)
{
    for (const char c : strText) {
        const std::string strEscaped = Escape(static_cast<unsigned char>(c));
        if (strShown.compare(pos, strEscaped.size(), strEscaped) != 0)
            break;
        pos += strEscaped.size();
    }
    return pos;
}

void CheckLine(size_t dwCapacity, const std::string& strFunction, const std::string& strText,
               const LogLine::LogTime& time)
{
    std::vector<char> buffer(dwCapacity + 1, '#');
    const size_t len = LogLine::FormatLine(buffer.data(), dwCapacity, time, strFunction.c_str(), strText.c_str());
    FUZZ_CHECK(len + 1 <= dwCapacity && buffer[dwCapacity] == '#');
    FUZZ_CHECK(buffer[len] == '\0' && strlen(buffer.data()) == len);
    const std::string strLine(buffer.data(), len);
    FUZZ_CHECK(len >= 2 && strLine.compare(len - 2, 2, "\r\n") == 0);
    for (size_t i = 0; i + 2 < len; ++i) {
        const auto b = static_cast<unsigned char>(strLine[i]);
        FUZZ_CHECK(b >= 0x20 && b != 0x7F);
    }
    // Past the stamp: "[" name "]" text, each read back as far as the buffer took it.
    const std::string strShown = strLine.substr(0, len - 2);
    const size_t dwStamp = strShown.find(']') + 1;  // 0 when the stamp itself was cut
    if (dwStamp == 0 || dwStamp >= strShown.size())
        return;
    FUZZ_CHECK(strShown[dwStamp] == '[');
    size_t pos = ReadBack(strShown, dwStamp + 1, strFunction);
    if (pos < strShown.size()) {
        FUZZ_CHECK(strShown[pos] == ']');
        pos = ReadBack(strShown, pos + 1, strText);
    }
    FUZZ_CHECK(pos == strShown.size());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string strInput(reinterpret_cast<const char*>(data), size);
    const size_t nul = strInput.find('\0');
    const std::string strFunction = nul == std::string::npos ? std::string("Fn") : strInput.substr(0, nul);
    std::string strText = nul == std::string::npos ? strInput : strInput.substr(nul + 1);
    strText = strText.substr(0, strText.find('\0'));
    // Any date the input's size gives, with fields of every width the stamp may print.
    const int iSeed = static_cast<int>(size % 100000);
    const LogLine::LogTime time{1970 + iSeed, 1 + iSeed % 12, 1 + iSeed % 31, iSeed % 24,
                                iSeed % 60,   iSeed % 60,     iSeed % 1000};
    for (const size_t dwCapacity : {size_t{260}, size_t{1024}, 3 + size % 61})
        CheckLine(dwCapacity, strFunction, strText, time);
    return 0;
}
