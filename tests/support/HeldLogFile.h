#pragma once
// Another program holding a log file, as anyone who can read the log can: a child process
// opens the file for reading and takes a shared lock on it (flock), and keeps it until the
// test lets it go. The loggers must not wait for such a hold for long, and their lines come
// back once it ends.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

class HeldLogFile
{
public:
    // Returns once the child holds the file, which must exist; throws when it cannot.
    explicit HeldLogFile(const std::string& strPath);
    ~HeldLogFile() { LetGo(); }
    HeldLogFile(const HeldLogFile&) = delete;
    HeldLogFile& operator=(const HeldLogFile&) = delete;

    // The child ends, and its hold with it; returns once it has. Repeating it does nothing.
    void LetGo();

private:
    pid_t m_child = -1;
};

// Ignores SIGPIPE while it lives, as the JVM does: a write into a FIFO whose reader has gone
// then fails instead of ending the process.
class PipeSignalIgnored
{
public:
    PipeSignalIgnored();
    ~PipeSignalIgnored();
    PipeSignalIgnored(const PipeSignalIgnored&) = delete;
    PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

private:
    void (*m_pfnBefore)(int);
};

// How many descriptors of this process are open on the file: a line of ours that tries the
// file's lock again and again keeps it open meanwhile.
int DescriptorsOn(const std::string& strPath);

// Waits up to 10 s for the condition to hold (a line of ours that meets the hold, seen by
// DescriptorsOn); whether it does.
bool SoonTrue(const std::function<bool()>& condition);

// Runs the calls on a thread of their own and waits for them, at most limit. Calls that
// would wait without end for a holder would hang the test: when the limit passes, onLate
// runs (it lets the holder go, so that they end), and the result is false.
bool EndsWithin(std::chrono::milliseconds limit, const std::function<void()>& calls,
                const std::function<void()>& onLate);
