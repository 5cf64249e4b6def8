#pragma once
// Bytes as lower-case hexadecimal text and back: how the Linux printers and the Windows test
// programs pass bytes over their line-based control connection.

#include <string>

inline std::string ToHex(const std::string& strBytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string strHex;
    for (unsigned char c : strBytes) {
        strHex += kDigits[c >> 4];
        strHex += kDigits[c & 15];
    }
    return strHex;
}

inline std::string FromHex(const std::string& strHex)
{
    std::string strBytes;
    for (size_t i = 0; i + 1 < strHex.size(); i += 2)
        strBytes += static_cast<char>(std::stoi(strHex.substr(i, 2), nullptr, 16));
    return strBytes;
}
