// Many Java threads on the port natives at once, with the file log on: TCP ports on
// 127.0.0.1, emulated serial lines and emulated USB printers opened, written, read,
// cleared and closed; CloseDevice racing transfers on the same port; opens racing for the
// last free slots. Run in the ThreadSanitizer build, where any data race fails the run;
// every build checks that no slot is given twice, that no call hangs and that no file
// descriptor is left behind. Each case prints its threads x operations for the README.

#include "CLog.h"
#include "LoadHooks.h"
#include "LoopbackServer.h"
#include "NativeCaller.h"
#include "OpenPort.h"
#include "PrinterEnd.h"
#include "SerialTestbed.h"
#include "TempDir.h"
#include "UsbTestbed.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;
// No call may outlast this: a transfer that CloseDevice ended must have ended.
constexpr auto kLiveness = 60s;
constexpr jint kEndlessMs = 600000;

// The inodes of the process's Unix-domain sockets. The libraries open none: those are
// umockdev's channels to the emulated device nodes, which umockdev's own threads close some
// time after the node, under qemu and load sometimes later than any fair wait.
std::set<std::string> UnixSocketInodes()
{
    std::set<std::string> inodes;
    std::ifstream table("/proc/self/net/unix");
    std::string strLine;
    std::getline(table, strLine);  // the heading
    while (std::getline(table, strLine)) {
        // Num RefCount Protocol Flags Type St Inode [Path]
        std::istringstream fields(strLine);
        std::vector<std::string> columns;
        for (std::string strField; columns.size() < 7 && fields >> strField;)
            columns.push_back(strField);
        if (columns.size() == 7)
            inodes.insert(columns[6]);
    }
    return inodes;
}

// The process's open descriptors, each with what it refers to ("socket:[123]", a path),
// less umockdev's channels (see UnixSocketInodes) and less those closed while the list was
// read (listed, but gone by the time their target is asked for: umockdev's threads close
// their channels in bursts). A descriptor the libraries leave open (a TCP socket, a device
// node, an eventfd) stays open, and so is always in the set.
std::set<std::string> OpenDescriptors()
{
    const std::set<std::string> unixSockets = UnixSocketInodes();
    std::set<std::string> descriptors;
    if (DIR* pDir = opendir("/proc/self/fd")) {
        const int iOwn = dirfd(pDir);
        while (const struct dirent* pEntry = readdir(pDir)) {
            if (pEntry->d_name[0] == '.' || atoi(pEntry->d_name) == iOwn)
                continue;
            char strTarget[512] = "";
            const std::string strLink = std::string("/proc/self/fd/") + pEntry->d_name;
            const ssize_t n = readlink(strLink.c_str(), strTarget, sizeof strTarget - 1);
            if (n <= 0 && errno == ENOENT)
                continue;
            const std::string strTargetText = n > 0 ? std::string(strTarget, n) : std::string("? ") + strerror(errno);
            const bool bUnixSocket = strTargetText.rfind("socket:[", 0) == 0 &&
                                     unixSockets.count(strTargetText.substr(8, strTargetText.size() - 9)) > 0;
            if (!bUnixSocket)
                descriptors.insert(std::string(pEntry->d_name) + " -> " + strTargetText);
        }
        closedir(pDir);
    }
    return descriptors;
}

std::string Difference(const std::set<std::string>& a, const std::set<std::string>& b)
{
    std::string strList;
    for (const std::string& s : a)
        if (b.count(s) == 0)
            strList += " [" + s + "]";
    return strList;
}

// Which identifiers Java holds: an open may only hand out one that no thread holds.
class SlotLedger
{
public:
    bool Take(jint id)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_held.insert(id).second;
    }
    void Give(jint id)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_held.erase(id);
    }

private:
    std::mutex m_lock;
    std::set<jint> m_held;
};

// Lets threads start their work at the same moment.
class StartLine
{
public:
    explicit StartLine(int iThreads) : m_iWaiting(iThreads) {}
    void Arrive()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (--m_iWaiting == 0)
            m_go.notify_all();
        else
            m_go.wait(lock, [this] { return m_iWaiting == 0; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_go;
    int m_iWaiting;
};

// TCP printers on 127.0.0.1 that send back every byte they get; silent ones take the
// bytes and answer nothing.
class EchoPrinters
{
public:
    explicit EchoPrinters(bool bEcho) : m_bEcho(bEcho)
    {
        if (pipe2(m_stop, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2");
        m_thread = std::thread([this] { Run(); });
    }
    ~EchoPrinters()
    {
        const char c = 0;
        (void)!write(m_stop[1], &c, 1);
        m_thread.join();
        close(m_stop[0]);
        close(m_stop[1]);
    }
    int Port() const { return m_server.Port(); }

private:
    void Run()
    {
        std::vector<int> connections;
        for (;;) {
            const int fd = m_server.Accept(0);
            if (fd >= 0)
                connections.push_back(fd);
            std::vector<struct pollfd> pfds{{m_stop[0], POLLIN, 0}};
            for (int c : connections)
                pfds.push_back({c, POLLIN, 0});
            if (poll(pfds.data(), pfds.size(), 5) > 0 && pfds[0].revents != 0)
                break;
            for (size_t i = 1; i < pfds.size(); ++i) {
                if (pfds[i].revents == 0)
                    continue;
                char buffer[4096];
                const ssize_t n = read(pfds[i].fd, buffer, sizeof buffer);
                if (n <= 0) {
                    close(pfds[i].fd);
                    connections.erase(std::find(connections.begin(), connections.end(), pfds[i].fd));
                } else if (m_bEcho) {
                    (void)!write(pfds[i].fd, buffer, static_cast<size_t>(n));
                }
            }
        }
        for (int c : connections)
            close(c);
    }

    LoopbackServer m_server;
    const bool m_bEcho;
    int m_stop[2];
    std::thread m_thread;
};

// What a case did, for its summary line.
struct Tally
{
    std::atomic<long> lOperations{0};
    void Count(long n = 1) { lOperations += n; }
};

class PortStormTest : public testing::Test
{
protected:
    void SetUp() override
    {
        printerbridge_load();
        CCLog::SetLogEnable(2, true, m_logDir.path().c_str());
        for (int i = 0; i < kLines; ++i) {
            m_lines.push_back(&m_serial.AddPort({"ttyS" + std::to_string(i)}));
            m_printers.push_back(std::make_unique<PrinterEnd>(m_lines.back()->PrinterFd()));
        }
        for (int i = 0; i < kUsbPrinters; ++i) {
            usbtest::DeviceModel model;
            model.serial = "STORM" + std::to_string(i);
            m_usb.push_back(&m_bus.AddDevice(model));
        }
        m_descriptorsBefore = OpenDescriptors();
    }
    void TearDown() override
    {
        // umockdev's worker thread closes its end of an emulated node's ioctl channel a moment
        // after the port closed the node: wait for it, a while at most.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (OpenDescriptors().size() != m_descriptorsBefore.size() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        const std::set<std::string> after = OpenDescriptors();
        EXPECT_EQ(after.size(), m_descriptorsBefore.size()) << "left open:" << Difference(after, m_descriptorsBefore)
                                                            << "; closed:" << Difference(m_descriptorsBefore, after);
        CCLog::SetLogEnable(0, false, "");
        if (HasFailure())
            PrintLoggedFailures();
    }

    // A storm that failed leaves only its last-error texts in the test's output; the log
    // tells which step of which transport failed, and why.
    void PrintLoggedFailures() const
    {
        std::ifstream log(m_logDir.path() / "data.log");
        std::vector<std::string> failures;
        for (std::string strLine; std::getline(log, strLine);)
            if (strLine.find("rror") != std::string::npos || strLine.find("Full") != std::string::npos ||
                strLine.find("imeout") != std::string::npos)
                failures.push_back(strLine);
        const size_t dwFirst = failures.size() > 40 ? failures.size() - 40 : 0;
        std::cout << "[ storm ] the log's last failure lines:" << std::endl;
        for (size_t i = dwFirst; i < failures.size(); ++i)
            std::cout << failures[i] << std::endl;
    }

    // Runs fnWork(thread index) on iThreads threads, started together; fails the test when
    // one of them does not end in time.
    void RunThreads(int iThreads, const std::function<void(int)>& fnWork)
    {
        StartLine start(iThreads);
        std::vector<std::future<void>> done;
        for (int t = 0; t < iThreads; ++t)
            done.push_back(std::async(std::launch::async, [&, t] {
                start.Arrive();
                fnWork(t);
            }));
        for (std::future<void>& f : done)
            ASSERT_EQ(f.wait_for(kLiveness), std::future_status::ready) << "a call hung";
    }

    void Report(const char* strCase, int iThreads, const Tally& tally,
                std::chrono::steady_clock::time_point start) const
    {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        std::cout << "[ storm ] " << strCase << ": " << iThreads << " threads x " << tally.lOperations.load()
                  << " native calls in " << ms << " ms" << std::endl;
    }

    // umockdev's emulation of usbfs loses requests when two threads drive USB ports at once
    // ("Error communicating with ioctl socket", then a corrupted heap): libusb reaps every
    // device's transfers from whichever thread handles its events, and umockdev cannot take
    // requests on one device node from two threads. So the USB threads take turns, a whole
    // open-to-close each, while the TCP and serial threads run beside them, and a CloseDevice
    // racing a USB read is left to the USB port's own test (ComPortUsbTest).
    std::unique_lock<std::mutex> UsbTurn() { return std::unique_lock<std::mutex>(m_usbTurn); }

    static constexpr int kLines = 6;
    static constexpr int kUsbPrinters = 2;

    TempDir m_logDir;
    usbtest::UsbTestbed m_bus;
    SerialTestbed m_serial{m_bus.Native()};
    std::vector<EmulatedSerialPort*> m_lines;
    std::vector<std::unique_ptr<PrinterEnd>> m_printers;
    std::vector<usbtest::EmulatedUsbDevice*> m_usb;
    SlotLedger m_ledger;
    std::set<std::string> m_descriptorsBefore;
    std::mutex m_usbTurn;
};

// Opens, takes the identifier in the ledger, runs the transfers, gives it back, closes.
void UsePort(NativeCaller& java, SlotLedger& ledger, Tally& tally, jint id,
             const std::function<void(jint)>& fnTransfers)
{
    tally.Count();
    ASSERT_EQ(java.Error(), "");
    ASSERT_TRUE(ledger.Take(id)) << "identifier " << id << " was given twice";
    fnTransfers(id);
    ledger.Give(id);
    java.Close(id);
    tally.Count();
}

TEST_F(PortStormTest, PortsOfEveryTransportOpenedUsedAndClosedByManyThreads)
{
    constexpr int kTcpThreads = 4;
    constexpr int kTcpRounds = 2;  // every TCP close pauses 2 seconds
    constexpr int kRounds = 20;
    EchoPrinters tcp(true);
    for (auto* pDevice : m_usb)
        pDevice->EchoWrites(true);
    Tally tally;
    const auto start = std::chrono::steady_clock::now();
    const int iThreads = kTcpThreads + kLines + kUsbPrinters;
    RunThreads(iThreads, [&](int t) {
        NativeCaller java;
        const std::string strRequest = "job of thread " + std::to_string(t);
        // The transfers every port goes through once it is open; the printer's answer is
        // given by fnAnswer, or by the echo.
        auto transfers = [&](jint id, const std::function<void()>& fnAnswer, const std::string& strAnswer) {
            java.SetTimeouts(id, 2000, 2000);
            java.ClearPipes(id);
            EXPECT_EQ(java.Write(id, strRequest), static_cast<jint>(strRequest.size())) << java.Error();
            fnAnswer();
            EXPECT_EQ(java.Read(id, static_cast<jint>(strAnswer.size())), strAnswer) << java.Error();
            tally.Count(6);
        };
        if (t < kTcpThreads) {
            for (int r = 0; r < kTcpRounds; ++r)
                UsePort(java, m_ledger, tally, java.OpenTcp("127.0.0.1", tcp.Port()), [&](jint id) {
                    transfers(
                        id, [] {}, strRequest);
                });
        } else if (t < kTcpThreads + kLines) {
            const int iLine = t - kTcpThreads;
            for (int r = 0; r < kRounds; ++r)
                UsePort(java, m_ledger, tally, java.OpenSerial("/dev/ttyS" + std::to_string(iLine), 115200),
                        [&](jint id) {
                            transfers(
                                id, [&] { m_printers[iLine]->Send("ok"); }, "ok");
                        });
        } else {
            const int iDevice = t - kTcpThreads - kLines;
            for (int r = 0; r < kRounds; ++r) {
                auto turn = UsbTurn();
                UsePort(java, m_ledger, tally, java.OpenUsb("STORM" + std::to_string(iDevice)), [&](jint id) {
                    transfers(
                        id, [] {}, strRequest);
                });
            }
        }
    });
    Report("open, write, read, clear, close", iThreads, tally, start);
}

// A watchdog closes TCP and serial ports while their own threads wait on them for silent
// printers (USB: see UsbTurn). The
// wait ends at once with the abort's reason, or (when the close came first) finds no port;
// nothing else, and never a hang. Each round opens all ports first (the opens race for
// slots), then races each close against its read: no identifier is taken again while a
// read on it may still be looking its port up, as Java would only ever do by mistake.
TEST_F(PortStormTest, CloseDeviceRacesTransfersOnTheSamePort)
{
    constexpr int kTcpPairs = 3;
    constexpr int kTcpRounds = 2;  // every TCP close pauses 2 seconds
    constexpr int kRounds = 10;
    EchoPrinters silentTcp(false);
    Tally tally;
    const auto start = std::chrono::steady_clock::now();
    const int iPairs = kTcpPairs + kLines;
    std::vector<std::unique_ptr<NativeCaller>> callers;
    for (int t = 0; t < iPairs; ++t)
        callers.push_back(std::make_unique<NativeCaller>());
    for (int r = 0; r < kRounds; ++r) {
        std::vector<jint> ids(iPairs, -1);
        auto inRound = [&](int t) { return t >= kTcpPairs || r < kTcpRounds; };
        RunThreads(iPairs, [&](int t) {
            if (!inRound(t))
                return;
            NativeCaller& java = *callers[t];
            if (t < kTcpPairs)
                ids[t] = java.OpenTcp("127.0.0.1", silentTcp.Port());
            else
                ids[t] = java.OpenSerial("/dev/ttyS" + std::to_string(t - kTcpPairs), 9600);
            ASSERT_EQ(java.Error(), "");
            ASSERT_TRUE(m_ledger.Take(ids[t])) << "identifier " << ids[t] << " was given twice";
            java.SetTimeouts(ids[t], 1000, kEndlessMs);
            tally.Count(3);
        });
        RunThreads(iPairs, [&](int t) {
            if (!inRound(t) || ids[t] < 0)
                return;
            const jint id = ids[t];
            auto reader = std::async(std::launch::async, [id] {
                NativeCaller readerJava;
                const std::string strAnswer = readerJava.Read(id, 10);
                return strAnswer + "|" + readerJava.Error();
            });
            // Close at varying moments: before, while and after the read begins waiting.
            std::this_thread::sleep_for(std::chrono::microseconds((r * 997 + t * 131) % 3000));
            m_ledger.Give(id);
            callers[t]->Close(id);
            ASSERT_EQ(reader.wait_for(kLiveness), std::future_status::ready) << "CloseDevice did not end the read";
            const std::string strOutcome = reader.get();
            EXPECT_TRUE(strOutcome == std::string("|") + CComPort::TRANSFER_ABORTED || strOutcome == "|") << strOutcome;
            tally.Count(2);
        });
    }
    Report("CloseDevice racing a read", iPairs * 2, tally, start);
}

// More threads open than slots are free: each free slot goes to exactly one of them, the
// others get the full-table exception, and their ports are not left open.
TEST_F(PortStormTest, OpensRaceForTheLastFreeSlots)
{
    constexpr int kFree = 4;
    constexpr int kContenders = 12;
    constexpr int kRounds = 10;
    NativeCaller filler;
    std::vector<jint> held;
    for (int i = 0; i < 32 - kFree; ++i) {
        held.push_back(filler.OpenSerial("/dev/ttyS" + std::to_string(i % kLines), 9600));
        ASSERT_EQ(filler.Error(), "");
        ASSERT_TRUE(m_ledger.Take(held.back()));
    }
    Tally tally;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; ++r) {
        std::atomic<int> iWon{0};
        std::atomic<int> iRefused{0};
        std::mutex lock;
        std::vector<std::pair<NativeCaller*, jint>> winners;
        std::vector<std::unique_ptr<NativeCaller>> callers;
        for (int t = 0; t < kContenders; ++t)
            callers.push_back(std::make_unique<NativeCaller>());
        RunThreads(kContenders, [&](int t) {
            NativeCaller& java = *callers[t];
            const jint id = java.OpenSerial("/dev/ttyS" + std::to_string(t % kLines), 9600);
            tally.Count();
            if (java.Error().empty()) {
                EXPECT_TRUE(m_ledger.Take(id)) << "identifier " << id << " was given twice";
                ++iWon;
                std::lock_guard<std::mutex> guard(lock);
                winners.emplace_back(&java, id);
            } else {
                EXPECT_EQ(java.Error(), PORT_TABLE_FULL_ERROR);
                ++iRefused;
            }
        });
        EXPECT_EQ(iWon.load(), kFree);
        EXPECT_EQ(iRefused.load(), kContenders - kFree);
        for (auto& [pJava, id] : winners) {
            m_ledger.Give(id);
            pJava->Close(id);
            tally.Count();
        }
    }
    for (jint id : held) {
        m_ledger.Give(id);
        filler.Close(id);
    }
    Report("opens racing for the last 4 slots", kContenders, tally, start);
}
}  // namespace
