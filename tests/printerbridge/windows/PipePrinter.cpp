/*
 * Plays a USB printer through named pipes under a device path. A server thread, Run, serves
 * "\PIPE01", which receives what the code under test writes, and, when asked, "\PIPE00", on which
 * Send answers. The test's thread gives commands by setting flags under m_lock and signalling
 * m_hWake. Run picks these up at the top of its loop, or by cancelling the connect or read it is
 * waiting on. Each read is appended to m_strReceived, and its size goes to m_writes. m_changed
 * wakes threads blocked in Listen and WaitForBytes.
 */
#include "PipePrinter.h"

#include <atomic>
#include <chrono>
#include <stdexcept>

namespace
{
// One read takes up to 64 KiB, so a message up to this size on the message-mode pipe is read, and
// counted in m_writes, whole.
constexpr DWORD READ_BUFFER_SIZE = 65536;
constexpr DWORD ANSWER_BUFFER_SIZE = 65536;
// Room for one byte only: a write waits until the printer takes it (a zero-byte probe fits).
constexpr DWORD TAKE_BUFFER_SIZE = 1;
// A break threshold no received total reaches, so nothing is broken until BreakAfter sets one.
constexpr size_t NEVER = static_cast<size_t>(-1);

std::string NewDevicePath()
{
    static std::atomic<int> s_iCount{0};
    // The process id and the counter keep printers in this process and in others at the same time
    // on separate pipes.
    return "\\\\.\\pipe\\printerbridge-usb-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++s_iCount);
}

void CloseIfOpen(HANDLE& rh)
{
    if (rh != INVALID_HANDLE_VALUE)
        CloseHandle(rh);
    rh = INVALID_HANDLE_VALUE;
}
}  // namespace

PipePrinter::PipePrinter()
    : m_strDevicePath(NewDevicePath()),
      m_hWake(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      m_hIoDone(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_dwBreakAfter(NEVER)
{
    // The thread must start before Listen, which waits for Run to create the pipes.
    m_thread = std::thread([this] { Run(); });
    Listen();
}

PipePrinter::~PipePrinter()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Run reads m_bStop only at the top of its loop. The wake event both ends its idle wait
        // and cancels a pending connect or read, so join returns.
        m_bStop = true;
    }
    SetEvent(m_hWake);
    m_thread.join();
    // The pipes close after the join, once no thread is using them.
    ClosePipes();
    CloseHandle(m_hWake);
    CloseHandle(m_hIoDone);
}

void PipePrinter::Listen(bool bReadPipe)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_bListen = true;
    m_bListenReadPipe = bReadPipe;
    // Listen waits for the served count to pass its own request; with m_iListens at 3, it returns
    // once Run has made it 4.
    const int iServed = m_iListens + 1;
    SetEvent(m_hWake);
    m_changed.wait(guard, [&] { return m_iListens >= iServed; });
    // A failed CreateNamedPipeA leaves INVALID_HANDLE_VALUE, which surfaces here as an exception
    // on the caller's thread.
    if (m_hWritePipe == INVALID_HANDLE_VALUE || (bReadPipe && m_hReadPipe == INVALID_HANDLE_VALUE))
        throw std::runtime_error("cannot serve the pipes of " + m_strDevicePath);
}

void PipePrinter::Hold()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // While held, Run stops reading the write pipe, and the wake cancels a read already pending,
    // so writes wait until Take.
    m_bHold = true;
    SetEvent(m_hWake);
}

void PipePrinter::Take()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_bHold = false;
    SetEvent(m_hWake);
}

void PipePrinter::BreakAfter(size_t dwBytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Once the received total reaches dwBytes, Record closes both pipes, as if the printer were
    // unplugged, and resets the threshold to NEVER.
    m_dwBreakAfter = dwBytes;
    SetEvent(m_hWake);
}

void PipePrinter::Send(const std::string& strBytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Holding m_lock keeps Record and CreatePipes from closing m_hReadPipe mid-write. The read
    // pipe must have been served by Listen.
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD dwSent = 0;
    if (!WriteFile(m_hReadPipe, strBytes.data(), static_cast<DWORD>(strBytes.size()), nullptr, &overlapped) &&
        GetLastError() == ERROR_IO_PENDING && WaitForSingleObject(overlapped.hEvent, 5000) != WAIT_OBJECT_0) {
        // A write still pending after five seconds is cancelled. The waiting GetOverlappedResult
        // then settles it before this stack's OVERLAPPED and event go away, and a short count
        // throws.
        CancelIo(m_hReadPipe);
    }
    GetOverlappedResult(m_hReadPipe, &overlapped, &dwSent, TRUE);
    CloseHandle(overlapped.hEvent);
    if (dwSent != strBytes.size())
        throw std::runtime_error("the printer could not answer on " + m_strDevicePath);
}

bool PipePrinter::WaitForBytes(size_t dwBytes, int iTimeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // Returns false if fewer than dwBytes have arrived by the timeout; Record notifies after every
    // read.
    return m_changed.wait_for(guard, std::chrono::milliseconds(iTimeoutMs),
                              [&] { return m_strReceived.size() >= dwBytes; });
}

std::string PipePrinter::Received()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strReceived;
}

std::vector<size_t> PipePrinter::Writes()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_writes;
}

// Called with m_lock held.
void PipePrinter::CreatePipes()
{
    // Replacing the pipes drops any client of the old ones, and the new write pipe starts
    // unconnected and not gone.
    ClosePipes();
    m_hWritePipe = CreateNamedPipeA((m_strDevicePath + "\\PIPE01").c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                                    PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 0,
                                    TAKE_BUFFER_SIZE, 0, nullptr);
    if (m_bListenReadPipe)
        m_hReadPipe =
            CreateNamedPipeA((m_strDevicePath + "\\PIPE00").c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED,
                             PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
                             ANSWER_BUFFER_SIZE, 0, 0, nullptr);
    m_bConnected = false;
    m_bGone = false;
}

// Called with m_lock held.
void PipePrinter::ClosePipes()
{
    CloseIfOpen(m_hWritePipe);
    CloseIfOpen(m_hReadPipe);
}

bool PipePrinter::Await(HANDLE hPipe, OVERLAPPED& overlapped, DWORD& dwMoved, bool& bDone)
{
    // The wait ends on either the operation or a command. After a command, the operation is
    // cancelled but still waited for, so the OVERLAPPED and buffer outlive any write the system
    // makes into them. The result tells whether the operation ended without a command.
    const HANDLE events[2] = {m_hIoDone, m_hWake};
    const bool bCommand = WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
    if (bCommand)
        CancelIo(hPipe);
    bDone = GetOverlappedResult(hPipe, &overlapped, &dwMoved, TRUE) != FALSE;
    return !bCommand;
}

// Called with m_lock held.
void PipePrinter::Record(const char* pBytes, DWORD dwCount)
{
    m_strReceived.append(pBytes, dwCount);
    m_writes.push_back(dwCount);
    // With BreakAfter(10) and reads of 6 and 6, the second read brings the total to 12. Its bytes
    // are still recorded, and then the pipes close.
    if (m_strReceived.size() >= m_dwBreakAfter) {
        ClosePipes();
        m_dwBreakAfter = NEVER;
    }
    m_changed.notify_all();
}

void PipePrinter::Run()
{
    std::vector<char> buffer(READ_BUFFER_SIZE);
    for (;;) {
        HANDLE hPipe = INVALID_HANDLE_VALUE;
        bool bConnected = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_bStop)
                return;
            if (m_bListen) {
                CreatePipes();
                m_bListen = false;
                ++m_iListens;
                m_changed.notify_all();
            }
            // Nothing is served while held or once the client has gone; the loop then sleeps on
            // m_hWake until the next command.
            if (!m_bHold && !m_bGone)
                hPipe = m_hWritePipe;
            bConnected = m_bConnected;
        }
        if (hPipe == INVALID_HANDLE_VALUE) {
            WaitForSingleObject(m_hWake, INFINITE);
            continue;
        }

        OVERLAPPED overlapped{};
        overlapped.hEvent = m_hIoDone;
        // m_hIoDone is manual-reset and shared by every operation, so it is reset before each one
        // starts.
        ResetEvent(m_hIoDone);
        DWORD dwMoved = 0;
        bool bDone = false;
        if (!bConnected) {
            // Connected already (ERROR_PIPE_CONNECTED), or connected and closed again (ERROR_NO_DATA).
            const BOOL bStarted = ConnectNamedPipe(hPipe, &overlapped);
            const DWORD dwError = bStarted ? 0 : GetLastError();
            // A command that interrupts a pending connect returns to the top without marking the
            // pipe connected. Any other outcome of ConnectNamedPipe, failures included, marks it
            // connected, and the next round reads.
            if (dwError == ERROR_IO_PENDING && !Await(hPipe, overlapped, dwMoved, bDone))
                continue;
            std::lock_guard<std::mutex> guard(m_lock);
            m_bConnected = true;
            continue;
        }

        // A read that completes at once is still settled through GetOverlappedResult, which
        // supplies its count.
        const BOOL bStarted = ReadFile(hPipe, buffer.data(), READ_BUFFER_SIZE, nullptr, &overlapped);
        bool bAnswered = true;
        if (bStarted)
            bDone = GetOverlappedResult(hPipe, &overlapped, &dwMoved, TRUE) != FALSE;
        else if (GetLastError() == ERROR_IO_PENDING)
            bAnswered = Await(hPipe, overlapped, dwMoved, bDone);
        std::lock_guard<std::mutex> guard(m_lock);
        // Only successful reads are recorded. A failed read that no command interrupted, on pipes
        // not replaced meanwhile, marks the client gone until the next Listen.
        if (bDone)
            Record(buffer.data(), dwMoved);
        else if (bAnswered && hPipe == m_hWritePipe)
            m_bGone = true;
    }
}
