#pragma once
// What the Windows USB transport makes of a wait for one of its pipe transfers: the reason
// it keeps in the last-error text, whether it raises the error flag and whether it closes
// its pipes. The driver's one sign that the printer is gone is a transfer that stays
// incomplete with ERROR_ACCESS_DENIED; a wait that fails outright counts as gone too. Every
// other failure moves nothing this time and leaves the port as it is, except that a read
// raises the flag for all of them, its time-out included.

#include <windows.h>

struct PipeWaitOutcome
{
    const char* strError;  // nullptr when the transfer went through
    bool bRaiseFlag;
    bool bClosePort;
};

namespace PipeWait
{
// The zero-byte write that probes the write pipe before each chunk: it finds the printer
// gone when the wait timed out and the write had failed with ERROR_ACCESS_DENIED; any other
// probe lets the chunk's write go on (strError nullptr), a time-out included, since a busy
// printer may not take even an empty write within the probe's few milliseconds.
PipeWaitOutcome OfProbe(DWORD dwWait, DWORD dwStartError);

// dwWait: what WaitForSingleObject returned; bResult: whether GetOverlappedResult then
// gave the count; dwStartError: the thread's error code right after WriteFile.
PipeWaitOutcome OfWrite(DWORD dwWait, bool bResult, DWORD dwStartError);
PipeWaitOutcome OfRead(DWORD dwWait, bool bResult);
}  // namespace PipeWait
