#include "ComPortUsb.h"

#include "CLog.h"
#include "InUseMark.h"
#include "PipeWaitOutcome.h"
#include "UsbPrinterSearch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
const char kWritePipe[] = "\\PIPE01";
const char kReadPipe[] = "\\PIPE00";
// The longest device path whose pipe paths still fit their fields.
constexpr size_t MAX_DEVICE_PATH = CComPortUsb::TEXT_SIZE - 1 - (sizeof kWritePipe - 1);

bool IsOpenHandle(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }

void CloseIfOpen(HANDLE& rh)
{
    if (IsOpenHandle(rh))
        CloseHandle(rh);
    rh = INVALID_HANDLE_VALUE;
}

// A time-out from Java as a wait: a negative one waits without end, as it acts on Windows.
DWORD WaitOf(long lMilliseconds) { return static_cast<DWORD>(lMilliseconds); }

// The system's code behind a transfer that failed: the start's own, when the start failed;
// else the one the wait or the result left (dwLastError, taken right after them), when
// either failed; 0 for a wait that only ran out.
DWORD SystemErrorOf(DWORD dwStartError, DWORD dwWait, bool bResult, DWORD dwLastError)
{
    if (dwStartError != 0 && dwStartError != ERROR_IO_PENDING)
        return dwStartError;
    if (dwWait == WAIT_FAILED || (dwWait == WAIT_OBJECT_0 && !bResult))
        return dwLastError;
    return 0;
}
}  // namespace

CComPortUsb::CComPortUsb() : CComPortUsb(UsbPrinterInterfaces::System()) {}

CComPortUsb::CComPortUsb(const UsbPrinterInterfaces& interfaces, const UsbPrinterDriver& driver)
    : CComPort(PORT_TYPE_USB),
      m_interfaces(interfaces),
      m_driver(driver),
      m_strDevicePath{},
      m_strSerialNumber{},
      m_hWritePipe(INVALID_HANDLE_VALUE),
      m_hReadPipe(INVALID_HANDLE_VALUE),
      m_strWritePipePath{},
      m_strReadPipePath{},
      m_hAborted(CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
}

CComPortUsb::~CComPortUsb()
{
    if (m_hAborted != nullptr)
        CloseHandle(m_hAborted);
}

bool CComPortUsb::InitUSBSN(const char* strSerialNumber)
{
    ClearLastError();
    return SearchDevice(strSerialNumber) || Fail("CComPortUsb::InitUSBSN", "Search USB device error");
}

bool CComPortUsb::Open()
{
    ClearLastError();
    return OpenPort() || Fail("CComPortUsb::Open", "Open Usb Device Error");
}

bool CComPortUsb::Close()
{
    ClearLastError();
    ClosePort();
    return true;
}

unsigned long CComPortUsb::Write(const unsigned char* pBuffer, unsigned long dwLength, unsigned long* dwErr)
{
    ClearLastError();
    // A pass that raises the flag ends the write with the count of the passes before it:
    // those bytes reached the printer.
    return WriteInPasses::Write(*this, pBuffer, dwLength, static_cast<unsigned long>(std::max(1L, m_lMaxPacketSize)),
                                dwErr, WriteInPasses::ShortBuffer::OneCall);
}

unsigned long CComPortUsb::WritePass(const unsigned char* pBytes, unsigned long dwCount, unsigned long* dwErr)
{
    return PipeWrite(pBytes, dwCount, dwErr);
}

unsigned long CComPortUsb::Read(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr)
{
    ClearLastError();
    return PipeRead(pBuffer, dwMaxCount, dwErr);
}

// Every transfer has settled before its call returned, so this finds nothing to cancel
// unless the system started something on the pipe.
void CComPortUsb::CleanTX()
{
    ClearLastError();
    CancelIo(m_hWritePipe);
}

void CComPortUsb::CleanRX()
{
    ClearLastError();
    PipeDrain();
}

void CComPortUsb::SetTimeoutTX(int iMilliseconds)
{
    ClearLastError();
    m_lTimeoutTX = iMilliseconds;
}

void CComPortUsb::SetTimeoutRX(int iMilliseconds)
{
    ClearLastError();
    m_lTimeoutRX = iMilliseconds;
}

unsigned long CComPortUsb::GetTimeoutRX()
{
    ClearLastError();
    return static_cast<unsigned long>(m_lTimeoutRX);
}

void CComPortUsb::WakeTransfers()
{
    if (m_hAborted != nullptr)
        SetEvent(m_hAborted);
}

unsigned long CComPortUsb::TransferFailed(OverlappedTransfer* pTransfer, const PipeWaitOutcome& outcome,
                                          DWORD dwSystemError, unsigned long* dwErr)
{
    if (pTransfer != nullptr)
        pTransfer->Cancel();
    if (dwSystemError != 0)
        TakeOsError(static_cast<int>(dwSystemError));
    SetLastError("%s", outcome.strError);
    if (outcome.bRaiseFlag)
        *dwErr = 1;
    if (outcome.bClosePort)
        ClosePort();
    return 0;
}

// A serial number or device path too long for its field is refused like no match: cut, it
// would name another printer or another device.
bool CComPortUsb::SearchDevice(const char* strSerialNumber)
{
    if (strSerialNumber == nullptr || strlen(strSerialNumber) >= sizeof m_strSerialNumber)
        return false;
    std::string strDevicePath;
    if (!UsbPrinterSearch::Find(m_interfaces, strSerialNumber, strDevicePath) || strDevicePath.size() > MAX_DEVICE_PATH)
        return false;
    memcpy(m_strDevicePath, strDevicePath.c_str(), strDevicePath.size() + 1);
    strcpy(m_strSerialNumber, strSerialNumber);
    return true;
}

bool CComPortUsb::OpenPort()
{
    if (IsOpenHandle(m_hWritePipe) || IsOpenHandle(m_hReadPipe))
        return true;
    if (!TakeInUseMark(m_hMutex, InUseMarkKind::Usb, m_strSerialNumber))
        return false;

    snprintf(m_strWritePipePath, sizeof m_strWritePipePath, "%s%s", m_strDevicePath, kWritePipe);
    snprintf(m_strReadPipePath, sizeof m_strReadPipePath, "%s%s", m_strDevicePath, kReadPipe);
    m_hWritePipe = INVALID_HANDLE_VALUE;
    m_hReadPipe = INVALID_HANDLE_VALUE;
    ::SetLastError(0);
    m_hWritePipe = CreateFileA(m_strWritePipePath, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED, nullptr);
    if (!IsOpenHandle(m_hWritePipe))
        TakeOsError();
    m_hReadPipe = CreateFileA(m_strReadPipePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    if (!IsOpenHandle(m_hReadPipe))
        TakeOsError();
    if (!IsOpenHandle(m_hWritePipe) || !IsOpenHandle(m_hReadPipe)) {
        ClosePort();
        return false;
    }
    return true;
}

void CComPortUsb::ClosePort()
{
    CloseIfOpen(m_hWritePipe);
    CloseIfOpen(m_hReadPipe);
    DropInUseMark(m_hMutex, "CComPortUsb::ClosePort");
}

unsigned long CComPortUsb::PipeWrite(const unsigned char* pBuffer, unsigned long dwCount, unsigned long* dwErr)
{
    *dwErr = 0;
    ClearLastError();
    if (dwCount == 0)
        return 0;
    if (TransferAborted(nullptr, dwErr))
        return 0;
    if (!OpenPort())
        return TransferFailed(nullptr, {"Open Error (Device Error)", true, false}, 0, dwErr);

    OverlappedTransfer transfer(m_hWritePipe);
    DWORD dwStartError = 0;
    // A wait that an abort ended leaves the transfer to settle as the call returns.
    DWORD dwWait = m_driver.Write(transfer, pBuffer, 0, PROBE_WAIT_MS, m_hAborted, dwStartError);
    if (dwWait == OverlappedTransfer::WAIT_ABORTED && TransferAborted(nullptr, dwErr))
        return 0;
    const PipeWaitOutcome probe = PipeWait::OfProbe(dwWait, dwStartError);
    if (probe.strError != nullptr)
        return TransferFailed(&transfer, probe, dwStartError, dwErr);

    dwWait =
        m_driver.Write(transfer, pBuffer, static_cast<DWORD>(dwCount), WaitOf(m_lTimeoutTX), m_hAborted, dwStartError);
    if (dwWait == OverlappedTransfer::WAIT_ABORTED && TransferAborted(nullptr, dwErr))
        return 0;
    DWORD dwWritten = 0;
    const bool bResult = dwWait == WAIT_OBJECT_0 && transfer.Result(dwWritten);
    const DWORD dwLastError = ::GetLastError();
    const PipeWaitOutcome outcome = PipeWait::OfWrite(dwWait, bResult, dwStartError);
    if (outcome.strError != nullptr)
        return TransferFailed(&transfer, outcome, SystemErrorOf(dwStartError, dwWait, bResult, dwLastError), dwErr);
    return dwWritten;
}

unsigned long CComPortUsb::PipeRead(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr)
{
    *dwErr = 0;
    ClearLastError();
    if (TransferAborted(nullptr, dwErr))
        return 0;
    if (!OpenPort())
        return TransferFailed(nullptr, {"Open Error (Device Error)", true, false}, 0, dwErr);
    OverlappedTransfer transfer(m_hReadPipe);
    const DWORD dwStartError =
        transfer.StartRead(pBuffer, static_cast<DWORD>(std::min<unsigned long>(dwMaxCount, MAXDWORD)));
    const DWORD dwWait = transfer.Wait(WaitOf(m_lTimeoutRX), m_hAborted);
    if (dwWait == OverlappedTransfer::WAIT_ABORTED && TransferAborted(nullptr, dwErr))
        return 0;
    DWORD dwRead = 0;
    const bool bResult = dwWait == WAIT_OBJECT_0 && transfer.Result(dwRead);
    const DWORD dwLastError = ::GetLastError();
    const PipeWaitOutcome outcome = PipeWait::OfRead(dwWait, bResult);
    if (outcome.strError != nullptr)
        return TransferFailed(&transfer, outcome, SystemErrorOf(dwStartError, dwWait, bResult, dwLastError), dwErr);
    return dwRead;
}

// Reads and drops what the printer has sent, a block at a time, until a wait finds nothing.
// A read that fails ends it too: on a broken pipe every read fails at once, and the handle
// would keep reporting the last transfer's completion.
void CComPortUsb::PipeDrain()
{
    if (Aborted())
        return;
    unsigned char scratch[DRAIN_BLOCK_SIZE];
    OverlappedTransfer transfer(m_hReadPipe);
    for (;;) {
        const DWORD dwStartError = transfer.StartRead(scratch, sizeof scratch);
        if (dwStartError != 0 && dwStartError != ERROR_IO_PENDING)
            return;
        if (transfer.Wait(DRAIN_WAIT_MS) != WAIT_OBJECT_0) {
            transfer.Cancel();
            return;
        }
        DWORD dwRead = 0;
        if (!transfer.Result(dwRead))
            return;
    }
}
