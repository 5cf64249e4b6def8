// The reachability probe: a real ICMP echo to 127.0.0.1 and to an address where nothing
// answers (in the private network the launcher makes), under wine. Raw ICMPv6 sockets and the
// routing-interface query do not work under wine: the ICMPv6 request and its checksum are
// checked here through the query's seam and the request builder.

#include "ReachabilityProbe.h"
#include "DetachedCall.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>

using namespace ReachabilityProbe;

namespace
{
const char kPing[] = "CComPortEth::Ping";
// The system's clocks may round a wait a millisecond short of what was asked.
constexpr long long kClockSlackMs = 5;

// Wine starts Windows Sockets for the program once.
class ProbeTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
    }

    // Raw sockets need root under wine (administrator rights on Windows).
    static bool RawSocketsAllowed()
    {
        const SOCKET s = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        if (s == INVALID_SOCKET)
            return false;
        closesocket(s);
        return true;
    }

    static long long MillisecondsOf(const std::function<void()>& fn)
    {
        const auto start = std::chrono::steady_clock::now();
        fn();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }
};

// The checksum as stored in the request, read in network byte order.
uint16_t OnTheWire(uint16_t wChecksum)
{
    uint8_t bytes[2];
    memcpy(bytes, &wChecksum, 2);
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

in6_addr Address6(const char* strText)
{
    in6_addr address{};
    inet_pton(AF_INET6, strText, &address);
    return address;
}
}  // namespace

TEST_F(ProbeTest, TheLoopbackAddressAnswers)
{
    if (!RawSocketsAllowed())
        GTEST_SKIP() << "raw sockets need root under wine";
    LogCapture log;
    EXPECT_TRUE(Ping("127.0.0.1", 500));
    const std::vector<std::string> entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], std::string(kPing) + "|Begin");
    EXPECT_TRUE(entries[1] == std::string(kPing) + "|Reply bytes=32 time<1ms TTL=128" ||
                entries[1].rfind(std::string(kPing) + "|Reply bytes=32 time=", 0) == 0)
        << entries[1];
    EXPECT_EQ(entries[2], std::string(kPing) + "|End");
}

TEST_F(ProbeTest, AHostThatDoesNotAnswerTimesOutAfterOneRequest)
{
    const char* strSilent = getenv("PB_SILENT_HOST");
    if (strSilent == nullptr || !RawSocketsAllowed())
        GTEST_SKIP() << "needs root and the launcher's private network";
    LogCapture log;
    bool bAnswered = true;
    const long long llMs = MillisecondsOf([&] { bAnswered = Ping(strSilent, 500); });
    EXPECT_FALSE(bAnswered);
    EXPECT_GE(llMs, 500 - kClockSlackMs);
    EXPECT_LT(llMs, 5000);
    const std::vector<std::string> expected = {std::string(kPing) + "|Begin",
                                               std::string(kPing) + "|Request timed out.", std::string(kPing) + "|End"};
    EXPECT_EQ(log.Entries(), expected);
}

// Under emulation a cancelled receive was seen never to end, and the probe waited for it
// for ever (and with it the open that sent the probe). A cancel that the system ignores
// plays that here: the probe still returns, after a bounded wait, and keeps the receive's
// buffers for the system.
TEST_F(ProbeTest, AReceiveThatACancelDoesNotEndHoldsTheProbeOnlyABoundedTime)
{
    const char* strSilent = getenv("PB_SILENT_HOST");
    if (strSilent == nullptr || !RawSocketsAllowed())
        GTEST_SKIP() << "needs root and the launcher's private network";
    LogCapture log;
    // A probe that never returns must fail the case, not hang the program.
    const std::string strHost = strSilent;
    std::future<bool> answered =
        CallDetached([strHost] { return Ping(strHost.c_str(), 200, [](SOCKET, WSAOVERLAPPED*) {}); });
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the probe waits for its cancelled receive without end";
    EXPECT_FALSE(answered.get());
    const std::vector<std::string> expected = {std::string(kPing) + "|Begin",
                                               std::string(kPing) + "|Request timed out.", std::string(kPing) + "|End"};
    EXPECT_EQ(log.Entries(), expected);
}

TEST_F(ProbeTest, AHostThatDoesNotResolveFailsWithItsNameAsText)
{
    LogCapture log;
    EXPECT_FALSE(Ping("%s%n.no-such-host.invalid", 500));
    const std::vector<std::string> entries = log.Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].rfind("ResolveAddress|Invalid address %s%n.no-such-host.invalid, getaddrinfo failed: ", 0), 0u)
        << entries[1];
    EXPECT_EQ(entries[2], std::string(kPing) + "|bad name %s%n.no-such-host.invalid");
    EXPECT_EQ(entries[3], std::string(kPing) + "|End");
}

TEST_F(ProbeTest, AnIpv6HostIsProbedWithIcmpv6)
{
    LogCapture log;
    const bool bAnswered = Ping("::1", 500);
    if (log.Count(kPing, "socket failed: 10043") == 1) {
        // Wine has no raw ICMPv6 sockets (WSAEPROTONOSUPPORT): the probe chose ICMPv6 and
        // fails as a process without the right to raw sockets does.
        EXPECT_FALSE(bAnswered);
    } else {
        EXPECT_TRUE(bAnswered);
    }
}

TEST_F(ProbeTest, ResolveAddressIsPassiveOnlyWithoutAHost)
{
    addrinfo* pLocal = ResolveAddress(nullptr, AF_INET);
    ASSERT_NE(pLocal, nullptr);
    EXPECT_EQ(reinterpret_cast<sockaddr_in*>(pLocal->ai_addr)->sin_addr.s_addr, htonl(INADDR_ANY));
    freeaddrinfo(pLocal);
    addrinfo* pHost = ResolveAddress("127.0.0.1", AF_UNSPEC);
    ASSERT_NE(pHost, nullptr);
    EXPECT_EQ(pHost->ai_family, AF_INET);
    EXPECT_EQ(reinterpret_cast<sockaddr_in*>(pHost->ai_addr)->sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    freeaddrinfo(pHost);
}

TEST(IcmpChecksum, IsTheInternetChecksumInNetworkOrder)
{
    struct Case
    {
        const char* strWhat;
        std::vector<uint8_t> bytes;
        uint16_t wExpected;  // as read from the wire
    };
    std::vector<uint8_t> echo = {8, 0, 0, 0, 0x02, 0x01, 0, 0};
    echo.insert(echo.end(), 32, 0x45);
    const Case cases[] = {
        {"the example of RFC 1071", {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, 0x220D},
        {"an odd last byte counts as if a zero followed", {0x01}, 0xFEFF},
        {"nothing", {}, 0xFFFF},
        {"an echo request with identifier 0x0102", echo, 0xA1AA},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnTheWire(IcmpChecksum(c.bytes.data(), c.bytes.size())), c.wExpected) << c.strWhat;
}

TEST(IcmpChecksum, OfARequestWithItsChecksumIsZero)
{
    uint8_t request[ECHO_REQUEST_SIZE];
    BuildEchoRequest(AF_INET, 0xBEEF, request);
    request[6] = 0x34;
    request[7] = 0x12;
    const uint16_t wChecksum = IcmpChecksum(request, sizeof request);
    memcpy(request + 2, &wChecksum, 2);
    EXPECT_EQ(IcmpChecksum(request, sizeof request), 0);
}

TEST(EchoRequest, HoldsTypeIdentifierAndDataOfItsFamily)
{
    struct Case
    {
        int iFamily;
        uint8_t type;
        uint8_t data;
    };
    for (const Case& c : {Case{AF_INET, 8, 0x45}, Case{AF_INET6, 128, 0x23}}) {
        uint8_t request[ECHO_REQUEST_SIZE];
        memset(request, 0xAA, sizeof request);
        BuildEchoRequest(c.iFamily, 0x1234, request);
        const std::vector<uint8_t> head(request, request + 8);
        EXPECT_EQ(head, (std::vector<uint8_t>{c.type, 0, 0, 0, 0x34, 0x12, 0, 0})) << c.iFamily;
        EXPECT_EQ(std::vector<uint8_t>(request + 8, request + 40), std::vector<uint8_t>(32, c.data)) << c.iFamily;
    }
}

TEST(Icmp6Checksum, CoversThePseudoHeaderWithTheRoutedSourceAddress)
{
    uint8_t request[ECHO_REQUEST_SIZE];
    BuildEchoRequest(AF_INET6, 0x0102, request);
    struct Case
    {
        const char* strSource;
        const char* strDestination;
        uint16_t wExpected;  // computed apart, in network order
    };
    for (const Case& c : {Case{"::1", "::1", 0x4B68}, Case{"fe80::1", "2001:db8::2", 0x1F2D}}) {
        sockaddr_in6 destination{};
        destination.sin6_family = AF_INET6;
        destination.sin6_addr = Address6(c.strDestination);
        const SOCKET marker = static_cast<SOCKET>(77);
        bool bAsked = false;
        const RoutingQuery query = [&](SOCKET s, const sockaddr_in6& asked, in6_addr& source) {
            bAsked = s == marker && memcmp(&asked.sin6_addr, &destination.sin6_addr, 16) == 0;
            source = Address6(c.strSource);
            return true;
        };
        const uint16_t wChecksum = Icmp6Checksum(marker, request, sizeof request, destination, query);
        EXPECT_TRUE(bAsked) << c.strDestination;
        EXPECT_EQ(OnTheWire(wChecksum), c.wExpected) << c.strSource << " to " << c.strDestination;
    }
}

TEST(Icmp6Checksum, IsAllOnesWhenTheRouteCannotBeFound)
{
    uint8_t request[ECHO_REQUEST_SIZE];
    BuildEchoRequest(AF_INET6, 0x0102, request);
    sockaddr_in6 destination{};
    destination.sin6_family = AF_INET6;
    const RoutingQuery noRoute = [](SOCKET, const sockaddr_in6&, in6_addr&) { return false; };
    EXPECT_EQ(Icmp6Checksum(INVALID_SOCKET, request, sizeof request, destination, noRoute), 0xFFFF);
}
