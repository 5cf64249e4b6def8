#pragma once
// One overlapped read or write at a time on a handle opened for overlapped I/O, started
// without an event so that its completion is awaited on the handle itself.
//
// The system writes a transfer's outcome into its OVERLAPPED record and its bytes into the
// caller's buffer until the transfer has settled, and CancelIo only asks for the end: so a
// transfer that is cancelled is also waited for, and one still pending is cancelled and
// waited for before the record is used again or goes away. No transfer outlives the call
// that started it, and none writes into a buffer after its caller has returned.

#include <windows.h>

class OverlappedTransfer
{
public:
    explicit OverlappedTransfer(HANDLE hFile) : m_hFile(hFile) {}
    ~OverlappedTransfer() { Settle(); }
    OverlappedTransfer(const OverlappedTransfer&) = delete;
    OverlappedTransfer& operator=(const OverlappedTransfer&) = delete;

    // Start the transfer and return the thread's error code right after the start: 0 when
    // it completed at once, ERROR_IO_PENDING while it runs, otherwise why it failed.
    DWORD StartWrite(const void* pBytes, DWORD dwCount);
    DWORD StartRead(void* pBuffer, DWORD dwCount);
    // What Wait returns when hAbort ended the wait.
    static constexpr DWORD WAIT_ABORTED = WAIT_OBJECT_0 + 1;

    // Waits on the handle (WaitForSingleObject), and with hAbort also on that event, which
    // ends the wait with WAIT_ABORTED unless the transfer has ended too.
    DWORD Wait(DWORD dwMilliseconds, HANDLE hAbort = nullptr) const;
    // The outcome, without waiting: true with the count moved, or false (the thread's error
    // code says why: ERROR_IO_INCOMPLETE while it still runs).
    bool Result(DWORD& dwMoved);
    // Cancels the transfer (CancelIo on the handle) and waits until it has settled.
    void Cancel();

private:
    DWORD Started(BOOL bDone);
    void Settle();

    HANDLE m_hFile;
    OVERLAPPED m_overlapped{};
    bool m_bPending = false;
};
