#pragma once
// One send on a stream socket that another thread can end: an overlapped WSASend whose wait
// watches an abort event as well as the send's own completion, with the write time-out as
// its limit.
//
// A blocking send cannot be ended from outside: shutdown and closesocket from another thread
// leave it waiting (under wine at least), and a CancelIoEx from the aborting thread misses a
// send that has not started yet. The abort event stays set once set, so an abort that comes
// before the send starts ends the wait at once just as well.
//
// A send that the limit or the abort cut short is cancelled and then waited for: the system
// reads the caller's bytes and writes into the OVERLAPPED record until the send has settled,
// so nothing of it may outlive the call. The socket must allow overlapped operations (those
// that socket() makes do).
//
// One send at a time per object: its completion event is reused.

#include <winsock2.h>

class SocketSend
{
public:
    SocketSend();
    ~SocketSend();
    SocketSend(const SocketSend&) = delete;
    SocketSend& operator=(const SocketSend&) = delete;

    // Sends as send() does: returns the count sent, with rError 0, or SOCKET_ERROR with
    // rError WSAETIMEDOUT when dwLimitMs passed first (INFINITE waits without limit),
    // WSA_OPERATION_ABORTED when hAbort was set first, or the system's code of the failure.
    // A send that went out before its cancel took counts as sent.
    int Send(SOCKET s, const char* pBytes, int iCount, DWORD dwLimitMs, HANDLE hAbort, int& rError);

private:
    WSAEVENT m_hDone;
};
