#pragma once
// Where the discovery query goes: the limited broadcast 255.255.255.255 first, then, in
// the order the system lists them, the broadcast address of every IPv4 interface address,
// or its peer address on a point-to-point link. Loopback interfaces get no query of their
// own, nor do addresses without a broadcast or peer address; whether an interface is up
// is not asked. When the interface list cannot be read only the limited broadcast is used.

#include <netinet/in.h>

#include <vector>

std::vector<sockaddr_in> QueryTargets(uint16_t wPort);
