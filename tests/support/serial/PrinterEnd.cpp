/*
 * A background thread polls the line's master descriptor together with a stop pipe. Each read is
 * appended to m_received under m_lock, and any waiters are woken. Received and WaitForBytes return
 * copies of that buffer, and Send writes back until every byte is taken. The destructor writes one
 * byte into the stop pipe so the thread returns before the pipe is closed.
 */
#include "PrinterEnd.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

PrinterEnd::PrinterEnd(int iPrinterFd) : m_iFd(iPrinterFd)
{
    if (pipe2(m_stopPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("PrinterEnd: pipe2 failed");
    // The thread starts only once the pipe exists, because Run polls the pipe's read end from its
    // first pass.
    m_thread = std::thread(&PrinterEnd::Run, this);
}

PrinterEnd::~PrinterEnd()
{
    const char cStop = 1;
    (void)!write(m_stopPipe[1], &cStop, 1);
    m_thread.join();
    close(m_stopPipe[0]);
    close(m_stopPipe[1]);
}

void PrinterEnd::Run()
{
    struct pollfd fds[2] = {{m_iFd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Stop is checked before data, so bytes still waiting on the line are not read once the
        // destructor asks to stop.
        if (fds[1].revents != 0)
            return;
        // Without POLLIN, poll would report the hang-up again at once; the short wait on the stop
        // pipe alone keeps the loop from spinning, and a stop request still cuts it short.
        if ((fds[0].revents & POLLIN) == 0) {
            // The line is hung up for a moment (no slave open); look again shortly.
            poll(&fds[1], 1, 10);
            continue;
        }
        unsigned char buffer[4096];
        const ssize_t n = read(m_iFd, buffer, sizeof buffer);
        if (n > 0) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_received.insert(m_received.end(), buffer, buffer + n);
            m_arrived.notify_all();
        }
    }
}

std::vector<unsigned char> PrinterEnd::Received() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_received;
}

std::vector<unsigned char> PrinterEnd::WaitForBytes(size_t dwCount, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The predicate covers spurious wakeups. On timeout the bytes so far are returned even if
    // there are fewer than dwCount, so callers must check the size.
    m_arrived.wait_for(lock, timeout, [&] { return m_received.size() >= dwCount; });
    return m_received;
}

void PrinterEnd::Send(const std::vector<unsigned char>& bytes)
{
    size_t dwSent = 0;
    while (dwSent < bytes.size()) {
        // A partial write advances dwSent. On EAGAIN or EINTR it waits up to 100 ms for room and
        // tries again; a zero return or any other error throws.
        const ssize_t n = write(m_iFd, bytes.data() + dwSent, bytes.size() - dwSent);
        if (n > 0) {
            dwSent += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            struct pollfd pfd = {m_iFd, POLLOUT, 0};
            poll(&pfd, 1, 100);
        } else {
            throw std::runtime_error("PrinterEnd: cannot send to the host");
        }
    }
}

void PrinterEnd::Send(const std::string& strBytes)
{
    Send(std::vector<unsigned char>(strBytes.begin(), strBytes.end()));
}
