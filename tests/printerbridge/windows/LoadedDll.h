#pragma once
// What the tests of the DLL as Java loads it share: finding a native among its exports, and
// reading the lines it logs.

#include <windows.h>

#include <string>
#include <vector>

// The native as the DLL exports it: on x86 under its standard-call decorated name, which
// counts the bytes of its arguments.
template <typename Fn>
Fn DllNative(HMODULE hDll, const char* strName, int iArgumentBytes)
{
#ifdef __i386__
    const std::string strSymbol =
        std::string("_Java_com_kv_services_nat_nativef_") + strName + "@" + std::to_string(iArgumentBytes);
#else
    (void)iArgumentBytes;
    const std::string strSymbol = std::string("Java_com_kv_services_nat_nativef_") + strName;
#endif
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(hDll, strSymbol.c_str())));
}

// The time-stamped lines' "[function]text" parts, with CR LF or LF line ends; the lines of a
// byte dump (which begin with a tab) as they stand.
inline std::vector<std::string> LogTexts(const std::string& strLog)
{
    std::vector<std::string> texts;
    size_t dwStart = 0;
    while (dwStart < strLog.size()) {
        size_t dwEnd = strLog.find('\n', dwStart);
        if (dwEnd == std::string::npos)
            dwEnd = strLog.size();
        std::string strLine = strLog.substr(dwStart, dwEnd - dwStart);
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        texts.push_back(strLine.size() > 26 && strLine[0] != '\t' ? strLine.substr(26) : strLine);
        dwStart = dwEnd + 1;
    }
    return texts;
}
