/*
 * Sends one ICMP or ICMPv6 echo request to a host over a raw socket and reports whether anything
 * came back in time, logging each step. Ping resolves the host and a wildcard local address of its
 * family, then opens and binds the socket and builds the request. Exchange posts an overlapped
 * receive on an event, sends, and waits. ProbeResources owns all of these and gives them back on
 * each return. If a receive is still posted then, it is cancelled through the caller's
 * CancelReceive, and it is left to the system if it will not settle.
 */
#include "ReachabilityProbe.h"

#include "CLog.h"

#include <mstcpip.h>

#include <cstring>
#include <memory>
#include <vector>

namespace ReachabilityProbe
{
namespace
{
const char kPing[] = "CComPortEth::Ping";
// Room for a datagram of any size that a 16-bit length allows.
constexpr DWORD RECEIVE_BUFFER_SIZE = 65535;
// The size of sockaddr_storage; the receive writes the sender's real length back.
constexpr int FROM_SIZE = 128;
constexpr DWORD TIMED_OUT_PAUSE_MS = 10;
// The IPv6 next-header value for ICMPv6, the last byte of the checksum's pseudo-header.
constexpr uint8_t NEXT_HEADER_ICMPV6 = 58;

// Writes the low byte first whatever the host's order: 0x1234 becomes 34 12.
void StoreLittleEndian(uint8_t* pField, uint16_t wValue)
{
    pField[0] = static_cast<uint8_t>(wValue & 0xFF);
    pField[1] = static_cast<uint8_t>(wValue >> 8);
}

// The receive's buffers: the system writes into them until the receive has settled.
struct PendingReceive
{
    // Allocated with the record, so a receive that never settles keeps its buffer, address and
    // OVERLAPPED alive together.
    std::vector<char> buffer = std::vector<char>(RECEIVE_BUFFER_SIZE);
    sockaddr_storage from{};
    INT iFromLength = FROM_SIZE;
    DWORD dwFlags = 0;
    WSAOVERLAPPED overlapped{};
};

// What one probe holds, given back on every way out.
struct ProbeResources
{
    explicit ProbeResources(const CancelReceive& cancelReceive) : cancel(cancelReceive) {}

    addrinfo* pHost = nullptr;
    addrinfo* pLocal = nullptr;
    SOCKET socket = INVALID_SOCKET;
    WSAEVENT event = WSA_INVALID_EVENT;
    uint8_t* pRequest = nullptr;
    // Set while a receive is posted and has not completed.
    std::unique_ptr<PendingReceive> pReceive;
    const CancelReceive& cancel;

    ~ProbeResources()
    {
        // This runs first, so the socket and the event are still open while the receive is
        // cancelled and awaited.
        if (pReceive != nullptr && !CancelledReceiveSettled()) {
            // The receive did not end when asked to (seen under emulation, where the wait
            // for it never returned): the system may still write into its buffers and set
            // its event at any time, so both are left to it for good rather than freed or
            // closed under it. The socket goes: closing it is one more reason to end.
            pReceive.release();
            event = WSA_INVALID_EVENT;
        }
        if (pHost != nullptr)
            freeaddrinfo(pHost);
        if (pLocal != nullptr)
            freeaddrinfo(pLocal);
        if (socket != INVALID_SOCKET)
            closesocket(socket);
        if (event != WSA_INVALID_EVENT)
            WSACloseEvent(event);
        if (pRequest != nullptr)
            HeapFree(GetProcessHeap(), 0, pRequest);
        // Every return of Ping, early or not, thus logs End after its Begin.
        CCLog::WriteLog(kPing, "End");
    }

    // Cancels the receive and waits, at most CANCEL_SETTLE_MS, for it to end.
    bool CancelledReceiveSettled()
    {
        cancel(socket, &pReceive->overlapped);
        // The receive's completion, cancelled or not, sets this event, since Exchange made it the
        // receive's hEvent.
        if (WaitForSingleObject(event, CANCEL_SETTLE_MS) != WAIT_OBJECT_0)
            return false;
        DWORD dwBytes = 0;
        DWORD dwFlags = 0;
        WSAGetOverlappedResult(socket, &pReceive->overlapped, &dwBytes, FALSE, &dwFlags);
        return true;
    }
};

// Posts the receive, sends the request and waits; true when anything arrived in time.
bool Exchange(ProbeResources& probe, int iFamily, DWORD dwTimeoutMs)
{
    // The receive is posted before the request goes out, so a reply already has a receive waiting
    // for it.
    std::unique_ptr<PendingReceive> pReceive = std::make_unique<PendingReceive>();
    WSABUF buffer{RECEIVE_BUFFER_SIZE, pReceive->buffer.data()};
    pReceive->overlapped.hEvent = probe.event;
    // A receive that failed to start has nothing to settle later.
    if (WSARecvFrom(probe.socket, &buffer, 1, nullptr, &pReceive->dwFlags, reinterpret_cast<sockaddr*>(&pReceive->from),
                    &pReceive->iFromLength, &pReceive->overlapped, nullptr) == 0 ||
        WSAGetLastError() == WSA_IO_PENDING)
        probe.pReceive = std::move(pReceive);

    // Bytes 6 and 7 are the echo's sequence number: the low 16 bits of the tick count, set before
    // the checksum that covers them.
    StoreLittleEndian(probe.pRequest + 6, static_cast<uint16_t>(GetTickCount() & 0xFFFF));
    uint16_t wChecksum;
    // ICMPv6's checksum also covers a pseudo-header holding the source address, which only the
    // socket's route can tell.
    if (iFamily == AF_INET6)
        wChecksum = Icmp6Checksum(probe.socket, probe.pRequest, ECHO_REQUEST_SIZE,
                                  *reinterpret_cast<const sockaddr_in6*>(probe.pHost->ai_addr));
    else
        wChecksum = IcmpChecksum(probe.pRequest, ECHO_REQUEST_SIZE);
    // The field was still zero from BuildEchoRequest when it was summed. A one's-complement sum
    // read and stored in memory order gives the right bytes on either byte order.
    memcpy(probe.pRequest + 2, &wChecksum, sizeof wChecksum);

    const DWORD dwSent = GetTickCount();
    if (sendto(probe.socket, reinterpret_cast<const char*>(probe.pRequest), ECHO_REQUEST_SIZE, 0, probe.pHost->ai_addr,
               static_cast<int>(probe.pHost->ai_addrlen)) == SOCKET_ERROR) {
        CCLog::WriteLogP(kPing, "sendto failed: %d", WSAGetLastError());
        return false;
    }

    // A time-out or a failed wait returns with any receive still posted; the destructor cancels
    // it.
    switch (WaitForSingleObject(probe.event, dwTimeoutMs)) {
    case WAIT_OBJECT_0:
        break;
    case WAIT_TIMEOUT:
        CCLog::WriteLog(kPing, "Request timed out.");
        Sleep(TIMED_OUT_PAUSE_MS);
        return false;
    default:
        CCLog::WriteLogP(kPing, "WaitForSingleObject failed: %d", static_cast<int>(GetLastError()));
        return false;
    }

    // Whatever completed the receive counts as the answer, even a failed one.
    DWORD dwReceived = 0;
    DWORD dwFlags = 0;
    if (probe.pReceive == nullptr ||
        !WSAGetOverlappedResult(probe.socket, &probe.pReceive->overlapped, &dwReceived, FALSE, &dwFlags))
        CCLog::WriteLogP(kPing, "WSAGetOverlappedResult failed: %d", WSAGetLastError());
    // Frees the settled receive, so the destructor has nothing to cancel.
    probe.pReceive.reset();
    // Unsigned subtraction survives the tick count's wrap: sent at 0xFFFFFFF0 and done at 0x10
    // gives 32 ms.
    const DWORD dwElapsed = GetTickCount() - dwSent;
    WSAResetEvent(probe.event);
    if (dwElapsed == 0)
        CCLog::WriteLogP(kPing, "Reply bytes=%d time<1ms TTL=%d", static_cast<int>(ECHO_DATA_SIZE), PROBE_TTL);
    else
        CCLog::WriteLogP(kPing, "Reply bytes=%d time=%dms TTL=%d", static_cast<int>(ECHO_DATA_SIZE),
                         static_cast<int>(dwElapsed), PROBE_TTL);
    return true;
}
}  // namespace

// A null host asks for the family's wildcard address, for bind, and service "0" gives port 0. The
// caller frees the list with freeaddrinfo.
addrinfo* ResolveAddress(const char* strHost, int iFamily)
{
    addrinfo hints{};
    hints.ai_family = iFamily;
    hints.ai_flags = strHost == nullptr ? AI_PASSIVE : 0;
    addrinfo* pResult = nullptr;
    const int iError = getaddrinfo(strHost, "0", &hints, &pResult);
    if (iError != 0) {
        CCLog::WriteLogP("ResolveAddress", "Invalid address %s, getaddrinfo failed: %d",
                         strHost != nullptr ? strHost : "(null)", iError);
        return nullptr;
    }
    return pResult;
}

uint16_t IcmpChecksum(const void* pBytes, size_t dwLength)
{
    const uint8_t* p = static_cast<const uint8_t*>(pBytes);
    uint32_t dwSum = 0;
    for (; dwLength > 1; p += 2, dwLength -= 2) {
        uint16_t wWord;
        memcpy(&wWord, p, sizeof wWord);
        dwSum += wWord;
    }
    // An odd last byte is summed as a word whose second byte is zero.
    if (dwLength == 1) {
        const uint8_t last[2] = {*p, 0};
        uint16_t wWord;
        memcpy(&wWord, last, sizeof wWord);
        dwSum += wWord;
    }
    // Folds the carries back in twice: 0x2FFFE becomes 0x10000, then 0x10001, whose low half
    // 0x0001 inverts to 0xFFFE.
    dwSum = (dwSum >> 16) + (dwSum & 0xFFFF);
    dwSum += dwSum >> 16;
    return static_cast<uint16_t>(~dwSum);
}

bool QueryRoutingInterface(SOCKET s, const sockaddr_in6& destination, in6_addr& source)
{
    char answer[128] = {};
    DWORD dwBytes = 0;
    // Asks the stack which local address it would use to reach the destination; an answer shorter
    // than sockaddr_in6 counts as none.
    if (WSAIoctl(s, SIO_ROUTING_INTERFACE_QUERY, const_cast<sockaddr_in6*>(&destination), sizeof destination, answer,
                 sizeof answer, &dwBytes, nullptr, nullptr) == SOCKET_ERROR ||
        dwBytes < sizeof(sockaddr_in6))
        return false;
    sockaddr_in6 local;
    memcpy(&local, answer, sizeof local);
    source = local.sin6_addr;
    return true;
}

uint16_t Icmp6Checksum(SOCKET s, const uint8_t* pMessage, size_t dwLength, const sockaddr_in6& destination,
                       const RoutingQuery& query)
{
    in6_addr source{};
    // Without a source address the checksum cannot be formed, and 0xFFFF is sent in its place.
    if (!query(s, destination, source))
        return 0xFFFF;
    // Source, destination, the length as 32 bits in network order, three zeros and the next
    // header; then the message, whose odd last byte the checksum pads with a zero.
    std::vector<uint8_t> data(40 + dwLength);
    memcpy(data.data(), &source, 16);
    memcpy(data.data() + 16, &destination.sin6_addr, 16);
    const uint32_t dwNetworkLength = htonl(static_cast<uint32_t>(dwLength));
    memcpy(data.data() + 32, &dwNetworkLength, 4);
    data[39] = NEXT_HEADER_ICMPV6;
    memcpy(data.data() + 40, pMessage, dwLength);
    return IcmpChecksum(data.data(), data.size());
}

// Type 128 for ICMPv6 or 8 for ICMP, with code and checksum zero, the identifier at byte 4, and
// data of a fixed fill byte that differs by family.
void BuildEchoRequest(int iFamily, uint16_t wIdentifier, uint8_t (&request)[ECHO_REQUEST_SIZE])
{
    memset(request, 0, sizeof request);
    request[0] = iFamily == AF_INET6 ? 128 : 8;
    StoreLittleEndian(request + 4, wIdentifier);
    memset(request + 8, iFamily == AF_INET6 ? 0x23 : 0x45, ECHO_DATA_SIZE);
}

// CancelIoEx with the receive's OVERLAPPED cancels that request only, not others on the socket.
void CancelWithSystem(SOCKET s, WSAOVERLAPPED* pOverlapped) { CancelIoEx(reinterpret_cast<HANDLE>(s), pOverlapped); }

bool Ping(const char* strHost, DWORD dwTimeoutMs, const CancelReceive& cancel)
{
    CCLog::WriteLog(kPing, "Begin");
    ProbeResources probe(cancel);

    probe.pHost = ResolveAddress(strHost, AF_UNSPEC);
    if (probe.pHost == nullptr) {
        CCLog::WriteLogP(kPing, "bad name %s", strHost);
        return false;
    }
    const int iFamily = probe.pHost->ai_family;
    const int iProtocol = iFamily == AF_INET6 ? IPPROTO_ICMPV6 : IPPROTO_ICMP;

    probe.pLocal = ResolveAddress(nullptr, iFamily);
    if (probe.pLocal == nullptr) {
        CCLog::WriteLog(kPing, "Unable to obtain the bind address!");
        return false;
    }

    probe.socket = socket(iFamily, SOCK_RAW, iProtocol);
    if (probe.socket == INVALID_SOCKET) {
        CCLog::WriteLogP(kPing, "socket failed: %d", WSAGetLastError());
        return false;
    }
    const int iTtl = PROBE_TTL;
    setsockopt(probe.socket, IPPROTO_IP, IP_TTL, reinterpret_cast<const char*>(&iTtl), sizeof iTtl);

    probe.pRequest = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, ECHO_REQUEST_SIZE));
    if (probe.pRequest == nullptr) {
        CCLog::WriteLogP(kPing, "HeapAlloc failed: %d", static_cast<int>(GetLastError()));
        return false;
    }
    // The identifier is the low 16 bits of the process id.
    BuildEchoRequest(iFamily, static_cast<uint16_t>(GetCurrentProcessId() & 0xFFFF),
                     *reinterpret_cast<uint8_t(*)[ECHO_REQUEST_SIZE]>(probe.pRequest));

    if (bind(probe.socket, probe.pLocal->ai_addr, static_cast<int>(probe.pLocal->ai_addrlen)) == SOCKET_ERROR) {
        CCLog::WriteLogP(kPing, "bind failed: %d", WSAGetLastError());
        return false;
    }
    probe.event = WSACreateEvent();
    if (probe.event == WSA_INVALID_EVENT) {
        CCLog::WriteLogP(kPing, "WSACreateEvent failed: %d", WSAGetLastError());
        return false;
    }

    return Exchange(probe, iFamily, dwTimeoutMs);
}
}  // namespace ReachabilityProbe
