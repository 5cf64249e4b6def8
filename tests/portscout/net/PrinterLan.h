#pragma once
// Emulated network printers on a link of their own. Build it on a thread that sits in a
// private network namespace (PrivateNetwork.h): it adds the interface "scout0" there, with
// the address 10.77.0.1/16, broadcast 10.77.255.255 and the default route, joined by a
// veth pair to a second namespace that a thread of this object owns (fixed MAC addresses
// and a fixed neighbour entry, so that no answer waits for ARP). There the printers
// listen on UDP port 15000 of every address and answer each datagram that is exactly the
// discovery query, from their own address, to whoever asked (a printer with a delay that
// long after the query). Every datagram that reaches port 15000 there is recorded, and so
// is the time each answer went out.
//
// Destroying the object deletes the link and ends the printers' namespace.

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct EmulatedPrinter
{
    std::string strAddress;              // in 10.77.0.0/16, other than 10.77.0.1
    std::vector<std::string> answers;    // the k-th query heard gets answers[k], the last one from then on
    bool bFloods = false;                // after the first query, also sends the last answer every 1 ms
    std::chrono::milliseconds delay{0};  // from hearing a query to answering it
};

struct HeardQuery
{
    std::string strDestination;  // address the datagram was sent to
    std::string strPayload;
    uint16_t wSourcePort;
};

// An answer went out at some moment between notBefore and notAfter.
struct SentAnswer
{
    std::string strAddress;  // the printer's
    std::chrono::steady_clock::time_point notBefore;
    std::chrono::steady_clock::time_point notAfter;
};

class PrinterLan
{
public:
    static constexpr const char* SCOUT_ADDRESS = "10.77.0.1";
    static constexpr const char* BROADCAST = "10.77.255.255";

    explicit PrinterLan(std::vector<EmulatedPrinter> printers);
    ~PrinterLan();
    PrinterLan(const PrinterLan&) = delete;
    PrinterLan& operator=(const PrinterLan&) = delete;

    // False when the link or the printers could not be set up; the reason went to stderr.
    bool Ready() const { return m_bReady; }
    std::vector<HeardQuery> Queries() const;
    // The queries heard once there are at least n (or 2 s have passed), and 20 ms more
    // for any that follow: a busy machine may run the printers late.
    std::vector<HeardQuery> QueriesOnceThereAre(size_t n) const;
    // Every answer sent so far, flooded ones left out, in the order they went out.
    std::vector<SentAnswer> AnswersSent() const;
    // The datagrams heard up to the first whose payload is strMarker, which the caller sends
    // after whatever it wants to know about: waits for the marker (2 s at most), so that a
    // datagram sent before it over the link has been heard too.
    std::vector<HeardQuery> QueriesUntil(const std::string& strMarker) const;
    // Flooding printers fall silent.
    void StopFlood() { m_bFloodStopped = true; }

private:
    void Run(int iReadyPipe);
    void Answer(int s);
    void Flood(int s, sockaddr_in querier);
    void SendAnswer(int s, size_t printer, const sockaddr_in& to);
    void SendDelayed(int s);

    struct DelayedAnswer
    {
        std::chrono::steady_clock::time_point due;
        size_t printer;
        sockaddr_in to;
    };

    std::vector<EmulatedPrinter> m_printers;
    std::vector<size_t> m_answered;  // queries each printer has answered
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_heard;
    std::vector<HeardQuery> m_queries;
    std::vector<SentAnswer> m_sent;
    std::vector<DelayedAnswer> m_delayed;  // in the order they fall due
    std::condition_variable m_delayedAdded;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bFloodStopped{false};
    bool m_bReady = false;
    std::thread m_thread;
};
