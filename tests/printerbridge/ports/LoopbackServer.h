#pragma once
// A listening TCP socket on 127.0.0.1 that plays the printer for the transport's tests.
// Connections wait in the backlog until the test accepts them, so a test can connect
// first and then talk to the printer's side synchronously.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

class LoopbackServer
{
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return m_iPort; }

    // The next connection, or -1 when none arrives within iTimeoutMs. The test owns the fd.
    int Accept(int iTimeoutMs = 5000);

    // Reads until iCount bytes have arrived, the peer closes or iTimeoutMs pass.
    static std::string ReadAll(int iFd, size_t dwCount, int iTimeoutMs = 5000);
    static void Send(int iFd, const std::string& strBytes);
    // Closes with SO_LINGER 0, so the peer gets a reset.
    static void Reset(int iFd);
    // Waits until the connection, which nobody reads, takes no more bytes: what waits in its
    // receive queue stays the same over two seconds (for a while after it fills, the kernel
    // packs the queued bytes tighter and lets a few more in, at growing intervals). Its
    // sender then waits for room. False when that does not happen within iTimeoutMs.
    static bool AwaitFull(int iFd, int iTimeoutMs);

private:
    int m_iListener = -1;
    int m_iPort = 0;
};

// A port on 127.0.0.1 where nothing listens (taken from a socket that is closed again).
int UnusedLoopbackPort();
