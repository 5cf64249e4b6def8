#pragma once
// Which TCP port numbers the TCP transports take. A number outside 1 to 65535 names no
// port, and cut to the 16 bits of a socket address it would name another one (74636 is
// 9100): a second live connection to a printer that a port may hold already. Each system's
// Init refuses it with OUT_OF_RANGE as the last-error text.

namespace TcpPortNumber
{
constexpr int LOWEST = 1;
constexpr int HIGHEST = 65535;
// A printf format; the refused number is its one argument.
constexpr const char* OUT_OF_RANGE = "TCP port %d is outside 1 to 65535";

constexpr bool IsValid(int iTcpPort) { return iTcpPort >= LOWEST && iTcpPort <= HIGHEST; }
}  // namespace TcpPortNumber
