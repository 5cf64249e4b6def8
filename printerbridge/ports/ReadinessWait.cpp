/*
 * Waits with one poll() over two entries: the wake-up descriptor first, the watched one second.
 * After a signal it polls again with the time left to a deadline fixed at the start.
 */
#include "ReadinessWait.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace ReadinessWait
{
Readiness WaitFor(int iFd, short sEvents, int iTimeoutMs, int iWakeFd)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(iTimeoutMs);
    // poll() passes over entries whose descriptor is negative.
    pollfd pfds[2]{};
    pfds[0].fd = iWakeFd;
    pfds[0].events = POLLIN;
    pfds[1].fd = iFd;
    pfds[1].events = sEvents;
    const pollfd& pfd = pfds[1];
    int iLeftMs = iTimeoutMs;
    for (;;) {
        int rc = poll(pfds, 2, iLeftMs);
        // The wake-up entry is checked first, so a wake-up wins even when the watched descriptor
        // is ready too.
        if (rc > 0 && pfds[0].revents != 0)
            return Readiness::Woken;
        if (rc > 0) {
            if (pfd.revents & POLLNVAL)
                return Readiness::NotReady;
            return (pfd.revents & (POLLHUP | POLLERR)) ? Readiness::HungUp : Readiness::Ready;
        }
        if (rc == 0 || errno != EINTR)
            return Readiness::NotReady;
        // Rounded up so a wait never ends early: 0.3 ms left becomes 1 ms. A deadline already
        // passed gives 0, one last test without waiting.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        iLeftMs = left > 0 ? static_cast<int>(left) : 0;
    }
}
}  // namespace ReadinessWait
