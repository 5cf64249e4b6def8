// The log files' operations on Linux (Windows: windows/LogFileSystem.cpp): plain descriptors
// opened for appending, each held under an advisory lock (flock) from the open to the close.
// Other processes logging into the same folder wait for it, so that a writer's bytes stay
// together at the file's end: a line cut short on a full disk is taken back out without
// touching another writer's lines, and the size rule deletes the file while it is held, so
// that no other writer's line goes with it. A writer that then finds its file deleted
// (its link count is 0) writes into the new one.
//
// Anyone who can read the file can lock it too (a shared lock needs only read access), and
// a writer stopped by a signal or a debugger keeps its lock: so the wait for the lock has a
// bound, and a hold that outlasts it costs lines, never the natives' time (LogFile::File).

#include "SystemContract.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>

namespace LogFile
{
namespace
{
// How long a line waits for another program's hold on its file. Our own writers hold a
// file for a line (microseconds) or a byte dump (about 10 ms per MiB dumped on the
// reference machine), so half a second lets another process's dump of a large print job
// end, even on a board several times slower. And a native whose lines meet holds on both
// files of the printer library still returns within a second and a half, its own work
// included.
constexpr long HOLD_WAIT_MS = 500;
// The pause between two tries starts short, since our writers' holds are, and doubles up to
// this: a hold that ends is then noticed within a few milliseconds.
constexpr long FIRST_PAUSE_US = 20;
constexpr long LONGEST_PAUSE_US = 4000;

long long NowUs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void Pause(long lUs)
{
    const timespec pause{0, lUs * 1000};
    nanosleep(&pause, nullptr);
}

enum class Lock
{
    TAKEN,
    HELD_ELSEWHERE,
    NOT_SUPPORTED,  // a file system without locks (ENOLCK), or a file that takes none
};

Lock TryLock(int iFile)
{
    if (flock(iFile, LOCK_EX | LOCK_NB) == 0)
        return Lock::TAKEN;
    return errno == EWOULDBLOCK || errno == EINTR ? Lock::HELD_ELSEWHERE : Lock::NOT_SUPPORTED;
}

// The lock can only be tried, not waited for with a bound: a blocking flock ends only when
// the holder lets go (or a signal comes, and signals belong to the JVM). A file system
// without locks gets the line unguarded rather than not at all.
bool TakeTurn(File& rFile, int iFile)
{
    Lock lock = TryLock(iFile);
    if (lock == Lock::HELD_ELSEWHERE && !rFile.bHeldElsewhere) {
        const long long llDeadline = NowUs() + HOLD_WAIT_MS * 1000;
        for (long lPause = FIRST_PAUSE_US; lock == Lock::HELD_ELSEWHERE;
             lPause = std::min(2 * lPause, LONGEST_PAUSE_US)) {
            const long long llLeft = llDeadline - NowUs();
            if (llLeft <= 0)
                break;
            Pause(static_cast<long>(std::min<long long>(lPause, llLeft)));
            lock = TryLock(iFile);
        }
    }
    rFile.bHeldElsewhere = lock == Lock::HELD_ELSEWHERE;
    return !rFile.bHeldElsewhere;
}

// Opened without blocking, so that a FIFO without a reader fails at once (ENXIO) instead of
// waiting for one; anything but a regular file then writes blocking again, as it always did.
// A regular file ignores the flag, and is spared the system calls.
FileEnd OpenHeld(File& rFile, const char* strPath, int iCreate)
{
    const int iFile = open(strPath, O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | iCreate, 0666);
    rFile.hFile = NO_FILE;
    if (iFile < 0)
        return {-1, false};
    if (!TakeTurn(rFile, iFile)) {
        close(iFile);
        return {-1, false};
    }
    rFile.hFile = iFile;
    struct stat st;
    if (fstat(iFile, &st) != 0)
        return {-1, false};
    if (!S_ISREG(st.st_mode))
        fcntl(iFile, F_SETFL, fcntl(iFile, F_GETFL) & ~O_NONBLOCK);
    return {static_cast<long long>(st.st_size), st.st_nlink == 0};
}
}  // namespace

// The lock on the file is every writer's turn, whatever it holds the file for.
FileEnd OpenForAppend(File& rFile, const char* strPath, Hold) { return OpenHeld(rFile, strPath, O_CREAT); }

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

// After an append the descriptor's offset is where our own bytes end. Under the lock that is
// the file's end; without one, another writer may have appended since.
bool CutBack(Handle hFile, size_t dwBytes)
{
    const int iFile = static_cast<int>(hFile);
    const off_t end = lseek(iFile, 0, SEEK_CUR);
    struct stat st;
    return end >= static_cast<off_t>(dwBytes) && fstat(iFile, &st) == 0 && st.st_size == end &&
           ftruncate(iFile, end - static_cast<off_t>(dwBytes)) == 0;
}

// The lock on the file is the turn: it goes with the descriptor.
void CloseFile(File& rFile)
{
    close(static_cast<int>(rFile.hFile));
    rFile.hFile = NO_FILE;
}

// Deleted while still locked: a writer waiting for the lock finds the file gone once it has
// the lock, and moves to the new one.
void CloseAndDelete(File& rFile, const char* strPath)
{
    unlink(strPath);
    CloseFile(rFile);
}

// The new file is made under a name of its own, locked, and then takes the log's name in one
// step: a writer that opens the path meanwhile finds the old file, whose lock it waits for
// and which it then finds deleted, or the new one, held. Where that cannot be done the old
// file is deleted first and the new one opened as any line opens it.
FileEnd ReplaceWithNew(File& rFile, const char* strPath)
{
    const std::string strNew = std::string(strPath) + ".new";
    File newFile;
    const FileEnd end = OpenHeld(newFile, strNew.c_str(), O_CREAT | O_TRUNC);
    if (newFile.hFile != NO_FILE) {
        if (rename(strNew.c_str(), strPath) == 0) {
            CloseFile(rFile);
            rFile.hFile = newFile.hFile;
            return end;
        }
        CloseAndDelete(newFile, strNew.c_str());
    }
    CloseAndDelete(rFile, strPath);
    return OpenHeld(rFile, strPath, O_CREAT);
}
}  // namespace LogFile
