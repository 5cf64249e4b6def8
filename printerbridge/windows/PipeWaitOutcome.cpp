/*
 * Maps a wait's result to the transport's reaction. Only the time-outs after ERROR_ACCESS_DENIED
 * and a failed write wait close the port.
 */
#include "PipeWaitOutcome.h"

namespace PipeWait
{
PipeWaitOutcome OfProbe(DWORD dwWait, DWORD dwStartError)
{
    if (dwWait == WAIT_TIMEOUT && dwStartError == ERROR_ACCESS_DENIED)
        return {"Write Error (Device Not Available 1)", true, true};
    return {nullptr, false, false};
}

PipeWaitOutcome OfWrite(DWORD dwWait, bool bResult, DWORD dwStartError)
{
    switch (dwWait) {
    case WAIT_OBJECT_0:
        if (bResult)
            return {nullptr, false, false};
        // The wait ended but GetOverlappedResult gave no count: the write failed, and the port
        // stays open.
        return {"Write Error(Overlapped)", false, false};
    case WAIT_TIMEOUT:
        if (dwStartError == ERROR_ACCESS_DENIED)
            return {"Write Error (Device Not Available 2)", true, true};
        return {"Write Timeout Error", false, false};
    case WAIT_FAILED:
        return {"Write Error (Device Not Error)", true, true};
    default:
        return {"Write Error(Overlapped)", false, false};
    }
}

PipeWaitOutcome OfRead(DWORD dwWait, bool bResult)
{
    switch (dwWait) {
    case WAIT_OBJECT_0:
        if (bResult)
            return {nullptr, false, false};
        return {"Read Error (Overlapped)", true, false};
    case WAIT_TIMEOUT:
        // A read's time-out raises the flag, unlike a write's.
        return {"Read Timeout Error", true, false};
    default:
        // Any other wait result, WAIT_FAILED included, is a plain failure that keeps the port
        // open.
        return {"Read Error", true, false};
    }
}
}  // namespace PipeWait
