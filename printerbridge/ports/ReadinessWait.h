#pragma once
// Waiting until a descriptor can be read or written, with a time-out in milliseconds.
// poll() rather than select(): a JVM process easily holds more than FD_SETSIZE (1024)
// descriptors, and select() cannot take those.

#include <algorithm>
#include <climits>

namespace ReadinessWait
{
// A port's time-out as the waits use it: a negative time-out waits not at all, and none
// waits longer than INT_MAX milliseconds (about 24.8 days).
inline int ClampTimeoutMs(long lMilliseconds)
{
    return static_cast<int>(std::clamp<long long>(lMilliseconds, 0, INT_MAX));
}

enum class Readiness
{
    Ready,     // ready for the events asked for
    HungUp,    // the line reports a hang-up or an error (an unplugged adapter, a closed far end)
    NotReady,  // the time passed, or the wait itself failed
    Woken,     // the wake-up descriptor became readable first
};

// Waits until the descriptor is ready for the events (POLLIN or POLLOUT) within iTimeoutMs
// (0: test without waiting). A signal does not end the wait early: it resumes with the time
// left. A readable iWakeFd (-1: none) ends the wait at once, also when iFd is -1 (a plain
// pause that can be woken).
Readiness WaitFor(int iFd, short sEvents, int iTimeoutMs, int iWakeFd = -1);
}  // namespace ReadinessWait
