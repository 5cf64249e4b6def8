/*
 * Moves the first calling thread into a new network namespace once, and accepts it only if it
 * differs from the old one and holds nothing but a loopback that is down. Its name is kept in
 * g_strPrivate, which InPrivateNetwork compares with the current thread's namespace. RunIp feeds
 * commands to "ip -batch -" in a child process.
 */
#include "PrivateNetwork.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
// thread-self, not self, because a namespace change made by unshare affects only the thread.
// Returns an empty string when the link cannot be read.
std::string NamespaceOfThisThread()
{
    char strTarget[64] = "";
    const ssize_t n = readlink("/proc/thread-self/ns/net", strTarget, sizeof strTarget - 1);
    return n > 0 ? std::string(strTarget, static_cast<size_t>(n)) : std::string();
}

// Stays empty until EnterPrivateNetwork succeeds.
std::string g_strPrivate;

bool IsFresh(std::string& strWhy)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        strWhy = std::string("cannot list interfaces: ") + strerror(errno);
        return false;
    }
    bool bFresh = true;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        const bool bDownLoopback = (entry->ifa_flags & IFF_LOOPBACK) != 0 && (entry->ifa_flags & IFF_UP) == 0;
        // getifaddrs lists an AF_PACKET entry for each interface and one entry for each address.
        // So any interface other than a down loopback, or any address at all, fails the check.
        if (!bDownLoopback || (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family != AF_PACKET)) {
            strWhy = std::string("the new namespace is not empty: it has ") + entry->ifa_name;
            bFresh = false;
        }
    }
    freeifaddrs(list);
    return bFresh;
}
}  // namespace

bool EnterPrivateNetwork(std::string& strWhy)
{
    static std::string s_strWhy;
    // The static initialiser runs once. Every later call, from any thread, gets the first result
    // and its reason, but only the first calling thread was moved.
    static const bool s_bEntered = [] {
        const std::string strBefore = NamespaceOfThisThread();
        if (strBefore.empty()) {
            s_strWhy = "cannot read /proc/thread-self/ns/net";
            return false;
        }
        if (unshare(CLONE_NEWNET) != 0) {
            s_strWhy = std::string("cannot create a network namespace (unshare: ") + strerror(errno) + "); run as root";
            return false;
        }
        const std::string strAfter = NamespaceOfThisThread();
        if (strAfter == strBefore) {
            s_strWhy = "unshare left the thread in its old network namespace";
            return false;
        }
        if (!IsFresh(s_strWhy))
            return false;
        // Set only on success, so an empty name means no private namespace.
        g_strPrivate = strAfter;
        return true;
    }();
    strWhy = s_strWhy;
    return s_bEntered;
}

bool InPrivateNetwork() { return !g_strPrivate.empty() && NamespaceOfThisThread() == g_strPrivate; }

std::string PrivateNetworkName() { return g_strPrivate; }

bool RunIp(const std::string& strCommands)
{
    // The forked child starts in the calling thread's namespace, so the commands act there. pclose
    // returns 0 only when ip exits with status 0.
    FILE* ip = popen("ip -batch -", "w");
    if (ip == nullptr)
        return false;
    fputs(strCommands.c_str(), ip);
    return pclose(ip) == 0;
}
