/*
 * Each start first settles the previous transfer: its outcome is read, or, if it is still pending,
 * it is cancelled and waited for. The record is then cleared, so the new transfer has no event and
 * offset 0, and the handle itself becomes what Wait watches. m_bPending tells whether a transfer
 * may still be running.
 */
#include "OverlappedTransfer.h"

DWORD OverlappedTransfer::StartWrite(const void* pBytes, DWORD dwCount)
{
    Settle();
    m_overlapped = OVERLAPPED{};
    return Started(WriteFile(m_hFile, pBytes, dwCount, nullptr, &m_overlapped));
}

DWORD OverlappedTransfer::StartRead(void* pBuffer, DWORD dwCount)
{
    Settle();
    m_overlapped = OVERLAPPED{};
    return Started(ReadFile(m_hFile, pBuffer, dwCount, nullptr, &m_overlapped));
}

DWORD OverlappedTransfer::Started(BOOL bDone)
{
    const DWORD dwError = bDone ? 0 : GetLastError();
    // Only a pending start leaves something to cancel; a result of 0 or a real failure has already
    // ended.
    m_bPending = dwError == ERROR_IO_PENDING;
    return dwError;
}

DWORD OverlappedTransfer::Wait(DWORD dwMilliseconds, HANDLE hAbort) const
{
    if (hAbort == nullptr)
        return WaitForSingleObject(m_hFile, dwMilliseconds);
    const HANDLE handles[] = {m_hFile, hAbort};
    // With bWaitAll FALSE the lowest signalled index wins, so a finished transfer beats an abort
    // set at the same moment.
    return WaitForMultipleObjects(2, handles, FALSE, dwMilliseconds);
}

bool OverlappedTransfer::Result(DWORD& dwMoved)
{
    dwMoved = 0;
    const BOOL bDone = GetOverlappedResult(m_hFile, &m_overlapped, &dwMoved, FALSE);
    if (bDone || GetLastError() != ERROR_IO_INCOMPLETE)
        m_bPending = false;
    return bDone != FALSE;
}

void OverlappedTransfer::Cancel()
{
    if (!m_bPending)
        return;
    // Without a handle that takes the request nothing can be running on it.
    if (CancelIo(m_hFile)) {
        DWORD dwMoved = 0;
        GetOverlappedResult(m_hFile, &m_overlapped, &dwMoved, TRUE);
    }
    m_bPending = false;
}

void OverlappedTransfer::Settle()
{
    DWORD dwMoved = 0;
    Result(dwMoved);  // a transfer that has ended needs no cancelling
    Cancel();
}
