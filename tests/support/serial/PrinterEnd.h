#pragma once
// The printer at the far end of an emulated serial line: a thread that collects every byte
// the host sends, and a way to send answers back. Give it EmulatedSerialPort::PrinterFd()
// and destroy it before the testbed.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PrinterEnd
{
public:
    explicit PrinterEnd(int iPrinterFd);
    ~PrinterEnd();
    PrinterEnd(const PrinterEnd&) = delete;
    PrinterEnd& operator=(const PrinterEnd&) = delete;

    // Every byte received so far, in order.
    std::vector<unsigned char> Received() const;
    // Waits until at least dwCount bytes have arrived or the time has passed; returns all
    // bytes received by then.
    std::vector<unsigned char> WaitForBytes(size_t dwCount, std::chrono::milliseconds timeout) const;
    // Sends bytes to the host; they wait in the host's input queue.
    void Send(const std::vector<unsigned char>& bytes);
    void Send(const std::string& strBytes);

private:
    void Run();

    int m_iFd;
    int m_stopPipe[2];
    mutable std::mutex m_lock;
    mutable std::condition_variable m_arrived;
    std::vector<unsigned char> m_received;
    std::thread m_thread;
};
