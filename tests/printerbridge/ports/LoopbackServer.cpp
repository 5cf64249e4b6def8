#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <stdexcept>

namespace
{
int Listen(int& rPort, int iBacklog)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    // Zeroed, so sin_port is 0 and bind takes a free port of the kernel's choice, which
    // getsockname then reports.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof address;
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&address), len) != 0 || listen(fd, iBacklog) != 0 ||
        getsockname(fd, reinterpret_cast<struct sockaddr*>(&address), &len) != 0)
        throw std::runtime_error("bind/listen");
    rPort = ntohs(address.sin_port);
    return fd;
}

bool WaitReadable(int iFd, int iTimeoutMs)
{
    pollfd pfd{iFd, POLLIN, 0};
    return poll(&pfd, 1, iTimeoutMs) > 0;
}
}  // namespace

LoopbackServer::LoopbackServer() { m_iListener = Listen(m_iPort, 16); }

LoopbackServer::~LoopbackServer() { close(m_iListener); }

int LoopbackServer::Accept(int iTimeoutMs)
{
    if (!WaitReadable(m_iListener, iTimeoutMs))
        return -1;
    return accept4(m_iListener, nullptr, nullptr, SOCK_CLOEXEC);
}

std::string LoopbackServer::ReadAll(int iFd, size_t dwCount, int iTimeoutMs)
{
    std::string strBytes;
    char buffer[4096];
    // Each wait gets the full time-out anew, and each read takes up to 4096 bytes, so the result
    // can run past dwCount.
    while (strBytes.size() < dwCount && WaitReadable(iFd, iTimeoutMs)) {
        ssize_t n = read(iFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        strBytes.append(buffer, static_cast<size_t>(n));
    }
    return strBytes;
}

void LoopbackServer::Send(int iFd, const std::string& strBytes)
{
    if (write(iFd, strBytes.data(), strBytes.size()) != static_cast<ssize_t>(strBytes.size()))
        throw std::runtime_error("write");
}

void LoopbackServer::Reset(int iFd)
{
    linger lingerOff{1, 0};
    setsockopt(iFd, SOL_SOCKET, SO_LINGER, &lingerOff, sizeof lingerOff);
    close(iFd);
}

bool LoopbackServer::AwaitFull(int iFd, int iTimeoutMs)
{
    constexpr int LOOK_MS = 50;
    constexpr int SAME_LOOKS = 40;
    int iQueued = 0;
    int iSameInRow = 0;
    // The first look only records the count, so success takes 41 looks and 40 naps of 50 ms, about
    // 2000 ms; with iTimeoutMs below 2000 the loop ends before that and returns false.
    for (int iWaited = 0; iWaited <= iTimeoutMs; iWaited += LOOK_MS) {
        int iNow = 0;
        if (ioctl(iFd, FIONREAD, &iNow) != 0)
            return false;
        iSameInRow = iNow > 0 && iNow == iQueued ? iSameInRow + 1 : 0;
        iQueued = iNow;
        if (iSameInRow == SAME_LOOKS)
            return true;
        poll(nullptr, 0, LOOK_MS);
    }
    return false;
}

int UnusedLoopbackPort()
{
    int iPort = 0;
    close(Listen(iPort, 1));
    return iPort;
}
