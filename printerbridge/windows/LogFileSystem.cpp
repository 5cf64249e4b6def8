// The log file's operations on Windows. While a line or a batch is written the file is held
// open for writing and shared with nobody, so that lines never mix. A second writer (another
// process, or the other build of the library in the same folder) whose open meets that hold
// tries again for a while, and loses its line only when the hold outlasts that; for a while
// after such a hold, it does not wait for a hold again. The file is deleted through the
// shell, at once: no confirmation, no progress, no recycle bin.

#include "SystemContract.h"

#include <windows.h>
// The shell's header needs the types of windows.h.
#include <shellapi.h>

#include <atomic>
#include <string>

namespace LogFile
{
namespace
{
HANDLE ToHandle(Handle hFile) { return reinterpret_cast<HANDLE>(hFile); }

// How long a line waits for another writer's hold on the file. A line or a receipt's dump
// holds it for a few milliseconds; a dump of a large job may hold it longer, and a writer
// that waited longer would hold up its own caller's print job.
constexpr ULONGLONG SHARING_WAIT_MS = 100;

// When a wait ran out, the hold is taken to last (a program that reads the log without
// sharing its writing holds it for as long as it likes): for the next SHARING_WAIT_MS an open
// that meets a hold gives up at once. Otherwise a byte dump, which tries the open again for
// each line it could not write, would wait out the hold once per line, 6 s for a dump of
// 1000 bytes, while every native that logs waits for the logger. 0 while no wait ran out.
std::atomic<ULONGLONG> g_ullWaitRanOutAt{0};
}  // namespace

Handle OpenForAppend(const char* strPath)
{
    const ULONGLONG ullStart = GetTickCount64();
    const ULONGLONG ullRanOutAt = g_ullWaitRanOutAt.load();
    const bool bWait = ullRanOutAt == 0 || ullStart - ullRanOutAt >= SHARING_WAIT_MS;
    HANDLE hFile;
    DWORD dwError = ERROR_SUCCESS;
    while ((hFile = CreateFileA(strPath, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) ==
               INVALID_HANDLE_VALUE &&
           (dwError = GetLastError()) == ERROR_SHARING_VIOLATION && bWait &&
           GetTickCount64() - ullStart < SHARING_WAIT_MS)
        Sleep(1);
    if (hFile == INVALID_HANDLE_VALUE) {
        if (dwError == ERROR_SHARING_VIOLATION && bWait)
            g_ullWaitRanOutAt.store(GetTickCount64());
        return NO_FILE;
    }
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

// A file held open without sharing cannot be deleted under its writer.
FileEnd EndOf(Handle hFile)
{
    LARGE_INTEGER size{};
    return {GetFileSizeEx(ToHandle(hFile), &size) ? size.QuadPart : -1, false};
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

// The file must be closed first: its no-sharing hold keeps the shell from deleting it. In
// between, another writer may append a line, which goes with the file.
void CloseAndDelete(Handle& rFile, const char* strPath)
{
    CloseFile(rFile);
    std::string strFrom(strPath);
    strFrom.push_back('\0');  // a list of one name, ended by two zeros
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = strFrom.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_SILENT;
    SHFileOperationA(&operation);
}
}  // namespace LogFile
