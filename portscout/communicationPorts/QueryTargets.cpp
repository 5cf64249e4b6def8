#include "communicationPorts/QueryTargets.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace
{
sockaddr_in Target(in_addr_t address, uint16_t wPort)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(wPort);
    target.sin_addr.s_addr = address;
    return target;
}

// The broadcast or peer address of an interface entry, or nullptr when it has none. glibc
// fills that field with the entry's own address when the kernel reports neither, and a
// query to ourselves is no broadcast, so that counts as none.
const sockaddr_in* Destination(const ifaddrs& entry)
{
    if (entry.ifa_addr == nullptr || entry.ifa_addr->sa_family != AF_INET)
        return nullptr;
    if ((entry.ifa_flags & IFF_LOOPBACK) != 0)
        return nullptr;
    const sockaddr* other = (entry.ifa_flags & IFF_POINTOPOINT) != 0 ? entry.ifa_dstaddr : entry.ifa_broadaddr;
    if (other == nullptr || other->sa_family != AF_INET)
        return nullptr;
    const auto* destination = reinterpret_cast<const sockaddr_in*>(other);
    const auto* own = reinterpret_cast<const sockaddr_in*>(entry.ifa_addr);
    if (destination->sin_addr.s_addr == own->sin_addr.s_addr)
        return nullptr;
    return destination;
}
}  // namespace

std::vector<sockaddr_in> QueryTargets(uint16_t wPort)
{
    std::vector<sockaddr_in> targets{Target(htonl(INADDR_BROADCAST), wPort)};
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return targets;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
        if (const sockaddr_in* destination = Destination(*entry))
            targets.push_back(Target(destination->sin_addr.s_addr, wPort));
    freeifaddrs(list);
    return targets;
}
