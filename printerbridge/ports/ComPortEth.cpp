/*
 * Sends and receives over POSIX IPv4 sockets for the TCP printer port. EthWrite and EthRead each
 * call OpenPort first, which keeps an existing socket or connects again from the stored host and
 * TCP port, so Init's values take effect only at the next connection. Connect resolves the host
 * and connects without blocking, waiting with a bounded poll. It then returns the socket to
 * blocking mode with the stored time-outs. Write runs WriteInPasses with EthWrite as each pass,
 * and the descriptor changes only through the abort gate so that WakeTransfers can shut it down
 * from another thread.
 */
#include "ComPortEth.h"

#include "CLog.h"
#include "ReadinessWait.h"
#include "TcpClosePause.h"
#include "TcpPortNumber.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace
{

// A negative time-out means no limit, which the socket spells as an interval of zero.
struct timeval ToTimeval(long lMilliseconds)
{
    // Zero also gives an all-zero interval, so 0 and any negative value both mean no limit. For
    // example, 1500 ms becomes 1 s and 500000 µs.
    timeval tv{};
    if (lMilliseconds < 0)
        return tv;
    tv.tv_sec = lMilliseconds / 1000;
    tv.tv_usec = (lMilliseconds % 1000) * 1000;
    return tv;
}

// The first IPv4 address of the host; a dotted address is taken as written.
bool Resolve(const char* strHost, struct in_addr& rAddress)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* pResult = nullptr;
    if (getaddrinfo(strHost, nullptr, &hints, &pResult) != 0 || pResult == nullptr)
        return false;
    // Only the first result is used, and its address is copied out before freeaddrinfo releases
    // the list.
    rAddress = reinterpret_cast<const struct sockaddr_in*>(pResult->ai_addr)->sin_addr;
    freeaddrinfo(pResult);
    return true;
}

bool SetBlocking(int iSocket, bool bBlocking, const char*& rstrError)
{
    // The current flags are read first so that only O_NONBLOCK changes.
    const int iFlags = fcntl(iSocket, F_GETFL);
    if (iFlags == -1) {
        rstrError = "Error fcntl(..., F_GETFL)";
        return false;
    }
    if (fcntl(iSocket, F_SETFL, bBlocking ? (iFlags & ~O_NONBLOCK) : (iFlags | O_NONBLOCK)) == -1) {
        rstrError = "Error fcntl(..., F_SETFL)";
        return false;
    }
    return true;
}

}  // namespace

CComPortEth::CComPortEth()
    : CComPort(PORT_TYPE_TCP), m_iSocket(-1), m_iPort(DEFAULT_TCP_PORT), m_strHost{}, m_bStreamEnded(false)
{
}

bool CComPortEth::Init(const char* strHost, int iTcpPort)
{
    ClearLastError();
    const size_t len = strlen(strHost);
    // The check leaves room for the terminator: with HOST_SIZE 256, a name of 255 characters
    // passes and one of 256 is refused.
    if (len >= HOST_SIZE) {
        SetLastError("Host name longer than %zu characters", HOST_SIZE - 1);
        return false;
    }
    if (!TcpPortNumber::IsValid(iTcpPort)) {
        SetLastError(TcpPortNumber::OUT_OF_RANGE, iTcpPort);
        return false;
    }
    // The copy takes len + 1 bytes so the terminator comes along. An open socket is left alone, so
    // the new host is used only once the port connects again.
    memcpy(m_strHost, strHost, len + 1);
    m_iPort = iTcpPort;
    return true;
}

bool CComPortEth::Open()
{
    ClearLastError();
    if (OpenPort())
        return true;
    return Fail("Open", "Open ETH Device Error");
}

bool CComPortEth::Close()
{
    // The pause between shutdown and close gives the printer time to take the last bytes
    // before the socket goes away.
    const int iSocket = m_iSocket;
    // Shutdown and close are skipped without a socket, but the pause is taken anyway.
    if (iSocket != -1)
        shutdown(iSocket, SHUT_RDWR);
    std::this_thread::sleep_for(std::chrono::milliseconds(TcpClosePause::Milliseconds()));
    // m_iSocket is cleared before close, so the member never names a released descriptor.
    SetSocket(-1);
    if (iSocket != -1)
        close(iSocket);
    return true;
}

void CComPortEth::WakeTransfers()
{
    // Shutdown only: the descriptor stays open until Close or DropConnection releases it.
    if (m_iSocket != -1)
        shutdown(m_iSocket, SHUT_RDWR);
}

bool CComPortEth::StreamEnded() { return m_bStreamEnded; }

void CComPortEth::SetSocket(int iSocket) { ExchangeGuarded(m_iSocket, iSocket); }

void CComPortEth::DropConnection() { close(ExchangeGuarded(m_iSocket, -1)); }

unsigned long CComPortEth::Write(const unsigned char* pBuffer, unsigned long dwLength, unsigned long* dwErr)
{
    // ShortBuffer is left at InPasses, so even a buffer shorter than one chunk gets the retries
    // and hooks.
    return WriteInPasses::Write(*this, pBuffer, dwLength, static_cast<unsigned long>(m_lMaxPacketSize), dwErr);
}

unsigned long CComPortEth::WritePass(const unsigned char* pBytes, unsigned long dwCount, unsigned long* dwErr)
{
    return EthWrite(pBytes, dwCount, dwErr);
}

bool CComPortEth::OnEmptyPass(unsigned long dwMoved, unsigned long dwErr, int)
{
    // After an abort, EthWrite returns at its first check, so no further pass could move a byte.
    if (Aborted())
        return false;  // no pass can go through any more
    CCLog::WriteLogP("Write", "Write Error. Written %lu additional bytes. (dwErr = %lu)", dwMoved, dwErr);
    SetLastError("Write Error---> error while writing to device");
    return true;
}

unsigned long CComPortEth::Read(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr)
{
    return EthRead(pBuffer, dwMaxCount, dwErr);
}

void CComPortEth::CleanTX() {}

void CComPortEth::CleanRX() {}

// The value is only stored: Connect alone applies time-outs, so an existing socket keeps the ones
// it got when it connected.
void CComPortEth::SetTimeoutTX(int iMilliseconds) { m_lTimeoutTX = iMilliseconds; }

void CComPortEth::SetTimeoutRX(int iMilliseconds) { m_lTimeoutRX = iMilliseconds; }

unsigned long CComPortEth::GetTimeoutRX() { return static_cast<unsigned long>(m_lTimeoutRX); }

bool CComPortEth::OpenPort()
{
    ClearLastError();
    if (m_iSocket != -1)
        return true;  // the health of an existing connection is the next transfer's to find out
    return Connect();
}

bool CComPortEth::Connect()
{
    // SOCK_CLOEXEC keeps the socket from passing into programs started with exec.
    const int iSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (iSocket == -1)
        return FailOpenPort("Error to create new socket", true);
    // The new socket is made visible under the abort gate; if an abort has already come, it is
    // closed here because Close would never see it.
    if (!StartGuarded([&] { m_iSocket = iSocket; })) {
        close(iSocket);
        return FailLogging("OpenPort", TRANSFER_ABORTED, nullptr, nullptr);
    }

    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (!Resolve(m_strHost, address.sin_addr))
        return FailOpenPort("Wrong hostname");
    // Init keeps m_iPort within 1 to 65535, so it fits the 16-bit port in network byte order.
    // Without Init it stays 9100.
    address.sin_port = htons(static_cast<uint16_t>(m_iPort));

    const char* strError = nullptr;
    if (!SetBlocking(m_iSocket, false, strError))
        return FailOpenPort(strError, true);

    // Connecting without blocking bounds the wait for a printer that never answers.
    if (connect(m_iSocket, reinterpret_cast<const struct sockaddr*>(&address), sizeof address) != 0) {
        // A non-blocking connect normally answers EINPROGRESS; an immediate success skips the wait
        // altogether.
        if (errno != EINPROGRESS)
            return FailOpenPort("Error to connect socket", true);
        // A refused connection shows as a hang-up here; the pending error below tells.
        if (ReadinessWait::WaitFor(m_iSocket, POLLOUT, CONNECT_WAIT_MS) == ReadinessWait::Readiness::NotReady)
            return FailOpenPort("Timeout or error()");
        if (Aborted())
            return FailOpenPort(TRANSFER_ABORTED);  // the shutdown ended the wait
        int iPending = 0;
        socklen_t len = sizeof iPending;
        // SO_ERROR holds the outcome of the connect that the poll only reported as finished.
        if (getsockopt(m_iSocket, SOL_SOCKET, SO_ERROR, &iPending, &len) != 0)
            return FailOpenPort("Error in connection()", true);
        if (iPending != 0) {
            errno = iPending;  // the connection's own error, such as a refusal
            return FailOpenPort("Error in connection()", true);
        }
    }

    // Blocking mode again, so that each send and recv waits only as long as the socket time-outs
    // below allow.
    if (!SetBlocking(m_iSocket, true, strError))
        return FailOpenPort(strError, true);

    const struct timeval sendTimeout = ToTimeval(m_lTimeoutTX);
    const struct timeval receiveTimeout = ToTimeval(m_lTimeoutRX);
    setsockopt(m_iSocket, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    setsockopt(m_iSocket, SOL_SOCKET, SO_RCVTIMEO, &receiveTimeout, sizeof receiveTimeout);
    return true;
}

bool CComPortEth::FailOpenPort(const char* strReason, bool bOsError)
{
    // errno is taken before Fail and Close run, since logging or closing may change it.
    if (bOsError)
        TakeOsError();
    Fail("OpenPort", strReason);
    // This Close includes the 2-second pause, so a failed connection attempt costs that long as
    // well.
    Close();
    return false;
}

unsigned long CComPortEth::EthWrite(const unsigned char* pBuffer, unsigned long dwCount, unsigned long* dwErr)
{
    // Checked before OpenPort, so no new connection is made once transfers are aborted.
    if (TransferAborted("EthWrite", dwErr))
        return 0;
    if (!OpenPort())
        return FailTransfer("EthWrite", "Open Error (Device Error)", dwErr);
    ssize_t r;
    do
        r = send(m_iSocket, pBuffer, dwCount, MSG_NOSIGNAL);
    while (r < 0 && errno == EINTR);
    if (r < 0)
        TakeOsError();
    CCLog::WriteLogP("EthWrite", "send iResult = %d", static_cast<int>(r));
    // Checked again after the send, since a shutdown from another thread ends a blocked send, and
    // its result is then dropped.
    if (TransferAborted("EthWrite", dwErr))
        return 0;
    // A partial count is returned as it is, and WriteInPasses goes on from there; a count of 0
    // counts as an empty pass.
    if (r >= 0)
        return static_cast<unsigned long>(r);
    return Fail("EthWrite", "Write Error (Device Error)", dwErr);
}

unsigned long CComPortEth::EthRead(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr)
{
    // Reset on every read, so StreamEnded describes only the latest Read.
    m_bStreamEnded = false;
    if (TransferAborted("EthRead", dwErr))
        return 0;
    if (!OpenPort())
        return FailTransfer("EthRead", "Open Error (Device Error)", dwErr);
    ssize_t r;
    do
        r = recv(m_iSocket, pBuffer, dwMaxCount, 0);
    while (r < 0 && errno == EINTR);
    if (TransferAborted("EthRead", dwErr))
        return 0;  // the shutdown ended the receive
    if (r > 0)
        return static_cast<unsigned long>(r);
    // recv returns 0 both at end of stream and for a request of zero bytes; only a nonzero request
    // means the printer closed the connection.
    if (r == 0 && dwMaxCount > 0) {
        // Every further receive on this connection would return nothing at once.
        CCLog::WriteLog("EthRead", "Read End: the printer closed the connection");
        DropConnection();
        m_bStreamEnded = true;
        return 0;
    }
    if (r == 0)
        return 0;
    // A receive that outlasts SO_RCVTIMEO also ends here, as an error with errno EAGAIN or
    // EWOULDBLOCK.
    TakeOsError();
    return Fail("EthRead", "Read Error (Device Error)", dwErr);
}
