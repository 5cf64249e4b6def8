#include "communicationPorts/CPortEth.h"

#include "communicationPorts/QueryTargets.h"
#include "tools/GenericFunctions.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
constexpr uint16_t LOCAL_PORT = 15001;
constexpr uint16_t PRINTER_PORT = 15000;
constexpr uint32_t PRINTER_TCP_PORT = 9100;
constexpr char QUERY[] = "<ZR><STSMOQ><NAME>";
constexpr char ANSWER_TAG[] = "<ZR><STSMOA><NAME>";
constexpr size_t RECEIVE_SIZE = 1024;
constexpr std::chrono::milliseconds SILENCE(10);

using Clock = std::chrono::steady_clock;

// Whole milliseconds since start, truncated, compared with the search time widened
// without sign: a search time of 0xFFFFFFFF (-1 from Java) lasts about 49.7 days.
bool SearchTimePassed(Clock::time_point start, uint32_t dwSearchTimeout)
{
    const int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return elapsed > static_cast<int64_t>(dwSearchTimeout);
}

int BoundSocket()
{
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    const int one = 1;
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(LOCAL_PORT);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// A send that cannot go out at once is dropped like a failed one rather than holding up
// the search.
void SendQueries(int s, const std::vector<sockaddr_in>& targets)
{
    for (const sockaddr_in& target : targets)
        sendto(s, QUERY, sizeof QUERY - 1, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&target),
               sizeof target);
}

// Takes answers until 10 ms pass without one that adds a printer. Datagrams that add
// nothing (a repeat from a listed address, no tag, a full list) do not hold the cycle
// open: a sender that repeats itself faster than that would otherwise keep the search
// running for ever. So a cycle lasts at most 10 ms more per printer it lists.
// A thread that a busy machine held up until the 10 ms had passed still takes what is
// waiting by then, but only while it adds printers: an answer that came in time is not
// lost to the scheduler, and a repeating sender still cannot hold the cycle open.
void ReceiveAnswers(int s, ETHDeviceStruct* pETHDevicesArray, uint32_t* pdwCount)
{
    Clock::time_point lastAdded = Clock::now();
    uint8_t bBuffer[RECEIVE_SIZE];
    for (;;) {
        const int64_t left = std::max<int64_t>(
            0, std::chrono::duration_cast<std::chrono::microseconds>(SILENCE - (Clock::now() - lastAdded)).count());
        memset(bBuffer, 0, sizeof bBuffer);
        if (PortEth::SocketfromTimeOutUDP(s, 0, static_cast<uint32_t>(left)) <= 0)
            return;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        // Readiness does not promise a datagram (one with a bad checksum is dropped on the
        // way), so the receive must not block.
        const ssize_t received =
            recvfrom(s, bBuffer, sizeof bBuffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (received > 0 && from.sin_family == AF_INET) {
            char strIp[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &from.sin_addr, strIp, sizeof strIp);
            if (PortEth::ParseBuffer(pETHDevicesArray, pdwCount, strIp, bBuffer, sizeof bBuffer)) {
                lastAdded = Clock::now();
                continue;
            }
        }
        if (left == 0)
            return;
    }
}
}  // namespace

uint32_t PortEth::EnumEthDevices(uint32_t dwSearchTimeout, ETHDeviceStruct* pETHDevicesArray)
{
    uint32_t dwCount = 0;
    const int s = BoundSocket();
    if (s < 0)
        return 0;
    const std::vector<sockaddr_in> targets = QueryTargets(PRINTER_PORT);
    const Clock::time_point start = Clock::now();
    do {
        SendQueries(s, targets);
        ReceiveAnswers(s, pETHDevicesArray, &dwCount);
    } while (!SearchTimePassed(start, dwSearchTimeout));
    close(s);
    return dwCount;
}

int PortEth::SocketfromTimeOutUDP(int socket, uint32_t sec, uint32_t usec)
{
    pollfd entry{socket, POLLIN, 0};
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(sec) + std::chrono::microseconds(usec);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
        timespec timeout{0, 0};
        if (left.count() > 0) {
            timeout.tv_sec = static_cast<time_t>(left.count() / 1000000000);
            timeout.tv_nsec = static_cast<long>(left.count() % 1000000000);
        }
        const int ready = ppoll(&entry, 1, &timeout, nullptr);
        if (ready == 0)
            return 0;
        if (ready > 0)
            return (entry.revents & POLLIN) != 0 ? 1 : -1;  // a closed or failed descriptor
        if (errno != EINTR)
            return -1;
    }
}

bool PortEth::ParseBuffer(ETHDeviceStruct* pETHDevicesArray, uint32_t* pdwCurrentEthDevsIndex, const char* pstrIp,
                          const uint8_t* bBuffer, uint32_t dwBufferSize)
{
    for (uint32_t i = 0; i < *pdwCurrentEthDevsIndex; ++i)
        if (strcmp(pETHDevicesArray[i].cIPAddress, pstrIp) == 0)
            return false;

    // A datagram that fills the buffer has no NUL of its own: the text ends with the buffer.
    const char* pText = reinterpret_cast<const char*>(bBuffer);
    const std::string strText(pText, strnlen(pText, dwBufferSize));
    const int iTag = CGenericFunctions::StrIndexOfA(strText.c_str(), ANSWER_TAG);
    if (iTag < 0)
        return false;
    if (*pdwCurrentEthDevsIndex >= dwNumMaxDevices)
        return false;

    const std::string strAfterTag = strText.substr(static_cast<size_t>(iTag) + sizeof ANSWER_TAG - 1);
    const std::string strName = strAfterTag.size() < 2 ? std::string() : strAfterTag.substr(1, strAfterTag.size() - 2);
    ETHDeviceStruct& record = pETHDevicesArray[(*pdwCurrentEthDevsIndex)++];
    CopyToField(record.cIPAddress, pstrIp);
    CopyToField(record.cDeviceName, strName.c_str());
    record.dwIPPort = PRINTER_TCP_PORT;
    return true;
}
