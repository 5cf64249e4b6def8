// The log file's operations on Windows. While a line or a batch is written the file is held
// open for writing and shared with nobody, so that lines never mix. A second writer (another
// process, or the other build of the library in the same folder) whose open meets that hold
// tries again for a while, and loses its line only when the hold outlasts that; from then on
// its opens try once and give up at once until one has the file again (LogFile::File), so
// that a program that keeps the file (a log viewer that does not share its writing) costs
// one wait, not one per line. The file is deleted through the shell, at once: no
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

// How long a line waits for another writer's hold on the file. A line or a receipt's dump
// holds it for a few milliseconds; a dump of a large job may hold it longer, and a writer
// that waited longer would hold up its own caller's print job.
constexpr ULONGLONG SHARING_WAIT_MS = 100;
}  // namespace

FileEnd OpenForAppend(File& rFile, const char* strPath)
{
    const ULONGLONG ullStart = GetTickCount64();
    HANDLE hFile;
    bool bShared = false;
    for (;;) {
        hFile = CreateFileA(strPath, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        bShared = hFile == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
        if (!bShared || rFile.bHeldElsewhere || GetTickCount64() - ullStart >= SHARING_WAIT_MS)
            break;
        Sleep(1);
    }
    rFile.bHeldElsewhere = bShared;
    rFile.hFile = NO_FILE;
    if (hFile == INVALID_HANDLE_VALUE)
        return {-1, false};
    SetFilePointerEx(hFile, LARGE_INTEGER{}, nullptr, FILE_END);
    rFile.hFile = reinterpret_cast<Handle>(hFile);
    return EndOf(rFile.hFile);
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

// Nobody else can append while the file is held without sharing: its end is where the
// writer's own bytes end.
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

// Deleted and opened again as a line opens it. In between, another writer may take the turn,
// unless the logger keeps it.
FileEnd ReplaceWithNew(File& rFile, const char* strPath)
{
    CloseAndDelete(rFile.hFile, strPath);
    return OpenForAppend(rFile, strPath);
}
}  // namespace LogFile
