#include "ReadinessWait.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace ReadinessWait
{
Readiness WaitFor(int iFd, short sEvents, int iTimeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(iTimeoutMs);
    pollfd pfd{};
    pfd.fd = iFd;
    pfd.events = sEvents;
    int iLeftMs = iTimeoutMs;
    for (;;) {
        int rc = poll(&pfd, 1, iLeftMs);
        if (rc > 0) {
            if (pfd.revents & POLLNVAL)
                return Readiness::NotReady;
            return (pfd.revents & (POLLHUP | POLLERR)) ? Readiness::HungUp : Readiness::Ready;
        }
        if (rc == 0 || errno != EINTR)
            return Readiness::NotReady;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        iLeftMs = left > 0 ? static_cast<int>(left) : 0;
    }
}
}  // namespace ReadinessWait
