#include "SerialDrain.h"

#include "ReadinessWait.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <climits>

namespace SerialDrain
{
namespace
{
constexpr long long BITS_PER_BYTE = 10;

bool QueuedBytes(int iFd, int& iQueued) { return ioctl(iFd, TIOCOUTQ, &iQueued) == 0; }
}  // namespace

long BoundMs(int iQueued, int iBaudrate, long lExtraMs)
{
    const long long llBits = static_cast<long long>(std::max(iQueued, 0)) * BITS_PER_BYTE * 1000;
    const long long llLineMs = iBaudrate > 0 ? (llBits + iBaudrate - 1) / iBaudrate : 0;
    return static_cast<long>(std::min<long long>(llLineMs + std::max(lExtraMs, 0L), INT_MAX));
}

Result Drain(int iFd, int iBaudrate, long lTransmitTimeoutMs, int iWakeFd)
{
    using Clock = std::chrono::steady_clock;
    int iQueued = 0;
    if (!QueuedBytes(iFd, iQueued))
        return tcdrain(iFd) == 0 ? Result::Drained : Result::Failed;

    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(BoundMs(iQueued, iBaudrate, lTransmitTimeoutMs));
    while (iQueued > 0) {
        const long long llLeftMs = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (llLeftMs <= 0)
            return Result::TimedOut;
        // Look again when what is queued now should have gone out; a line that moves is
        // seen out within a few steps, one held by the printer until the bound.
        const long lStepMs = std::clamp<long>(BoundMs(iQueued, iBaudrate, 0), 1, static_cast<long>(llLeftMs));
        if (ReadinessWait::WaitFor(-1, 0, static_cast<int>(lStepMs), iWakeFd) == ReadinessWait::Readiness::Woken)
            return Result::Woken;
        if (!QueuedBytes(iFd, iQueued))
            break;
    }
    return tcdrain(iFd) == 0 ? Result::Drained : Result::Failed;
}
}  // namespace SerialDrain
