/*
 * Runs emulated printers on a thread that moves itself into a network namespace of its own and
 * joins it to the caller's private namespace by a veth pair. The constructor and that thread set
 * up their two ends in turn and signal each other over a pipe. Afterwards the thread's Answer loop
 * records every datagram, answers the query at once or queues it for SendDelayed, and starts Flood
 * on the first query. m_mutex guards the recorded lists, the queue and the answer counters. The
 * destructor deletes the link and raises m_bStop, which every loop checks.
 */
#include "PrinterLan.h"

#include "PrivateNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{
constexpr uint16_t PRINTER_PORT = 15000;
const char* const SCOUT_MAC = "02:00:00:00:77:01";
const char* const PRINTERS_MAC = "02:00:00:00:77:02";
// Only a payload exactly equal to this is answered; any other datagram is recorded and nothing
// more.
const std::string QUERY = "<ZR><STSMOQ><NAME>";
// 1 ms in nanoseconds, the flood's beat.
constexpr long FLOOD_INTERVAL_NS = 1000000;

// Packets sent before the kernel has taken a new link into service are dropped: wait
// until it reports the interface running (in the calling thread's namespace).
bool WaitRunning(const char* strInterface)
{
    // A socket belongs to the namespace of the thread that opens it, so the ioctl reads the
    // interface as that namespace sees it.
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    // request is zeroed and at most IFNAMSIZ - 1 bytes are copied, so the name stays terminated.
    strncpy(request.ifr_name, strInterface, IFNAMSIZ - 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool bRunning = false;
    // Checks every 2 ms for at most 5 s.
    while (!bRunning && std::chrono::steady_clock::now() < deadline) {
        bRunning = ioctl(s, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_RUNNING) != 0;
        if (!bRunning)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(s);
    if (!bRunning)
        fprintf(stderr, "PrinterLan: %s does not come up\n", strInterface);
    return bRunning;
}

int ListeningSocket()
{
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    const int one = 1;
    // With IP_PKTINFO, recvmsg reports the address each datagram was sent to, so Answer can tell a
    // broadcast from a query to one printer.
    setsockopt(s, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    // Asks for 1 MiB of send buffer, which the kernel may cap, room for the flood and bursts of
    // answers.
    const int size = 1 << 20;
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(PRINTER_PORT);
    // Bound to every address, one socket hears all printers' addresses and the broadcast address.
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Sends from the printer's own address, whichever address the query went to.
void SendFrom(int s, const std::string& strSource, const sockaddr_in& to, const std::string& strPayload)
{
    iovec data{const_cast<char*>(strPayload.data()), strPayload.size()};
    // Room for exactly one in_pktinfo. Zeroing it leaves ipi_ifindex 0, so routing picks the
    // interface.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = const_cast<sockaddr_in*>(&to);
    message.msg_namelen = sizeof to;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    // ipi_spec_dst sets the source address, so an answer to a broadcast query goes out from, for
    // example, 10.77.1.2.
    inet_pton(AF_INET, strSource.c_str(), &info.ipi_spec_dst);
    memcpy(CMSG_DATA(header), &info, sizeof info);
    sendmsg(s, &message, MSG_NOSIGNAL);
}
}  // namespace

// One answer counter per printer, each starting at 0.
PrinterLan::PrinterLan(std::vector<EmulatedPrinter> printers)
    : m_printers(std::move(printers)), m_answered(m_printers.size(), 0)
{
    // The far end of the link is handed to the namespace of the main thread, which must
    // be ours as well.
    char strMain[64] = "";
    // /proc/self names the process, whose namespace receives scout0 through "netns <pid>" in Run.
    // The buffer keeps a terminating zero, because at most sizeof - 1 bytes are read.
    if (!InPrivateNetwork() || readlink("/proc/self/ns/net", strMain, sizeof strMain - 1) <= 0 ||
        PrivateNetworkName() != strMain) {
        fprintf(stderr, "PrinterLan: not in the private network namespace\n");
        return;
    }
    // Run writes one byte per stage: 1 for success, 0 for failure. Each read here blocks until
    // that byte arrives.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return;
    m_thread = std::thread(&PrinterLan::Run, this, ready[1]);
    // The printers' end is set up first, then ours, then both must come into service.
    char cOk = 0;
    // scout0 exists only after the first byte, because the thread creates it. Reading the second
    // byte only after a first 1 matches the thread, which writes it only then.
    const bool bPrintersUp = read(ready[0], &cOk, 1) == 1 && cOk == 1;
    // "brd +" derives the broadcast address from the /16 prefix.
    const bool bScoutUp = bPrintersUp &&
                          RunIp(std::string("addr add ") + SCOUT_ADDRESS + "/16 brd + dev scout0\n" +
                                "link set scout0 up\n"
                                "route add default dev scout0\n") &&
                          WaitRunning("scout0");
    // The thread reports on its end in any case; it must not write into a closed pipe.
    const bool bPrintersRunning = bPrintersUp && read(ready[0], &cOk, 1) == 1 && cOk == 1;
    // m_bReady stays false on any failure, but a started thread still runs until the destructor
    // stops it.
    m_bReady = bScoutUp && bPrintersRunning;
    // The thread closes the write end itself.
    close(ready[0]);
}

PrinterLan::~PrinterLan()
{
    // Without a thread the constructor returned early, and there is nothing to tear down.
    if (!m_thread.joinable())
        return;
    // Deleting one end deletes both, at once; the namespace's own teardown would take its
    // time, and the next link must be free to take the name.
    RunIp("link del scout0\n");
    // Answer polls with a 5 ms timeout, SendDelayed waits until a deadline or for at most 5 ms,
    // and Flood wakes every 1 ms, so each of them sees the flag.
    m_bStop = true;
    // Run joins the flood and delay threads before it returns, so no thread still uses the members
    // once this returns.
    m_thread.join();
}

std::vector<HeardQuery> PrinterLan::Queries() const
{
    // Returns a copy, because the answer thread appends to the list concurrently.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queries;
}

std::vector<SentAnswer> PrinterLan::AnswersSent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
}

std::vector<HeardQuery> PrinterLan::QueriesOnceThereAre(size_t n) const
{
    // Checks every 2 ms by copying the list, until there are n entries or 2 s have passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (Queries().size() < n && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Queries();
}

std::vector<HeardQuery> PrinterLan::QueriesUntil(const std::string& strMarker) const
{
    // The predicate runs under the lock before the first wait, so a marker recorded earlier
    // returns at once. The result is the whole list when the wait ends.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_heard.wait_for(lock, std::chrono::seconds(2), [&] {
        return std::any_of(m_queries.begin(), m_queries.end(),
                           [&](const HeardQuery& heard) { return heard.strPayload == strMarker; });
    });
    return m_queries;
}

void PrinterLan::Run(int iReadyPipe)
{
    char cOk = 0;
    int s = -1;
    // unshare moves only this thread. The main thread keeps the private namespace.
    if (unshare(CLONE_NEWNET) == 0) {
        // The veth pair is made here, and its peer scout0 is moved to the process's namespace by
        // pid. The permanent neighbour entry means answers go out without waiting for ARP.
        std::string strCommands =
            std::string("link add printers0 address ") + PRINTERS_MAC + " type veth peer name scout0 address " +
            SCOUT_MAC + " netns " + std::to_string(getpid()) + "\nlink set lo up\nlink set printers0 up\n" +
            "neigh add " + SCOUT_ADDRESS + " lladdr " + SCOUT_MAC + " dev printers0 nud permanent\n";
        for (const EmulatedPrinter& printer : m_printers)
            strCommands += "addr add " + printer.strAddress + "/16 dev printers0\n";
        // The socket is opened in this thread, so it listens in the printers' namespace.
        if (RunIp(strCommands))
            s = ListeningSocket();
        cOk = s >= 0 ? 1 : 0;
    } else {
        perror("PrinterLan: unshare");
    }
    // A failed write counts as failure, so the second byte is not written.
    if (write(iReadyPipe, &cOk, 1) != 1)
        cOk = 0;
    if (cOk == 1) {
        cOk = WaitRunning("printers0") ? 1 : 0;
        if (write(iReadyPipe, &cOk, 1) != 1)
            cOk = 0;
    }
    // Closing the write end means a constructor read that could not be answered gets end-of-file
    // instead of blocking.
    close(iReadyPipe);
    if (cOk == 1)
        Answer(s);
    if (s >= 0)
        close(s);
}

void PrinterLan::Answer(int s)
{
    std::thread flood;
    std::thread delayed;
    // The delay thread is started only when some printer has a delay.
    if (std::any_of(m_printers.begin(), m_printers.end(),
                    [](const EmulatedPrinter& printer) { return printer.delay.count() > 0; }))
        delayed = std::thread(&PrinterLan::SendDelayed, this, s);
    while (!m_bStop) {
        pollfd entry{s, POLLIN, 0};
        // The 5 ms timeout lets the loop see m_bStop.
        if (poll(&entry, 1, 5) <= 0)
            continue;
        char bBuffer[2048];
        alignas(cmsghdr) char control[256];
        sockaddr_in from{};
        iovec data{bBuffer, sizeof bBuffer};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // MSG_DONTWAIT keeps the loop from blocking if the datagram is gone after poll returned.
        const ssize_t n = recvmsg(s, &message, MSG_DONTWAIT);
        // Delays count from this moment, taken before the datagram is recorded.
        const auto heardAt = std::chrono::steady_clock::now();
        if (n < 0)
            continue;
        // strDestination stays empty when no IP_PKTINFO arrives. A datagram longer than 2048 bytes
        // is cut to 2048.
        HeardQuery heard{"", std::string(bBuffer, static_cast<size_t>(n)), ntohs(from.sin_port)};
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                memcpy(&info, CMSG_DATA(header), sizeof info);
                char strAddress[INET_ADDRSTRLEN] = "";
                inet_ntop(AF_INET, &info.ipi_addr, strAddress, sizeof strAddress);
                heard.strDestination = strAddress;
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queries.push_back(heard);
        }
        // Wakes QueriesUntil after the lock is released.
        m_heard.notify_all();
        if (heard.strPayload != QUERY)
            continue;
        // A printer with no answers never answers.
        for (size_t i = 0; i < m_printers.size(); ++i) {
            if (m_printers[i].answers.empty())
                continue;
            // Immediate answers go out on this thread, in printer order.
            if (m_printers[i].delay.count() == 0) {
                SendAnswer(s, i, from);
                continue;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            // For example, a query heard at t to a printer with a 30 ms delay falls due at t + 30
            // ms.
            const DelayedAnswer answer{heardAt + m_printers[i].delay, i, from};
            // upper_bound keeps m_delayed sorted by due time and puts an answer with an equal time
            // after the ones already queued.
            m_delayed.insert(
                std::upper_bound(m_delayed.begin(), m_delayed.end(), answer,
                                 [](const DelayedAnswer& a, const DelayedAnswer& b) { return a.due < b.due; }),
                answer);
            m_delayedAdded.notify_one();
        }
        // Only the first query starts the flood, aimed at its sender. The thread runs until
        // stopped, even when no printer floods.
        if (!flood.joinable())
            flood = std::thread(&PrinterLan::Flood, this, s, from);
    }
    if (flood.joinable())
        flood.join();
    if (delayed.joinable())
        delayed.join();
}

void PrinterLan::SendAnswer(int s, size_t printer, const sockaddr_in& to)
{
    const EmulatedPrinter& emulated = m_printers[printer];
    size_t k = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The count rises once for each answer. With two answers the third query gets answers[1],
        // since min(2, 1) = 1. answers is never empty here, because callers skip printers without
        // answers.
        k = m_answered[printer]++;
    }
    // notBefore and notAfter bracket sendmsg, so the true send time lies between them.
    const auto notBefore = std::chrono::steady_clock::now();
    SendFrom(s, emulated.strAddress, to, emulated.answers[std::min(k, emulated.answers.size() - 1)]);
    const auto notAfter = std::chrono::steady_clock::now();
    // Answer and SendDelayed both append, so entries follow the order in which sends finished.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sent.push_back({emulated.strAddress, notBefore, notAfter});
}

// Delayed answers go out from a thread of their own, each when it falls due, so that a
// staggered burst keeps its beat whatever the listening thread is doing.
void PrinterLan::SendDelayed(int s)
{
    // The lock is held throughout, except while an answer is sent.
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bStop) {
        if (m_delayed.empty()) {
            // The 5 ms timeout lets the loop see m_bStop.
            m_delayedAdded.wait_for(lock, std::chrono::milliseconds(5));
            continue;
        }
        const DelayedAnswer next = m_delayed.front();
        if (std::chrono::steady_clock::now() < next.due) {
            // Wakes at the due time, or earlier when a new entry is added, which may fall due
            // sooner.
            m_delayedAdded.wait_until(lock, next.due);
            continue;
        }
        // The entry is removed before the lock is dropped, so it is sent only once.
        m_delayed.erase(m_delayed.begin());
        // Unlocked while sending, so Answer can keep recording.
        lock.unlock();
        SendAnswer(s, next.printer, next.to);
        lock.lock();
    }
}

// Flooding printers answer the first querier on a fixed 1 ms beat, on a thread of their
// own so that the queries they hear do not slow the beat.
void PrinterLan::Flood(int s, sockaddr_in querier)
{
    timespec next{};
    // Absolute monotonic deadlines keep the beat from drifting by the time spent sending.
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (!m_bStop && !m_bFloodStopped) {
        // Flooded answers are neither counted in m_answered nor recorded in m_sent.
        for (const EmulatedPrinter& printer : m_printers)
            if (printer.bFloods && !printer.answers.empty())
                SendFrom(s, printer.strAddress, querier, printer.answers.back());
        // For example, 999,500,000 ns plus 1,000,000 gives 1,000,500,000, which becomes 500,000 ns
        // in the next second.
        next.tv_nsec += FLOOD_INTERVAL_NS;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        // A deadline already passed returns at once, so a late beat is caught up.
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}
