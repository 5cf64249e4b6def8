// The log files' operations on Linux (Windows: windows/LogFileSystem.cpp): plain descriptors opened for appending, so that
// lines of other processes writing the same file land between ours, never over them.

#include "SystemContract.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace LogFile
{
Handle OpenForAppend(const char* strPath) { return open(strPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666); }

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

long long EndOf(Handle hFile) { return lseek(static_cast<int>(hFile), 0, SEEK_END); }

// After an append the descriptor's offset is where our own bytes end.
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

void Delete(const char* strPath) { remove(strPath); }
}  // namespace LogFile
