#pragma once
// A USB printer as the Windows USB transport sees it through its driver, served by the test:
// under a device path of its own ("\\.\pipe\printerbridge-usb-<process>-<n>") it serves
// "\PIPE01", which takes what the port writes, and "\PIPE00", which carries the printer's
// answers, as named pipes with overlapped I/O. A thread plays the printer: it takes each
// write of the port as one message, the zero-byte probes included, and can hold (take
// nothing, so that the port's writes find no room) or break both pipes after a number of
// bytes. The port finds it through RecordedUsbPrinters.

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PipePrinter
{
public:
    PipePrinter();
    ~PipePrinter();
    PipePrinter(const PipePrinter&) = delete;
    PipePrinter& operator=(const PipePrinter&) = delete;

    const std::string& DevicePath() const { return m_strDevicePath; }

    // New instances of the pipes, for the port's next opening after its pipes closed or
    // broke. Without bReadPipe only "\PIPE01" is served, and an opening fails at "\PIPE00".
    void Listen(bool bReadPipe = true);
    // Takes nothing from now on, until Take.
    void Hold();
    void Take();
    // Breaks both pipes as soon as it has taken this many bytes in all.
    void BreakAfter(size_t dwBytes);
    // An answer: the bytes wait in "\PIPE00" until the port reads them.
    void Send(const std::string& strBytes);

    // Waits until it has taken this many bytes in all; false when they do not come in time.
    bool WaitForBytes(size_t dwBytes, int iTimeoutMs = 5000);
    std::string Received();
    // The size of each write it took, in order.
    std::vector<size_t> Writes();

private:
    void Run();
    void CreatePipes();
    void ClosePipes();
    // Waits for the overlapped operation or for a command; false when a command came first
    // (the operation is then cancelled, and what it did is kept).
    bool Await(HANDLE hPipe, OVERLAPPED& overlapped, DWORD& dwMoved, bool& bDone);
    void Record(const char* pBytes, DWORD dwCount);

    std::string m_strDevicePath;
    HANDLE m_hWake;     // auto-reset: a command for the printer thread
    HANDLE m_hIoDone;   // manual-reset: the thread's overlapped operation ended
    std::mutex m_lock;  // guards everything below
    std::condition_variable m_changed;
    HANDLE m_hWritePipe = INVALID_HANDLE_VALUE;  // server end of "\PIPE01"
    HANDLE m_hReadPipe = INVALID_HANDLE_VALUE;   // server end of "\PIPE00"
    bool m_bConnected = false;
    bool m_bGone = false;  // the port closed its end of "\PIPE01"
    bool m_bHold = false;
    bool m_bStop = false;
    size_t m_dwBreakAfter;
    bool m_bListen = false;
    bool m_bListenReadPipe = true;
    int m_iListens = 0;
    std::string m_strReceived;
    std::vector<size_t> m_writes;
    std::thread m_thread;
};
