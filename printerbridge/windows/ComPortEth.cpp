/*
 * Implements the TCP port over a Windows socket. Init only stores the host and port. OpenPort
 * takes the in-use mark, probes the host and connects without blocking, and ClosePort closes the
 * socket, drops the mark and pauses. Write splits data into passes through WriteInPasses, and each
 * pass is one EthWrite; Read and CleanRX poll the socket with select before each recv. EthWrite
 * and EthRead share Reconnect, TransferAborted and Moved, which turn a send or receive result into
 * a count, a logged reason and, for a lost connection, a closed port. In this file m_iSocket is
 * changed only through StartGuarded and ExchangeGuarded.
 */
#include "ComPortEth.h"

#include "CLog.h"
#include "InUseMark.h"
#include "ReachabilityProbe.h"
#include "TcpPortNumber.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
constexpr DWORD READ_POLL_MS = 10;
constexpr int CLEAN_READ_SIZE = 1024;

// Asks select, with a zero timeval so it never waits, whether a recv would not block; a connection
// the peer closed also counts as readable, and its recv then returns 0. rPollError is written only
// when select fails, so the caller must start it at 0; false with it unchanged means nothing has
// arrived yet.
bool IsReadable(SOCKET s, int& rPollError)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval noWait{0, 0};
    const int r = select(0, &readable, nullptr, nullptr, &noWait);
    if (r == SOCKET_ERROR)
        rPollError = WSAGetLastError();
    return r > 0;
}

// On Windows the socket time-out options take a DWORD of milliseconds, so a negative value becomes
// a very large wait. A failure is only logged, and the socket keeps its former time-out.
void SetSocketTimeout(SOCKET s, int iOption, long lMilliseconds, const char* strFunction)
{
    const DWORD dwMilliseconds = static_cast<DWORD>(lMilliseconds);
    if (setsockopt(s, SOL_SOCKET, iOption, reinterpret_cast<const char*>(&dwMilliseconds), sizeof dwMilliseconds) ==
        SOCKET_ERROR)
        CCLog::WriteLog(strFunction, "setsockopt SOCKET_ERROR");
}

// FIONBIO with 1 makes the socket non-blocking and 0 makes it blocking again; the result of
// ioctlsocket is not checked.
void SetBlocking(SOCKET s, bool bBlocking)
{
    u_long ulNonBlocking = bBlocking ? 0 : 1;
    ioctlsocket(s, FIONBIO, &ulNonBlocking);
}
}  // namespace

// The event is manual-reset (TRUE) and starts unsignalled, so once WakeTransfers sets it, it stays
// set for every wait that follows.
CComPortEth::CComPortEth()
    : CComPort(PORT_TYPE_TCP),
      m_lProbeTimeout(PROBE_TIMEOUT_MS),
      m_strHost{},
      m_iPort(0),
      m_iSocket(INVALID_SOCKET),
      m_addrServer{},
      m_hAbort(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_bStreamEnded(false)
{
    // Only the send time-out gets a default here; the receive time-out keeps whatever CComPort
    // gives it.
    m_lTimeoutTX = DEFAULT_TIMEOUT_TX_MS;
    // Each port starts Windows Sockets for itself; the count it adds is never given back,
    // so sockets work for the rest of the process whatever other code does.
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
}

CComPortEth::~CComPortEth()
{
    // CreateEventA gives null on failure, which is why this check is needed.
    if (m_hAbort != nullptr)
        CloseHandle(m_hAbort);
}

bool CComPortEth::Init(const char* strHost, int iTcpPort)
{
    static const char* const kFunction = "CComPortEth::Init";
    ClearLastError();
    CCLog::WriteLogP(kFunction, "Begin (%s:%d)", strHost, iTcpPort);
    const size_t len = strlen(strHost);
    // HOST_SIZE is 255, so at most 254 characters fit with the terminator: a 255-character name
    // gives len 255 and is refused.
    if (len >= sizeof m_strHost) {
        SetLastError("Host name longer than %d characters", static_cast<int>(sizeof m_strHost - 1));
        CCLog::WriteLog(kFunction, m_strLastError);
        return false;
    }
    if (!TcpPortNumber::IsValid(iTcpPort)) {
        SetLastError(TcpPortNumber::OUT_OF_RANGE, iTcpPort);
        CCLog::WriteLog(kFunction, m_strLastError);
        return false;
    }
    // Copying len + 1 bytes brings the terminator along.
    memcpy(m_strHost, strHost, len + 1);
    m_iPort = iTcpPort;
    CCLog::WriteLog(kFunction, "End");
    return true;
}

bool CComPortEth::Open()
{
    static const char* const kFunction = "CComPortEth::Open";
    CCLog::WriteLog(kFunction, "Begin");
    ClearLastError();
    if (!OpenPort()) {
        return Fail(kFunction, "Open ETH Device Error");
    }
    CCLog::WriteLog(kFunction, "End");
    return true;
}

bool CComPortEth::Close()
{
    static const char* const kFunction = "CComPortEth::Close";
    CCLog::WriteLog(kFunction, "Begin");
    ClearLastError();
    ClosePort();
    CCLog::WriteLog(kFunction, "End");
    return true;
}

unsigned long CComPortEth::Write(const unsigned char* pBuffer, unsigned long dwLength, unsigned long* dwErr)
{
    static const char* const kFunction = "CComPortEth::Write";
    CCLog::WriteLog(kFunction, "Begin");
    ClearLastError();
    // Keeping the pass size at least 1 means a packet size of 0 or below still moves one byte per
    // pass.
    const unsigned long dwMaxPass = static_cast<unsigned long>(std::max(1L, m_lMaxPacketSize));
    const unsigned long dwSent =
        WriteInPasses::Write(*this, pBuffer, dwLength, dwMaxPass, dwErr, WriteInPasses::ShortBuffer::OneCall);
    // A write of one call ends as that call did; one in passes shows its flag only when raised.
    if (*dwErr != 0 || dwLength < dwMaxPass)
        CCLog::WriteLogP(kFunction, "End (%d,%d)", static_cast<int>(dwSent), static_cast<int>(*dwErr));
    else
        CCLog::WriteLogP(kFunction, "End (%d)", static_cast<int>(dwSent));
    return dwSent;
}

// WriteInPasses calls this once per pass. Each pass checks for an abort and connects again if
// needed, so a write can reconnect partway through.
unsigned long CComPortEth::WritePass(const unsigned char* pBytes, unsigned long dwCount, unsigned long* dwErr)
{
    return EthWrite(pBytes, dwCount, dwErr);
}

unsigned long CComPortEth::Read(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr)
{
    static const char* const kFunction = "CComPortEth::Read";
    CCLog::WriteLog(kFunction, "Begin");
    ClearLastError();
    // Cleared on every Read, so StreamEnded reports only the latest read.
    m_bStreamEnded = false;
    const unsigned long dwRead = EthRead(pBuffer, dwMaxCount, dwErr);
    CCLog::WriteLogP(kFunction, "End (%d,%d)", static_cast<int>(dwRead), static_cast<int>(*dwErr));
    return dwRead;
}

// Sent bytes cannot be called back from a socket.
void CComPortEth::CleanTX()
{
    CCLog::WriteLog("CComPortEth::CleanTX", "Begin");
    ClearLastError();
    CCLog::WriteLog("CComPortEth::CleanTX", "End");
}

void CComPortEth::CleanRX()
{
    CCLog::WriteLog("CComPortEth::CleanRX", "Begin");
    ClearLastError();
    EthCleanRead();
    CCLog::WriteLog("CComPortEth::CleanRX", "End");
}

void CComPortEth::SetTimeoutTX(int iMilliseconds)
{
    CCLog::WriteLogP("CComPortEth::SetTimeoutTX", "Begin (%d)", iMilliseconds);
    ClearLastError();
    // Only stored; the next EthWrite turns it into the send's limit.
    m_lTimeoutTX = iMilliseconds;
    CCLog::WriteLog("CComPortEth::SetTimeoutTX", "End");
}

void CComPortEth::SetTimeoutRX(int iMilliseconds)
{
    CCLog::WriteLogP("CComPortEth::SetTimeoutRX", "Begin (%d)", iMilliseconds);
    ClearLastError();
    // The next EthRead uses this value twice: as the deadline of its poll loop and as the socket's
    // SO_RCVTIMEO.
    m_lTimeoutRX = iMilliseconds;
    CCLog::WriteLog("CComPortEth::SetTimeoutRX", "End");
}

// A negative time-out reads back as the largest value: a wait without end, as it acts.
unsigned long CComPortEth::GetTimeoutRX()
{
    ClearLastError();
    return static_cast<unsigned long>(m_lTimeoutRX);
}

void CComPortEth::WakeTransfers()
{
    // The event is set before the shutdown. SD_BOTH makes a recv that is blocked on another thread
    // return, but the socket stays allocated until it is closed.
    SetEvent(m_hAbort);
    if (m_iSocket != INVALID_SOCKET)
        shutdown(m_iSocket, SD_BOTH);
}

bool CComPortEth::StreamEnded() { return m_bStreamEnded; }

// The exchange takes the socket out before closing it, so m_iSocket is INVALID_SOCKET and the next
// transfer's Reconnect opens a new connection.
void CComPortEth::DropConnection() { closesocket(ExchangeGuarded(m_iSocket, INVALID_SOCKET)); }

// The order is mark, ping, socket, guarded store, connect. Each failure undoes the earlier steps
// in reverse. An already connected port returns true at once.
bool CComPortEth::OpenPort()
{
    static const char* const kFunction = "CComPortEth::OpenPort";
    if (m_iSocket != INVALID_SOCKET)
        return true;
    CCLog::WriteLog(kFunction, "Opening...");
    if (!TakeInUseMark(m_hMutex, InUseMarkKind::Tcp, m_strHost, m_iPort))
        return false;
    if (!ReachabilityProbe::Ping(m_strHost, m_lProbeTimeout)) {
        DropInUseMark(m_hMutex, kFunction);
        CCLog::WriteLog(kFunction, "Ping error");
        return false;
    }

    CCLog::WriteLog(kFunction, "Start connecting...");
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) {
        TakeOsError();
        DropInUseMark(m_hMutex, kFunction);
        CCLog::WriteLog(kFunction, "ETH Creation Socket error");
        return false;
    }
    // When StartGuarded does not store the socket, the new socket never becomes the port's: it is
    // closed here and the mark is dropped.
    if (!StartGuarded([&] { m_iSocket = s; })) {
        closesocket(s);
        DropInUseMark(m_hMutex, kFunction);
        return false;
    }
    // The connection itself takes a dotted IPv4 address only; a name gives an address that
    // cannot be reached, and the wait below runs out.
    m_addrServer = {};
    m_addrServer.sin_family = AF_INET;
    m_addrServer.sin_addr.s_addr = inet_addr(m_strHost);
    m_addrServer.sin_port = htons(static_cast<u_short>(m_iPort));

    // Only writability is watched: a refused connection shows as the wait running out.
    SetBlocking(m_iSocket, false);
    // The result is ignored because a non-blocking connect reports it would block. The outcome is
    // read afterwards through select and SO_ERROR.
    connect(m_iSocket, reinterpret_cast<const sockaddr*>(&m_addrServer), sizeof m_addrServer);
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(m_iSocket, &writable);
    // Splits milliseconds into seconds and microseconds: 500 gives {0, 500000}, and 1500 would
    // give {1, 500000}.
    timeval wait{static_cast<long>(m_lProbeTimeout / 1000), static_cast<long>(m_lProbeTimeout % 1000 * 1000)};
    // Only one socket is in the set, so 1 means it became writable. A timeout (0) or a select
    // failure falls through to the close below.
    if (select(0, nullptr, &writable, nullptr, &wait) == 1) {
        int iPending = -1;
        int len = sizeof iPending;
        // iPending starts at -1, so a getsockopt that fails counts as a failed connection.
        getsockopt(m_iSocket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&iPending), &len);
        if (iPending == 0)
            CCLog::WriteLog(kFunction, "ETH Device Connect");
        else
            TakeOsError(iPending);
        CCLog::WriteLogP(kFunction, "so_error=%d", iPending);
        if (iPending == 0) {
            // Blocking mode is restored before returning, so a later recv blocks only for as long
            // as SO_RCVTIMEO allows.
            SetBlocking(m_iSocket, true);
            return true;
        }
    }
    CCLog::WriteLog(kFunction, "ETH Device Connection Timeout error");
    SetBlocking(m_iSocket, true);
    // ClosePort also drops the mark and pauses 1500 ms, so a failed connection costs that pause
    // too.
    ClosePort();
    return false;
}

void CComPortEth::ClosePort()
{
    static const char* const kFunction = "CComPortEth::ClosePort";
    CCLog::WriteLog(kFunction, "Begin");
    // On a port that is already closed, ExchangeGuarded yields INVALID_SOCKET; closesocket then
    // fails and the error is logged, and the mark drop and pause still happen.
    if (closesocket(ExchangeGuarded(m_iSocket, INVALID_SOCKET)) == SOCKET_ERROR)
        CCLog::WriteLog(kFunction, "ETH Close Socket error");
    DropInUseMark(m_hMutex, kFunction);
    Sleep(CLOSE_PAUSE_MS);
    CCLog::WriteLog(kFunction, "End");
}

bool CComPortEth::Reconnect(const char* strFunction)
{
    // FailTransfer runs only when OpenPort fails, and its result becomes Reconnect's.
    return OpenPort() || FailTransfer(strFunction, "Open Error (Device Error)", nullptr);
}

// For example, 512 returns 512. A result of 0 logs strNothing, takes no OS error and leaves *dwErr
// alone. SOCKET_ERROR with WSAECONNRESET logs strFailed, closes the port and sets *dwErr to 1.
// SOCKET_ERROR with any other code leaves the socket open and the flag clear.
unsigned long CComPortEth::Moved(const char* strFunction, int iResult, int iError, const char* strNothing,
                                 const char* strFailed, unsigned long* dwErr)
{
    if (iResult > 0) {
        CCLog::WriteLog(strFunction, "End");
        return static_cast<unsigned long>(iResult);
    }
    if (iResult == SOCKET_ERROR)
        TakeOsError(iError);
    const char* strReason = iResult == 0 ? strNothing : strFailed;
    Fail(strFunction, strReason);
    if (iResult == SOCKET_ERROR && CloseOnLostConnection(strFunction, iError))
        *dwErr = 1;
    return 0;
}

bool CComPortEth::CloseOnLostConnection(const char* strFunction, int iError)
{
    // Only these two codes count as a lost connection; for every other code the socket stays open.
    if (iError == WSAETIMEDOUT)
        CCLog::WriteLog(strFunction, "WSAETIMEDOUT : Close port");
    else if (iError == WSAECONNRESET)
        CCLog::WriteLog(strFunction, "WSAECONNRESET : Close port");
    else
        return false;
    ClosePort();
    return true;
}

unsigned long CComPortEth::EthWrite(const unsigned char* pBuffer, unsigned long dwCount, unsigned long* dwErr)
{
    static const char* const kFunction = "CComPortEth::EthWrite";
    CCLog::WriteLog(kFunction, "Begin");
    *dwErr = 0;
    ClearLastError();
    // An empty write returns before the abort check and before Reconnect, so it never opens a
    // connection.
    if (dwCount == 0) {
        CCLog::WriteLog(kFunction, "Buffer empty");
        return 0;
    }
    // The abort is checked on both sides of the send. Before it, so that no connection is made
    // once aborted; after it, so that a send cut short reports the abort instead of its own count.
    if (TransferAborted(kFunction, dwErr))
        return 0;
    if (!Reconnect(kFunction)) {
        *dwErr = 1;
        return 0;
    }
    // The time-out as the socket's SO_SNDTIMEO took it: 0 is no limit, a negative one is
    // read as unsigned.
    const DWORD dwLimit = m_lTimeoutTX == 0 ? INFINITE : static_cast<DWORD>(m_lTimeoutTX);
    int iError = 0;
    // send takes an int, so a larger buffer is capped at INT_MAX bytes and the count that send
    // returns is what Write sees.
    const int iSent =
        m_send.Send(m_iSocket, reinterpret_cast<const char*>(pBuffer),
                    static_cast<int>(std::min<unsigned long>(dwCount, INT_MAX)), dwLimit, m_hAbort, iError);
    CCLog::WriteLogP(kFunction, "send (%d,%d)", iError, iSent);
    if (TransferAborted(kFunction, dwErr))
        return 0;
    return Moved(kFunction, iSent, iError, "Write Error", "Write Error (Generic)", dwErr);
}

unsigned long CComPortEth::EthRead(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr)
{
    static const char* const kFunction = "CComPortEth::EthRead";
    CCLog::WriteLog(kFunction, "Begin");
    *dwErr = 0;
    if (TransferAborted(kFunction, dwErr))
        return 0;
    if (!Reconnect(kFunction)) {
        *dwErr = 1;
        return 0;
    }
    // The clock starts after Reconnect, so the time spent connecting does not count against the
    // receive time-out.
    const DWORD dwStart = GetTickCount();
    int iPollError = 0;
    for (;;) {
        // AbortTransfers is seen within one poll; the shutdown it makes also ends a receive.
        if (TransferAborted(kFunction, dwErr))
            return 0;
        if (IsReadable(m_iSocket, iPollError)) {
            CCLog::WriteLog(kFunction, "Rx data available... read it");
            ClearLastError();
            // SO_RCVTIMEO is set before every recv, so a SetTimeoutRX made between reads takes
            // effect.
            SetSocketTimeout(m_iSocket, SO_RCVTIMEO, m_lTimeoutRX, kFunction);
            const int iRead = recv(m_iSocket, reinterpret_cast<char*>(pBuffer),
                                   static_cast<int>(std::min<unsigned long>(dwMaxCount, INT_MAX)), 0);
            // The error code is taken right after recv, before any logging call could replace it.
            const int iError = WSAGetLastError();
            CCLog::WriteLogP(kFunction, "recv (%d,%d)", iError, iRead);
            if (TransferAborted(kFunction, dwErr))
                return 0;
            const unsigned long dwRead = Moved(kFunction, iRead, iError, "Read Error", "Read Error (Generic)", dwErr);
            // dwMaxCount > 0 is needed because recv with a length of 0 also returns 0 without the
            // connection having ended.
            if (iRead == 0 && dwMaxCount > 0) {
                // The printer closed the connection: every further receive would find
                // nothing at once, and every send would go nowhere.
                m_bStreamEnded = true;
                DropConnection();
            }
            return dwRead;
        }
        // This is checked only when the poll found nothing readable.
        if (iPollError == WSAECONNABORTED) {
            CCLog::WriteLog(kFunction, "WSAECONNABORTED : Close port");
            ClosePort();
            *dwErr = 1;
            return 0;
        }
        // Unsigned, so that a wrap of the tick count does no harm and a negative time-out
        // waits without end.
        if (GetTickCount() - dwStart > static_cast<DWORD>(m_lTimeoutRX)) {
            Fail(kFunction, "Read Error (1)");
            return 0;
        }
        // The loop polls every 10 ms, so a read can overrun its time-out by about one poll; a
        // time-out of 0 still polls until the tick count moves.
        Sleep(READ_POLL_MS);
    }
}

// Connects again if closed, then receives and discards 1024-byte pieces for as long as data is
// already waiting; bytes that arrive after the last poll stay in the socket.
void CComPortEth::EthCleanRead()
{
    static const char* const kFunction = "CComPortEth::EthCleanRead";
    CCLog::WriteLog(kFunction, "Begin");
    if (!Reconnect(kFunction))
        return;
    int iPollError = 0;
    while (IsReadable(m_iSocket, iPollError)) {
        char scratch[CLEAN_READ_SIZE];
        const int iRead = recv(m_iSocket, scratch, sizeof scratch, 0);
        CCLog::WriteLogP(kFunction, "recv (%d,%d)", WSAGetLastError(), iRead);
        // An ended connection or an error stops the drain but leaves the socket as it is, unlike
        // EthRead.
        if (iRead == 0 || iRead == SOCKET_ERROR) {
            CCLog::WriteLog(kFunction, "End");
            return;
        }
    }
    CCLog::WriteLog(kFunction, "End (No data available)");
}
