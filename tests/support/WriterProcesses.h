#pragma once
// Several processes logging into one folder at once, as two services or the 64-bit and the
// 32-bit build side by side do: each writer runs in a process of its own (fork), not a
// thread, since what the log files must survive is other processes. The writers wait at a
// gate until all of them exist, so that they start together; each one's standard output,
// where a logger reports the lines it lost, goes to a file of its own. The parent goes on
// while they run, and may ask them to stop.

#include "TempDir.h"

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class WriterProcesses
{
public:
    // Runs in the child, with the writer's number (0 to nWriters - 1) and the parent's wish
    // that it stop; the child exits with 0 when it returns. The child has the parent's
    // memory as it was at the fork: a logger set up before it logs the same way there.
    using Writer = std::function<void(int nWriter, const std::atomic<bool>& bStop)>;

    WriterProcesses(int nWriters, const Writer& writer);
    // Stops and waits for writers still running (a test that failed half way).
    ~WriterProcesses();
    WriterProcesses(const WriterProcesses&) = delete;
    WriterProcesses& operator=(const WriterProcesses&) = delete;

    // Lets all writers go at once, as soon as all of them wait at the gate.
    void Start();
    // Whether any writer has not ended yet.
    bool Running();
    // Asks the writers to finish.
    void Stop();
    // Waits until every writer has ended; true when each returned (exit status 0). What
    // went wrong with the others is printed.
    bool Wait();
    // What the writer printed on its standard output.
    std::string Console(int nWriter) const;
    // How many bytes all writers have printed so far: it grows with every line a logger
    // reports lost.
    long long ConsoleBytes() const;

private:
    TempDir m_consoleFolder;
    std::vector<std::string> m_consoles;    // the writers' standard output, a file each
    std::atomic<bool>* m_pbStop = nullptr;  // shared with the children
    int m_iReady = -1;                      // each writer writes a byte into it when it waits at the gate
    int m_iGate = -1;                       // the gate's write end: the writers go when it closes
    std::vector<pid_t> m_children;          // 0 once reaped
    std::vector<int> m_statuses;
};
