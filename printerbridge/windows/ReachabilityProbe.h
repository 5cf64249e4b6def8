#pragma once
// The reachability probe that the Windows TCP transport sends before every connection: one
// ICMP echo request (ICMPv6 when the host's first address is IPv6) over a raw socket, and a
// bounded wait for anything at all to arrive on that socket. One request per probe, no
// retry; the answer is not examined. Opening a raw socket needs administrator rights: without
// them every probe fails ("socket failed: %d").
//
// Log lines: the probe's under "CComPortEth::Ping", the resolver's under "ResolveAddress".

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace ReachabilityProbe
{
constexpr size_t ECHO_REQUEST_SIZE = 40;
constexpr size_t ECHO_DATA_SIZE = 32;
constexpr int PROBE_TTL = 128;

// getaddrinfo with service "0", the family, socket type and protocol 0, and AI_PASSIVE
// exactly when no host is given; the caller frees the list. Null after logging the failure.
addrinfo* ResolveAddress(const char* strHost, int iFamily);

// The Internet checksum (RFC 1071) of the bytes, words read and the result meant to be stored
// in the machine's byte order.
uint16_t IcmpChecksum(const void* pBytes, size_t dwLength);

// Which local address the system would send from to reach the destination.
using RoutingQuery = std::function<bool(SOCKET, const sockaddr_in6& destination, in6_addr& source)>;
// The system's answer through SIO_ROUTING_INTERFACE_QUERY.
bool QueryRoutingInterface(SOCKET s, const sockaddr_in6& destination, in6_addr& source);

// The ICMPv6 checksum: RFC 1071 over the IPv6 pseudo-header (source from the query,
// destination, length, next header 58) and the message; 0xFFFF when the query fails.
uint16_t Icmp6Checksum(SOCKET s, const uint8_t* pMessage, size_t dwLength, const sockaddr_in6& destination,
                       const RoutingQuery& query = QueryRoutingInterface);

// The echo request for the family (AF_INET or AF_INET6) with its identifier, a sequence
// number of 0 and the checksum field at 0: type 8 or 128, code 0, 32 data bytes of 0x45 or
// 0x23. Identifier and sequence number are stored least significant byte first.
void BuildEchoRequest(int iFamily, uint16_t wIdentifier, uint8_t (&request)[ECHO_REQUEST_SIZE]);

// Asks the system to end the probe's receive when the probe is over without it.
using CancelReceive = std::function<void(SOCKET, WSAOVERLAPPED*)>;
// The system's CancelIoEx.
void CancelWithSystem(SOCKET s, WSAOVERLAPPED* pOverlapped);
// How long the probe's clean-up waits for a cancelled receive to end. One that has not ended
// by then keeps its buffers and event for good (the system may still write into them), and
// the probe returns.
constexpr DWORD CANCEL_SETTLE_MS = 1000;

// The probe: true when anything arrived within dwTimeoutMs of sending the request.
bool Ping(const char* strHost, DWORD dwTimeoutMs, const CancelReceive& cancel = CancelWithSystem);
}  // namespace ReachabilityProbe
