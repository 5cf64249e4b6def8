// The log file's operations on Windows. While a line or a batch is written the file is held
// open for writing and shared with nobody, so that lines never mix. The writers of this
// library (other processes, or the other build in the same folder) take turns at it through
// a named mutex (LogFileTurn.h) before they open it, from a batch's first line to its last:
// a hold that a writer meets in its turn is another program's. Such an open tries again for
// a while, and loses its line only when the hold outlasts that; from then on its opens try
// once and give up at once until one has the file again (LogFile::File), so that a program
// that keeps the file (a log viewer that does not share its writing) costs one wait, not one
// per line. The file is deleted through the shell, at once: no confirmation, no progress, no
// recycle bin.

#include "SystemContract.h"

#include "LogFileTurn.h"

#include <windows.h>
// The shell's header needs the types of windows.h.
#include <shellapi.h>

#include <string>

namespace LogFile
{
namespace
{
HANDLE ToHandle(Handle hFile) { return reinterpret_cast<HANDLE>(hFile); }

// How long a line waits, in its turn, for another program's hold on the file: a program
// that opens the file for a moment without sharing it (a virus scanner, a backup) lets go
// within that; one that keeps it would otherwise hold up the caller's print job.
constexpr ULONGLONG SHARING_WAIT_MS = 100;

HANDLE TurnOf(const File& rFile) { return rFile.hTurn == NO_FILE ? nullptr : ToHandle(rFile.hTurn); }

void SetTurn(File& rFile, HANDLE hTurn) { rFile.hTurn = hTurn == nullptr ? NO_FILE : reinterpret_cast<Handle>(hTurn); }

void GiveTurn(File& rFile)
{
    LogFileTurn::Give(TurnOf(rFile));
    rFile.hTurn = NO_FILE;
}

// Opens the file without sharing it, trying again while another holds it until ullWaitMs
// have passed. bHeld: the last try met another's hold.
HANDLE OpenUnshared(const char* strPath, ULONGLONG ullWaitMs, bool& bHeld)
{
    const ULONGLONG ullStart = GetTickCount64();
    for (;;) {
        const HANDLE hFile =
            CreateFileA(strPath, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        bHeld = hFile == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
        if (!bHeld || GetTickCount64() - ullStart >= ullWaitMs)
            return hFile;
        Sleep(1);
    }
}

bool IsEmpty(HANDLE hFile)
{
    LARGE_INTEGER size{};
    return GetFileSizeEx(hFile, &size) && size.QuadPart == 0;
}

// The open once the turn is settled. Outside the turn, while the process takes itself for the
// only writer, what it meets may be another writer's turn: a hold, which may be that writer's
// line, and an empty file, which may be the new one that writer's size rule is about to open
// in its turn for the rest of a dump. The process then takes the turn too: it waits for the
// hold in it, and lets the empty file go until it has the turn. A hold met in the turn is
// waited for as long as it may be a line of another writer (AnotherIsAlone), otherwise
// briefly; not at all once a wait ran out (File::bHeldElsewhere).
FileEnd OpenInTurn(File& rFile, const char* strPath, LogFileTurn::Turn& turn)
{
    bool bHeld = false;
    HANDLE hFile = OpenUnshared(strPath, 0, bHeld);
    if (hFile != INVALID_HANDLE_VALUE && TurnOf(rFile) == nullptr && LogFileTurn::IsAlone(turn) && IsEmpty(hFile)) {
        CloseHandle(hFile);
        SetTurn(rFile, LogFileTurn::Take(turn, Hold::LINES));
        hFile = OpenUnshared(strPath, 0, bHeld);
    }
    // No longer alone, a single line takes the turn too.
    if (bHeld && LogFileTurn::EndAlone(turn) && TurnOf(rFile) == nullptr)
        SetTurn(rFile, LogFileTurn::Take(turn, Hold::ONE_LINE));
    if (bHeld && !rFile.bHeldElsewhere) {
        const bool bMayBeOurs = TurnOf(rFile) != nullptr && LogFileTurn::AnotherIsAlone(turn);
        hFile = OpenUnshared(strPath, bMayBeOurs ? LogFileTurn::TURN_WAIT_MS : SHARING_WAIT_MS, bHeld);
    }
    rFile.bHeldElsewhere = bHeld;
    rFile.hFile = NO_FILE;
    if (hFile == INVALID_HANDLE_VALUE) {
        GiveTurn(rFile);
        return {-1, false};
    }
    SetFilePointerEx(hFile, LARGE_INTEGER{}, nullptr, FILE_END);
    rFile.hFile = reinterpret_cast<Handle>(hFile);
    return EndOf(rFile.hFile);
}
}  // namespace

FileEnd OpenForAppend(File& rFile, const char* strPath, Hold hold)
{
    LogFileTurn::Turn& turn = LogFileTurn::At(strPath);
    SetTurn(rFile, LogFileTurn::Take(turn, hold));
    return OpenInTurn(rFile, strPath, turn);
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

namespace
{
void CloseHeld(File& rFile)
{
    CloseHandle(ToHandle(rFile.hFile));
    rFile.hFile = NO_FILE;
}

// The file must be closed first: its no-sharing hold keeps the shell from deleting it. The
// turn keeps this library's other writers out in between; another program may open it.
void DeleteClosed(const char* strPath)
{
    std::string strFrom(strPath);
    strFrom.push_back('\0');  // a list of one name, ended by two zeros
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = strFrom.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_SILENT;
    SHFileOperationA(&operation);
}
}  // namespace

void CloseFile(File& rFile)
{
    CloseHeld(rFile);
    GiveTurn(rFile);
}

void CloseAndDelete(File& rFile, const char* strPath)
{
    CloseHeld(rFile);
    DeleteClosed(strPath);
    GiveTurn(rFile);
}

// Deleted and opened again in the same turn: a batch holds it from its first line (see
// LogFileTurn.h); a single line of a process alone at the file takes it in OpenInTurn, should
// another writer have come meanwhile.
FileEnd ReplaceWithNew(File& rFile, const char* strPath)
{
    CloseHeld(rFile);
    DeleteClosed(strPath);
    return OpenInTurn(rFile, strPath, LogFileTurn::At(strPath));
}
}  // namespace LogFile
