// The log files' operations on Linux (Windows: windows/LogFileSystem.cpp): plain descriptors
// opened for appending, each held under an advisory lock (flock) from the open to the close.
// Other processes logging into the same folder wait for it, so that a writer's bytes stay
// together at the file's end: a line cut short on a full disk is taken back out without
// touching another writer's lines, and the size rule deletes the file while it is held, so
// that no other writer's line goes with it. A writer that then finds its file deleted
// (its link count is 0) writes into the new one.

#include "SystemContract.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace LogFile
{
// A file system without locks (ENOLCK, EOPNOTSUPP) gets the line unguarded rather than not
// at all. The wait has no limit: a writer holds the lock only for one line or one dump.
Handle OpenForAppend(const char* strPath)
{
    const int iFile = open(strPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (iFile >= 0) {
        while (flock(iFile, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    return iFile;
}

size_t WriteAll(Handle hFile, const char* pBytes, size_t dwLength)
{
    size_t dwWritten = 0;
    while (dwWritten < dwLength) {
        const ssize_t r = write(static_cast<int>(hFile), pBytes + dwWritten, dwLength - dwWritten);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        dwWritten += static_cast<size_t>(r);
    }
    return dwWritten;
}

FileEnd EndOf(Handle hFile)
{
    struct stat st;
    if (fstat(static_cast<int>(hFile), &st) != 0)
        return {-1, false};
    return {static_cast<long long>(st.st_size), st.st_nlink == 0};
}

// After an append the descriptor's offset is where our own bytes end, which under the lock
// is the file's end.
bool CutBack(Handle hFile, size_t dwBytes)
{
    const int iFile = static_cast<int>(hFile);
    const off_t end = lseek(iFile, 0, SEEK_CUR);
    return end >= static_cast<off_t>(dwBytes) && ftruncate(iFile, end - static_cast<off_t>(dwBytes)) == 0;
}

void CloseFile(Handle& rFile)
{
    close(static_cast<int>(rFile));
    rFile = NO_FILE;
}

// Deleted while still locked: a writer waiting for the lock finds the file gone once it has
// the lock, and moves to the new one.
void CloseAndDelete(Handle& rFile, const char* strPath)
{
    unlink(strPath);
    CloseFile(rFile);
}
}  // namespace LogFile
