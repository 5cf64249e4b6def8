#pragma once
// Whether a port's in-use mark (a named mutex) exists, in this process or another: the
// probe's own handle goes at once, so it never keeps a mark alive.

#include <windows.h>

#include <string>

inline bool MarkExists(const std::string& strName)
{
    HANDLE h = CreateMutexA(nullptr, FALSE, strName.c_str());
    const bool bExisted = h != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
    if (h != nullptr)
        CloseHandle(h);
    return bExisted;
}
