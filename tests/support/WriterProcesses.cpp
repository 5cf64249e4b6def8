/*
 * Forks nWriters children. Each child sends its standard output into its own console file, writes
 * one byte into a shared ready pipe, then blocks reading a shared gate pipe. Start waits for those
 * bytes and closes the gate's write end, so the children's reads return together and they begin at
 * once. A stop flag lives in anonymous shared memory mapped before the forks, so Stop's store
 * reaches every child. Running polls without blocking, and Wait reaps the children and reports
 * every abnormal end. The destructor stops and waits before it unmaps the flag.
 */
#include "WriterProcesses.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <stdexcept>

namespace
{
[[noreturn]] void RunChild(int iReady, int iGate, const std::string& strConsole, int nWriter,
                           const WriterProcesses::Writer& writer, const std::atomic<bool>& bStop)
{
    const int iConsole = open(strConsole.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Exit code 126 reaches Wait, which prints it as a failed writer.
    if (iConsole < 0 || dup2(iConsole, STDOUT_FILENO) < 0)
        _exit(126);
    close(iConsole);
    char c = 'r';
    while (write(iReady, &c, 1) < 0 && errno == EINTR) {
    }
    close(iReady);
    // Returns 0 at end of file, once every write end of the gate is closed.
    while (read(iGate, &c, 1) < 0 && errno == EINTR) {
    }
    close(iGate);
    writer(nWriter, bStop);
    fflush(stdout);
    // Not exit(): the parent's atexit work (the test framework's) is not the child's.
    _exit(0);
}
}  // namespace

WriterProcesses::WriterProcesses(int nWriters, const Writer& writer)
{
    void* pShared = mmap(nullptr, sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (pShared == MAP_FAILED)
        throw std::runtime_error("no shared memory for the writers");
    // Constructed in the shared mapping before any fork, so parent and children see the same flag.
    m_pbStop = new (pShared) std::atomic<bool>(false);
    int ready[2];
    int gate[2];
    if (pipe(ready) != 0 || pipe(gate) != 0)
        throw std::runtime_error("no pipes for the writers' gate");
    m_iReady = ready[0];
    m_iGate = gate[1];
    // What the parent's standard output holds unwritten would be written by every child too.
    fflush(nullptr);
    for (int n = 0; n < nWriters; ++n) {
        m_consoles.push_back(m_consoleFolder / ("writer" + std::to_string(n) + ".console"));
        const pid_t child = fork();
        if (child == 0) {
            // Closing gate[1] in each child is needed: while any copy of the write end stays open,
            // no child's read of the gate ever ends.
            close(ready[0]);
            close(gate[1]);
            RunChild(ready[1], gate[0], m_consoles.back(), n, writer, *m_pbStop);
        }
        // A failed fork stores pid 0, which Running and Wait skip, and status -1, which Wait
        // reports as not started.
        m_children.push_back(child > 0 ? child : 0);
        m_statuses.push_back(child > 0 ? 0 : -1);
    }
    // With the parent's copy closed, reading ready returns 0 once every child has written or
    // ended.
    close(ready[1]);
    close(gate[0]);
}

WriterProcesses::~WriterProcesses()
{
    Stop();
    Wait();
    munmap(m_pbStop, sizeof(std::atomic<bool>));
}

// A child that has just been forked may take a while to run at all: the gate opens once
// every writer waits at it, or has ended (its end of the pipe closed).
void WriterProcesses::Start()
{
    // m_iGate is -1 after the first Start, so the call from Wait does nothing after that.
    if (m_iGate < 0)
        return;
    char c;
    for (size_t nReady = 0; nReady < m_children.size();) {
        const ssize_t r = read(m_iReady, &c, 1);
        // Zero means every write end is closed: the remaining children ended without writing, so
        // the gate opens anyway.
        if (r == 0 || (r < 0 && errno != EINTR))
            break;
        nReady += r > 0 ? 1 : 0;
    }
    close(m_iReady);
    close(m_iGate);
    m_iGate = -1;
}

bool WriterProcesses::Running()
{
    bool bRunning = false;
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i] == 0)
            continue;
        // The status is kept for Wait; a reaped child's pid becomes 0, so it is never waited for
        // again.
        if (waitpid(m_children[i], &m_statuses[i], WNOHANG) == m_children[i])
            m_children[i] = 0;
        else
            bRunning = true;
    }
    return bRunning;
}

void WriterProcesses::Stop() { m_pbStop->store(true); }

bool WriterProcesses::Wait()
{
    // Writers still at the gate would wait for it without end.
    Start();
    bool bAllReturned = true;
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i] != 0) {
            while (waitpid(m_children[i], &m_statuses[i], 0) < 0 && errno == EINTR) {
            }
            m_children[i] = 0;
        }
        const int status = m_statuses[i];
        if (status == -1) {
            printf("writer %zu could not be started\n", i);
        } else if (WIFSIGNALED(status)) {
            printf("writer %zu ended by signal %d\n", i, WTERMSIG(status));
        } else if (WEXITSTATUS(status) != 0) {
            printf("writer %zu exited with %d\n", i, WEXITSTATUS(status));
        }
        bAllReturned = bAllReturned && status == 0;
        // Reset, so a second Wait (the destructor's) prints nothing and returns true.
        m_statuses[i] = 0;
    }
    return bAllReturned;
}

std::string WriterProcesses::Console(int nWriter) const { return ReadFile(m_consoles[nWriter]); }

long long WriterProcesses::ConsoleBytes() const
{
    // A console file that is missing adds nothing to the sum.
    long long llBytes = 0;
    for (const std::string& strConsole : m_consoles) {
        struct stat st;
        if (stat(strConsole.c_str(), &st) == 0)
            llBytes += st.st_size;
    }
    return llBytes;
}
