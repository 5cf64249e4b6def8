/*
 * Send starts an overlapped WSASend and returns at once if it completes immediately. Otherwise it
 * waits on the object's own event and on the abort handle, and cancels on anything but completion.
 * In every case it collects the final result before the stack's OVERLAPPED goes out of scope.
 */
#include "SocketSend.h"

SocketSend::SocketSend() : m_hDone(WSACreateEvent()) {}

SocketSend::~SocketSend()
{
    if (m_hDone != WSA_INVALID_EVENT)
        WSACloseEvent(m_hDone);
}

int SocketSend::Send(SOCKET s, const char* pBytes, int iCount, DWORD dwLimitMs, HANDLE hAbort, int& rError)
{
    WSAOVERLAPPED overlapped{};
    overlapped.hEvent = m_hDone;
    // Reset because the event is reused across sends; a leftover signal would end the next wait
    // early.
    WSAResetEvent(m_hDone);
    WSABUF buffer{static_cast<ULONG>(iCount), const_cast<char*>(pBytes)};
    DWORD dwSent = 0;
    if (WSASend(s, &buffer, 1, &dwSent, 0, &overlapped, nullptr) == 0) {
        rError = 0;
        return static_cast<int>(dwSent);
    }
    rError = WSAGetLastError();
    if (rError != WSA_IO_PENDING)
        return SOCKET_ERROR;

    const HANDLE handles[2] = {m_hDone, hAbort};
    const DWORD dwWait = WaitForMultipleObjects(2, handles, FALSE, dwLimitMs);
    // This covers the time-out, the abort and a failed wait alike.
    if (dwWait != WAIT_OBJECT_0)
        CancelIoEx(reinterpret_cast<HANDLE>(s), &overlapped);
    // Also after a cancel: the send has settled only once its result is in.
    DWORD dwFlags = 0;
    if (WSAGetOverlappedResult(s, &overlapped, &dwSent, TRUE, &dwFlags)) {
        rError = 0;
        return static_cast<int>(dwSent);
    }
    rError = WSAGetLastError();
    // Only a time-out is remapped; an aborted send keeps WSA_OPERATION_ABORTED.
    if (dwWait == WAIT_TIMEOUT && rError == WSA_OPERATION_ABORTED)
        rError = WSAETIMEDOUT;  // what a blocking send reports when its time-out passes
    return SOCKET_ERROR;
}
