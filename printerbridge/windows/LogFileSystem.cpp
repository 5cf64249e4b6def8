// The log file's operations on Windows. While a line or a batch is written the file is held
// open for writing and shared with nobody (a second writer that opens it meanwhile loses
// its line instead of mixing it into ours); it is deleted through the shell, at once: no
// confirmation, no progress, no recycle bin.

#include "SystemContract.h"

#include <windows.h>
// The shell's header needs the types of windows.h.
#include <shellapi.h>

#include <string>

namespace LogFile
{
namespace
{
HANDLE ToHandle(Handle hFile) { return reinterpret_cast<HANDLE>(hFile); }
}  // namespace

Handle OpenForAppend(const char* strPath)
{
    const HANDLE hFile = CreateFileA(strPath, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return NO_FILE;
    SetFilePointerEx(hFile, LARGE_INTEGER{}, nullptr, FILE_END);
    return reinterpret_cast<Handle>(hFile);
}

// On a full disk WriteFile takes what fits and reports it as written; only the next call
// fails.
size_t WriteAll(Handle hFile, const char* pBytes, size_t dwLength)
{
    size_t dwWritten = 0;
    while (dwWritten < dwLength) {
        const size_t dwChunk = dwLength - dwWritten < MAXDWORD ? dwLength - dwWritten : MAXDWORD;
        DWORD dwDone = 0;
        if (!WriteFile(ToHandle(hFile), pBytes + dwWritten, static_cast<DWORD>(dwChunk), &dwDone, nullptr) ||
            dwDone == 0)
            break;
        dwWritten += dwDone;
    }
    return dwWritten;
}

long long EndOf(Handle hFile)
{
    LARGE_INTEGER size{};
    return GetFileSizeEx(ToHandle(hFile), &size) ? size.QuadPart : -1;
}

bool CutBack(Handle hFile, size_t dwBytes)
{
    LARGE_INTEGER move{};
    move.QuadPart = -static_cast<LONGLONG>(dwBytes);
    return SetFilePointerEx(ToHandle(hFile), move, nullptr, FILE_CURRENT) && SetEndOfFile(ToHandle(hFile));
}

void CloseFile(Handle& rFile)
{
    CloseHandle(ToHandle(rFile));
    rFile = NO_FILE;
}

void Delete(const char* strPath)
{
    std::string strFrom(strPath);
    strFrom.push_back('\0');  // a list of one name, ended by two zeros
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = strFrom.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_SILENT;
    SHFileOperationA(&operation);
}
}  // namespace LogFile
