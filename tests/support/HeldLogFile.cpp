/*
 * Forks a child that opens the log read-only and takes a shared flock on it, tells the parent over
 * a pipe whether it managed, then pauses until LetGo kills it. The file also holds test helpers: a
 * guard that ignores SIGPIPE while it lives, a count of this process's descriptors on a file read
 * from /proc/self/fd, a poll of up to 10 seconds, and a run of calls on a thread of their own with
 * a time limit.
 */
#include "HeldLogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <thread>

HeldLogFile::HeldLogFile(const std::string& strPath)
{
    int ready[2];
    if (pipe(ready) != 0)
        throw std::runtime_error("no pipe for the holder");
    // Flushed before the fork, so that output still buffered is not written a second time by the
    // child.
    fflush(nullptr);
    m_child = fork();
    if (m_child == 0) {
        close(ready[0]);
        const int iFile = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
        // 'h' only when both the open and the lock succeeded; any other byte makes the parent
        // throw.
        const char c = iFile >= 0 && flock(iFile, LOCK_SH) == 0 ? 'h' : 'x';
        while (write(ready[1], &c, 1) < 0 && errno == EINTR) {
        }
        for (;;)
            pause();
    }
    close(ready[1]);
    char c = 0;
    // A failed fork leaves m_child at -1 and skips the read; a child that died before writing
    // makes read return 0. Either way c stays 0 and the constructor throws.
    while (m_child > 0 && read(ready[0], &c, 1) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    if (c != 'h') {
        LetGo();
        throw std::runtime_error("the holder cannot hold " + strPath);
    }
}

// The hold ends with the process: its descriptor, which no other process shares, closes.
void HeldLogFile::LetGo()
{
    if (m_child > 0) {
        // SIGKILL because the child only pauses; reaping it means the hold is surely over when
        // LetGo returns.
        kill(m_child, SIGKILL);
        while (waitpid(m_child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    m_child = -1;
}

PipeSignalIgnored::PipeSignalIgnored() : m_pfnBefore(signal(SIGPIPE, SIG_IGN)) {}

PipeSignalIgnored::~PipeSignalIgnored() { signal(SIGPIPE, m_pfnBefore); }

int DescriptorsOn(const std::string& strPath)
{
    struct stat file
    {
    };
    if (stat(strPath.c_str(), &file) != 0)
        return 0;
    int nOpen = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        struct stat st
        {
        };
        // Device and inode are compared, so a descriptor opened through another name of the same
        // file counts too.
        nOpen += stat(entry.path().c_str(), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino ? 1 : 0;
    }
    return nOpen;
}

bool SoonTrue(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Checked once more after the deadline, so a condition that turned true at the last moment
    // still counts.
    return condition();
}

bool EndsWithin(std::chrono::milliseconds limit, const std::function<void()>& calls,
                const std::function<void()>& onLate)
{
    std::packaged_task<void()> task(calls);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    const bool bInTime = done.wait_for(limit) == std::future_status::ready;
    if (!bInTime)
        onLate();
    // Joined even when late: onLate must make the calls end, or this join blocks.
    runner.join();
    return bInTime;
}
