// The network search against emulated printers, on a link between two private network
// namespaces. Every case runs in a namespace this test program makes for itself; where
// none can be made, the cases are skipped and nothing is sent.

#include "PrinterLan.h"
#include "PrivateNetwork.h"
#include "communicationPorts/CPortEth.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
const std::string TAG = "<ZR><STSMOA><NAME>";
const std::string QUERY = "<ZR><STSMOQ><NAME>";
using Found = std::vector<std::pair<std::string, std::string>>;  // address, name; sorted

std::string Printer(int i) { return "10.77." + std::to_string(1 + i / 200) + "." + std::to_string(1 + i % 200); }

// Search time 0 listens for one 10 ms window only, which a busy machine may let pass before
// an emulated printer gets to answer: such a search must list only true answers, not all.
void ExpectSubset(const Found& found, const Found& all)
{
    for (const auto& entry : found)
        EXPECT_NE(all.end(), std::find(all.begin(), all.end(), entry)) << entry.first << " " << entry.second;
}

class EthSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string strWhy;
        if (!EnterPrivateNetwork(strWhy)) {
            fprintf(stderr, "NOT RUN: the network search is tried only in a private network namespace: %s\n",
                    strWhy.c_str());
            GTEST_SKIP() << "no private network namespace: " << strWhy;
        }
        ASSERT_TRUE(InPrivateNetwork());
    }

    Found Search(uint32_t dwSearchTimeout)
    {
        EXPECT_TRUE(InPrivateNetwork());
        if (!InPrivateNetwork())
            return {};
        dwCount = PortEth::EnumEthDevices(dwSearchTimeout, records.data());
        return Sorted(dwCount);
    }

    Found Sorted(uint32_t n) const
    {
        Found found;
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_EQ(9100u, records[i].dwIPPort);
            found.emplace_back(records[i].cIPAddress, records[i].cDeviceName);
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    std::vector<ETHDeviceStruct> records = std::vector<ETHDeviceStruct>(dwNumMaxDevices);
    uint32_t dwCount = 0;
};

// What printers answer and what the search lists.
struct AnswerCase
{
    const char* strName;
    std::vector<EmulatedPrinter> printers;
    Found expected;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.strName; }

std::vector<AnswerCase> AnswerCases()
{
    const std::string strLong(1004, 'n');
    return {
        {"SeveralPrintersWithNames",
         {{Printer(0), {TAG + "[PRN1]"}}, {Printer(1), {TAG + "(Kitchen)"}}, {Printer(2), {"ok " + TAG + " Bar 2 "}}},
         {{Printer(0), "PRN1"}, {Printer(1), "Kitchen"}, {Printer(2), "Bar 2"}}},
        {"FirstTaggedAnswerOfAnAddressWins",
         {{Printer(0), {TAG + "[FIRST]", TAG + "[SECOND]"}}},
         {{Printer(0), "FIRST"}}},
        {"AnswerWithoutTagDoesNotBlockTheAddress",
         {{Printer(0), {"<ZR><STSMOA>", TAG + "[LATER]"}}},
         {{Printer(0), "LATER"}}},
        {"TagRightBehindALessThanSignIsNotSeen",
         {{Printer(0), {"<" + TAG + "[HIDDEN]"}}, {Printer(1), {">" + TAG + "[SEEN]"}}},
         {{Printer(1), "SEEN"}}},
        {"NameDropsTheFirstAndLastCharacterBehindTheTag",
         {{Printer(0), {TAG}}, {Printer(1), {TAG + "["}}, {Printer(2), {TAG + "[]"}}, {Printer(3), {TAG + "[A]"}}},
         {{Printer(0), ""}, {Printer(1), ""}, {Printer(2), ""}, {Printer(3), "A"}}},
        {"DatagramOf1024BytesIsTextToItsEnd", {{Printer(0), {TAG + "[" + strLong + "]"}}}, {{Printer(0), strLong}}},
        {"LongerDatagramIsCutTo1024Bytes",
         {{Printer(0), {TAG + "[" + std::string(1004, 'a') + "b" + std::string(500, 'c') + "]"}}},
         {{Printer(0), std::string(1004, 'a')}}},
        {"ZeroByteEndsTheText", {{Printer(0), {TAG + "[P6]" + std::string(1, '\0') + "tail]"}}}, {{Printer(0), "P6"}}},
    };
}

class EthAnswers : public EthSearch, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(EthAnswers, ListsEachAddressOnce)
{
    PrinterLan lan(GetParam().printers);
    ASSERT_TRUE(lan.Ready());
    EXPECT_EQ(GetParam().expected, Search(200));
}

INSTANTIATE_TEST_SUITE_P(Cases, EthAnswers, ::testing::ValuesIn(AnswerCases()),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.strName; });

TEST_F(EthSearch, NoPrintersNoRecords)
{
    PrinterLan lan({});
    ASSERT_TRUE(lan.Ready());
    EXPECT_TRUE(Search(30).empty());
    EXPECT_FALSE(lan.QueriesOnceThereAre(1).empty());
}

TEST_F(EthSearch, At128AddressesTheArrayIsFull)
{
    std::vector<EmulatedPrinter> printers;
    std::map<std::string, std::string> names;
    for (int i = 0; i < 129; ++i) {
        printers.push_back({Printer(i), {TAG + "[P" + std::to_string(i) + "]"}});
        names[Printer(i)] = "P" + std::to_string(i);
    }
    PrinterLan lan(printers);
    ASSERT_TRUE(lan.Ready());
    // Long enough for 129 answers to be taken in also under qemu, about 14 times slower.
    const Found found = Search(1000);
    ASSERT_EQ(128u, found.size());
    std::set<std::string> listed;
    for (const auto& [strAddress, strName] : found) {
        ASSERT_EQ(1u, names.count(strAddress)) << strAddress;
        EXPECT_EQ(names[strAddress], strName);
        listed.insert(strAddress);
    }
    EXPECT_EQ(128u, listed.size());
}

// Search time 0 is one cycle: one query to the limited broadcast and one to the link's
// broadcast address, then answers until 10 ms pass without one.
TEST_F(EthSearch, SearchTimeZeroIsOneCycle)
{
    PrinterLan lan({{Printer(0), {TAG + "[PRN1]"}}, {Printer(1), {TAG + "[PRN2]"}}});
    ASSERT_TRUE(lan.Ready());
    ExpectSubset(Search(0), {{Printer(0), "PRN1"}, {Printer(1), "PRN2"}});
    std::multiset<std::string> destinations;
    for (const HeardQuery& query : lan.QueriesOnceThereAre(2)) {
        EXPECT_EQ(QUERY, query.strPayload);
        EXPECT_EQ(15001, query.wSourcePort);
        destinations.insert(query.strDestination);
    }
    EXPECT_EQ((std::multiset<std::string>{"255.255.255.255", PrinterLan::BROADCAST}), destinations);
}

// After 10 ms without an answer the query goes out again, as long as the search lasts.
TEST_F(EthSearch, QueryIsRepeatedWhileTheSearchLasts)
{
    PrinterLan lan({});
    ASSERT_TRUE(lan.Ready());
    Search(150);
    const std::vector<HeardQuery> queries = lan.QueriesOnceThereAre(4);
    EXPECT_GE(queries.size(), 4u) << "fewer than two cycles";
    for (const HeardQuery& query : queries)
        EXPECT_EQ(QUERY, query.strPayload);
}

// A printer that answers every 1 ms keeps datagrams coming faster than the 10 ms of
// silence that end a cycle; they add nothing after its first answer, so the search still
// ends once its time has passed, whether the flood repeats that answer or carries no tag.
struct FloodCase
{
    const char* strName;
    uint32_t dwSearchTimeout;
    std::vector<std::string> flooderAnswers;  // the last one floods
};

void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.strName; }

class EthFlood : public EthSearch, public ::testing::WithParamInterface<FloodCase>
{
};

TEST_P(EthFlood, SearchEndsWhileAnswersKeepComing)
{
    PrinterLan lan({{Printer(0), GetParam().flooderAnswers, true}, {Printer(1), {TAG + "[QUIET]"}}});
    ASSERT_TRUE(lan.Ready());
    std::future<uint32_t> search = std::async(
        std::launch::async, [this] { return PortEth::EnumEthDevices(GetParam().dwSearchTimeout, records.data()); });
    const bool bEnded = search.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    lan.StopFlood();
    dwCount = search.get();
    EXPECT_TRUE(bEnded) << "the search ran on for as long as the flood lasted";
    const Found all{{Printer(0), "FLOOD"}, {Printer(1), "QUIET"}};
    if (GetParam().dwSearchTimeout == 0)
        ExpectSubset(Sorted(dwCount), all);
    else
        EXPECT_EQ(all, Sorted(dwCount));
}

INSTANTIATE_TEST_SUITE_P(Floods, EthFlood,
                         ::testing::Values(FloodCase{"RepeatSearchTime0ms", 0, {TAG + "[FLOOD]"}},
                                           FloodCase{"RepeatSearchTime200ms", 200, {TAG + "[FLOOD]"}},
                                           FloodCase{"UntaggedSearchTime0ms", 0, {TAG + "[FLOOD]", "<ZR><STSMOA>"}},
                                           FloodCase{
                                               "UntaggedSearchTime200ms", 200, {TAG + "[FLOOD]", "<ZR><STSMOA>"}}),
                         [](const ::testing::TestParamInfo<FloodCase>& info) { return info.param.strName; });

// Each answer that adds a printer keeps the search listening 10 ms longer, so a burst whose
// answers follow each other closer than that is listed whole, even with search time 0.
class EthBurst : public EthSearch, public ::testing::WithParamInterface<int>
{
protected:
    static constexpr int PRINTERS = 6;

    // Whether the first answer of every printer went out less than 9.9 ms after the one
    // before it (measured from the earliest moment the one before can have gone out to the
    // latest this one can have): only then must a search that listed the first printer list
    // them all. A machine too busy for the emulated printers to keep their beat fails that.
    static bool BeatKept(const PrinterLan& lan, std::chrono::steady_clock::time_point start)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::map<std::string, SentAnswer> first;
        while (first.size() < static_cast<size_t>(PRINTERS) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            first.clear();
            for (const SentAnswer& sent : lan.AnswersSent())
                if (sent.notBefore >= start)
                    first.emplace(sent.strAddress, sent);
        }
        std::vector<SentAnswer> beat;
        for (const auto& entry : first)
            beat.push_back(entry.second);
        std::sort(beat.begin(), beat.end(),
                  [](const SentAnswer& a, const SentAnswer& b) { return a.notBefore < b.notBefore; });
        for (size_t i = 1; i < beat.size(); ++i)
            if (beat[i].notAfter - beat[i - 1].notBefore >= std::chrono::microseconds(9900))
                return false;
        return beat.size() == static_cast<size_t>(PRINTERS);
    }
};

TEST_P(EthBurst, StaggeredAnswersAreAllListed)
{
    std::vector<EmulatedPrinter> printers;
    Found all;
    for (int i = 0; i < PRINTERS; ++i) {
        const std::string strName = "B" + std::to_string(i);
        printers.push_back({Printer(i), {TAG + "[" + strName + "]"}, false, std::chrono::milliseconds(GetParam() * i)});
        all.emplace_back(Printer(i), strName);
    }
    std::sort(all.begin(), all.end());
    PrinterLan lan(printers);
    ASSERT_TRUE(lan.Ready());
    // A list cut short although the printers kept their beat: a search that ends its cycle
    // too early cuts every attempt short, while a busy machine can also hold answers up on
    // the emulated network after they went out, now and then.
    Found cutShort;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto start = std::chrono::steady_clock::now();
        const Found found = Search(0);
        // Nothing listed: the first answer came after the cycle's first 10 ms, which a busy
        // machine may let pass (see ExpectSubset); the burst was not tried.
        if (BeatKept(lan, start) && !found.empty()) {
            if (found == all)
                return;
            cutShort = found;
        }
        ExpectSubset(found, all);
        // The answers to the second query of the cycle come after the first ones.
        std::this_thread::sleep_for(std::chrono::milliseconds(GetParam() * PRINTERS));
    }
    if (!cutShort.empty()) {
        EXPECT_EQ(all, cutShort) << "no attempt listed the whole burst";
        return;
    }
    GTEST_SKIP() << "the emulated printers could not keep a " << GetParam() << " ms beat on this machine";
}

INSTANTIATE_TEST_SUITE_P(Spacings, EthBurst, ::testing::Values(6, 9), [](const ::testing::TestParamInfo<int>& info) {
    return std::to_string(info.param) + "msApart";
});

TEST_F(EthSearch, PortTakenFindsNothingAndSendsNothing)
{
    PrinterLan lan({{Printer(0), {TAG + "[PRN1]"}}});
    ASSERT_TRUE(lan.Ready());
    const int holder = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(15001);
    ASSERT_EQ(0, bind(holder, reinterpret_cast<const sockaddr*>(&local), sizeof local));
    EXPECT_TRUE(Search(30).empty());
    EXPECT_EQ(0u, dwCount);
    // A marker sent after the search takes the same way out: once it has arrived, any
    // query the search had sent would have arrived too.
    const std::string strMarker = "marker after the search";
    sockaddr_in printer{};
    printer.sin_family = AF_INET;
    printer.sin_port = htons(15000);
    inet_pton(AF_INET, Printer(0).c_str(), &printer.sin_addr);
    ASSERT_EQ(static_cast<ssize_t>(strMarker.size()),
              sendto(holder, strMarker.data(), strMarker.size(), 0, reinterpret_cast<const sockaddr*>(&printer),
                     sizeof printer));
    const std::vector<HeardQuery> heard = lan.QueriesUntil(strMarker);
    ASSERT_EQ(1u, heard.size());
    EXPECT_EQ(strMarker, heard[0].strPayload);
    close(holder);
}

// Takes what arrives on the non-blocking descriptor fd until n items have come (or 2 s
// have passed), then 20 ms more, so that an item beyond the n expected is seen too.
// receiveOne takes one arrival, false when nothing is waiting; count says how many items
// were kept.
template <typename ReceiveOne, typename Count>
void ReceiveWithGrace(int fd, size_t n, ReceiveOne receiveOne, Count count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool bGrace = false;
    for (;;) {
        if (receiveOne())
            continue;
        if (bGrace)
            return;
        if (count() >= n || std::chrono::steady_clock::now() >= deadline) {
            bGrace = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else {
            pollfd entry{fd, POLLIN, 0};
            poll(&entry, 1, 10);
        }
    }
}

// A tun interface of this test: what the search routes into it, the test reads.
class Tun
{
public:
    Tun(const char* strName, const std::string& strAddressCommand)
    {
        m_fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (m_fd < 0)
            return;
        ifreq request{};
        request.ifr_flags = IFF_TUN | IFF_NO_PI;
        strncpy(request.ifr_name, strName, IFNAMSIZ - 1);
        if (ioctl(m_fd, TUNSETIFF, &request) != 0 || !RunIp(strAddressCommand + "\nlink set " + strName + " up\n")) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~Tun()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Ready() const { return m_fd >= 0; }

    // "address:port payload" of each UDP datagram to port 15000 routed into the interface,
    // once there are n of them (or 2 s have passed) and 20 ms more for any that follow.
    std::vector<std::string> Datagrams(size_t n) const
    {
        std::vector<std::string> out;
        unsigned char packet[2048];
        ReceiveWithGrace(
            m_fd, n,
            [&] {
                const ssize_t received = read(m_fd, packet, sizeof packet);
                if (received <= 0)
                    return false;
                const size_t length = static_cast<size_t>(received);
                const size_t ihl = (packet[0] & 0x0F) * 4u;
                if ((packet[0] >> 4) != 4 || packet[9] != IPPROTO_UDP || length < ihl + 8)
                    return true;
                const unsigned port = packet[ihl + 2] << 8 | packet[ihl + 3];
                if (port != 15000)
                    return true;
                char strAddress[INET_ADDRSTRLEN] = "";
                inet_ntop(AF_INET, packet + 16, strAddress, sizeof strAddress);
                out.push_back(std::string(strAddress) + ":" + std::to_string(port) + " " +
                              std::string(reinterpret_cast<char*>(packet) + ihl + 8, length - ihl - 8));
                return true;
            },
            [&] { return out.size(); });
        return out;
    }

private:
    int m_fd = -1;
};

// Every query that this namespace itself receives on port 15000: broadcasts come back to
// the sender's own host, so this sees which broadcast addresses were used.
class LocalListener
{
public:
    LocalListener()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const int one = 1;
        setsockopt(m_fd, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(15000);
        m_bReady = bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    }
    ~LocalListener() { close(m_fd); }
    bool Ready() const { return m_bReady; }

    // Destinations of the queries received, once there are n (or 2 s have passed) and
    // 20 ms more for any that follow.
    std::multiset<std::string> Destinations(size_t n) const
    {
        std::multiset<std::string> out;
        char bBuffer[64];
        alignas(cmsghdr) char control[128];
        ReceiveWithGrace(
            m_fd, n,
            [&] {
                iovec data{bBuffer, sizeof bBuffer};
                msghdr message{};
                message.msg_iov = &data;
                message.msg_iovlen = 1;
                message.msg_control = control;
                message.msg_controllen = sizeof control;
                if (recvmsg(m_fd, &message, 0) < 0)
                    return false;
                for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
                     header = CMSG_NXTHDR(&message, header))
                    if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
                        in_pktinfo info;
                        memcpy(&info, CMSG_DATA(header), sizeof info);
                        char strAddress[INET_ADDRSTRLEN] = "";
                        inet_ntop(AF_INET, &info.ipi_addr, strAddress, sizeof strAddress);
                        out.insert(strAddress);
                    }
                return true;
            },
            [&] { return out.size(); });
        return out;
    }

private:
    int m_fd = -1;
    bool m_bReady = false;
};

// Which interface addresses get a query of their own: the link's broadcast address and
// the peer of a point-to-point link do; a loopback interface, even one with a broadcast
// address, an address without a broadcast address and a point-to-point link without a
// peer do not.
TEST_F(EthSearch, QueryTargetsFollowTheInterfaces)
{
    PrinterLan lan({});
    ASSERT_TRUE(lan.Ready());
    ASSERT_TRUE(RunIp("link set lo up\n"
                      "addr add 127.0.0.2/8 brd 127.255.255.255 dev lo\n"
                      "addr add 10.66.0.1/24 dev scout0\n"));
    Tun withPeer("ptp0", "addr add 10.9.0.1 peer 10.9.0.2 dev ptp0");
    Tun withoutPeer("ptp1", "addr add 10.9.1.1/32 dev ptp1");
    ASSERT_TRUE(withPeer.Ready() && withoutPeer.Ready()) << "cannot make tun interfaces";
    LocalListener listener;
    ASSERT_TRUE(listener.Ready());

    Search(0);
    EXPECT_EQ((std::multiset<std::string>{"255.255.255.255", PrinterLan::BROADCAST}), listener.Destinations(2));
    EXPECT_EQ(std::vector<std::string>{"10.9.0.2:15000 " + QUERY}, withPeer.Datagrams(1));
    EXPECT_TRUE(withoutPeer.Datagrams(0).empty());
}
}  // namespace
