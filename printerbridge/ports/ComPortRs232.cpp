#include "ComPortRs232.h"

#include "CLog.h"
#include "ReadinessWait.h"
#include "SerialLineSettings.h"
#include "SerialDrain.h"
#include "SerialPacketSize.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace
{
const char* const OPEN_ERROR = "Open RS232 Device Error";
const char* const DSR_ABSENT = "DSR 0";
const char* const LINE_HELD = "Write Error---> the line did not drain in time (CTS held low?)";

// The system's message for an error number; strerror() is not safe to share between threads.
std::string ErrnoText(int iErrno)
{
    char strBuffer[256];
    return strerror_r(iErrno, strBuffer, sizeof strBuffer);
}

}  // namespace

CComPortRs232::CComPortRs232()
    : CComPort(PORT_TYPE_SERIAL),
      m_iFd(-1),
      m_strDevicePath{},
      m_iBaudrate(-1),
      m_iFlowControl(-1),
      m_tioSettings{},
      m_sIsVirtualPort(0),
      m_iComSettings(0),
      m_iWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_bAborted(false),
      m_bLineHeld(false)
{
}

CComPortRs232::~CComPortRs232()
{
    if (m_iWakeFd != -1)
        close(m_iWakeFd);
}

void CComPortRs232::AbortTransfers()
{
    m_bAborted = true;
    if (m_iWakeFd != -1)
        eventfd_write(m_iWakeFd, 1);  // stays readable: every later wait ends at once
}

bool CComPortRs232::Pause(int iMilliseconds)
{
    return ReadinessWait::WaitFor(-1, 0, iMilliseconds, m_iWakeFd) != ReadinessWait::Readiness::Woken &&
           !m_bAborted;
}

bool CComPortRs232::Init(const char* strPortName, int iBaudRate, int iFlowControl, short wVirtualPort,
                         int iSettings)
{
    static const char* const kFn = "Init";
    ClearLastError();
    const SerialPortName::Result name = SerialPortName::ToDevicePath(strPortName, m_strDevicePath);
    if (name.eMapping == SerialPortName::Mapping::Rejected) {
        CCLog::WriteLog(kFn, name.strRejection);
        SetLastError("Init COM Port error");
        return false;
    }
    // The path is whatever the caller passed, so it goes to the log as data, never as a format.
    if (name.eMapping == SerialPortName::Mapping::AsGiven)
        CCLog::WriteLog(kFn, m_strDevicePath);

    m_iBaudrate = iBaudRate;
    m_iFlowControl = iFlowControl;
    m_sIsVirtualPort = wVirtualPort;
    m_iComSettings = iSettings;
    memset(&m_tioSettings, 0, sizeof m_tioSettings);

    speed_t speed;
    if (!SerialLineSettings::SpeedForBaudrate(iBaudRate, &speed)) {
        m_iBaudrate = -1;
        CCLog::WriteLog(kFn, "Error invalid Baudrate");
        SetLastError("Error invalid Baudrate");
        return false;
    }
    if (!SerialLineSettings::IsFlowControl(iFlowControl)) {
        CCLog::WriteLog(kFn, "Error invalid Flow control");
        SetLastError("Error invalid Flow control");
        m_iFlowControl = -1;
        return false;
    }
    m_tioSettings = SerialLineSettings::Build(speed, iFlowControl);
    return true;
}

bool CComPortRs232::Open()
{
    ClearLastError();
    if (OpenPort())
        return true;
    CCLog::WriteLog("Open", OPEN_ERROR);
    SetLastError("%s", OPEN_ERROR);
    return false;
}

bool CComPortRs232::OpenPort()
{
    static const char* const kFn = "OpenPort";
    ClearLastError();
    if (m_iFd != -1)
        ClosePort();

    // Close-on-exec: a child process the JVM starts must not inherit the printer's line.
    m_iFd = open(m_strDevicePath, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_iFd == -1) {
        CCLog::WriteLogP(kFn, "Error to open Serial port: %s", ErrnoText(errno).c_str());
        SetLastError("Error to open Serial port");
        return false;
    }
    tcflush(m_iFd, TCOFLUSH);
    if (tcsetattr(m_iFd, TCSANOW, &m_tioSettings) != 0) {
        CCLog::WriteLogP(kFn, "Error to tcsetattr: %s", ErrnoText(errno).c_str());
        SetLastError("Error to tcsetattr");
        // A failed open must not keep the node: the open natives destroy the port without
        // closing it, and a later transfer would run on a line without its settings.
        close(m_iFd);
        m_iFd = -1;
        return false;
    }
    return true;
}

void CComPortRs232::ClosePort()
{
    CCLog::WriteLogP("ClosePort", "ClosePort %d", m_iFd);
    if (m_iFd != -1)
        close(m_iFd);
    m_iFd = -1;
}

bool CComPortRs232::Close()
{
    ClearLastError();
    ClosePort();
    return true;
}

void CComPortRs232::CalcMaxPacketSize() { m_lMaxPacketSize = SerialPacketSize::Calc(m_iBaudrate, m_lTimeoutTX); }

unsigned long CComPortRs232::Write(const unsigned char* pBuffer, unsigned long dwLength, unsigned long* dwErr)
{
    static const char* const kFn = "Write";
    if (m_bAborted)
        return FailAborted(kFn, dwErr);
    if (m_iFd == -1 && !OpenPort()) {
        CCLog::WriteLog(kFn, OPEN_ERROR);
        SetLastError("%s", OPEN_ERROR);
        *dwErr = 1;
        return 0;
    }
    ClearLastError();
    CalcMaxPacketSize();

    unsigned long dwWritten = 0;
    int iFailures = 0;
    while (dwWritten < dwLength) {
        *dwErr = 0;
        const unsigned long dwChunk = std::min(static_cast<unsigned long>(m_lMaxPacketSize), dwLength - dwWritten);
        const unsigned long r = ComWrite(pBuffer + dwWritten, dwChunk, dwErr);
        // Neither a held line nor a port being closed lets a later pass through.
        if (*dwErr != 0 && (m_bLineHeld || m_bAborted))
            return dwWritten;
        if (*dwErr != 0) {
            ++iFailures;
            CCLog::WriteLogP(kFn, "Write Error. Written %lu additional bytes. Error: %s (dwErr = %lu)", r,
                             ErrnoText(errno).c_str(), *dwErr);
            SetLastError("Write Error---> error while writing to device");
            if (iFailures == MAX_CONSECUTIVE_WRITE_FAILURES) {
                CCLog::WriteLogP(kFn, "There have been %d consecutive write errors, exiting", iFailures);
                return dwWritten;
            }
        } else {
            dwWritten += r;
            iFailures = 0;
        }
        CCLog::WriteLogP(kFn, "Bytes written in the last pass %lu, for a total of %lu/%lu", r, dwWritten, dwLength);
    }
    return dwWritten;
}

unsigned long CComPortRs232::ComWrite(const unsigned char* pBuffer, unsigned long dwCount, unsigned long* dwErr)
{
    static const char* const kFn = "ComWrite";
    ClearLastError();
    m_bLineHeld = false;
    const int iTimeoutMs = ReadinessWait::ClampTimeoutMs(m_lTimeoutTX);

    // A hung-up line goes on to the checks and the write, which then fail with their reasons.
    const ReadinessWait::Readiness room = ReadinessWait::WaitFor(m_iFd, POLLOUT, iTimeoutMs, m_iWakeFd);
    if (room == ReadinessWait::Readiness::Woken)
        return FailAborted(kFn, dwErr);
    if (room == ReadinessWait::Readiness::NotReady) {
        *dwErr = 1;
        CCLog::WriteLog(kFn, "Write Buffer Full");
        SetLastError("Write Buffer Full");
        return 0;
    }
    if (ChecksDsr()) {
        if (!get_dsr(m_iFd)) {
            CCLog::WriteLog(kFn, DSR_ABSENT);
            *dwErr = 1;
            SetLastError("Write Error (DSR 0)");
            return 0;
        }
        CCLog::WriteLog(kFn, "DSR 1");
    }
    const int iCtsLimit = iTimeoutMs / CTS_POLL_MS;
    for (int iCount = 0; !get_cts(m_iFd); ++iCount) {
        if (ChecksDsr() && !get_dsr(m_iFd)) {
            CCLog::WriteLog(kFn, DSR_ABSENT);
            *dwErr = 1;
            SetLastError("Write Error (DSR 0)");
            return 0;
        }
        if (iCount >= iCtsLimit) {
            *dwErr = 1;
            CCLog::WriteLog(kFn, "Write / Timeout Error (CTS 0)");
            SetLastError("Write / Timeout Error (CTS 0)");
            return 0;
        }
        CCLog::WriteLog(kFn, "Waiting CTS...");
        if (!Pause(CTS_POLL_MS))
            return FailAborted(kFn, dwErr);
    }

    const ssize_t iWritten = write(m_iFd, pBuffer, dwCount);
    const int iWriteErrno = errno;
    const SerialDrain::Result drain = SerialDrain::Drain(m_iFd, m_iBaudrate, m_lTimeoutTX, m_iWakeFd);
    const int iDrainErrno = errno;
    if (drain == SerialDrain::Result::Woken) {
        tcflush(m_iFd, TCOFLUSH);
        return FailAborted(kFn, dwErr);
    }
    if (drain == SerialDrain::Result::TimedOut) {
        // What is still queued would reach the printer late and out of place, and would make
        // closing the line wait for it.
        tcflush(m_iFd, TCOFLUSH);
        m_bLineHeld = true;
        *dwErr = 1;
        SetLastError("%s", LINE_HELD);
        CCLog::WriteLog(kFn, LINE_HELD);
        return 0;
    }
    const bool bDrained = drain == SerialDrain::Result::Drained;
    if (iWritten > 0)
        return static_cast<unsigned long>(iWritten);

    *dwErr = 1;
    const char* strWhy = bDrained ? "Write Error" : "Write Error on tcdrain";
    SetLastError("%s", strWhy);
    CCLog::WriteLog(kFn, strWhy);
    // Write's failure line names the system's reason: that of the failed call, not one the
    // logging left behind.
    errno = bDrained ? iWriteErrno : iDrainErrno;
    return 0;
}

unsigned long CComPortRs232::Read(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr)
{
    if (m_bAborted)
        return FailAborted("Read", dwErr);
    if (m_iFd == -1 && !OpenPort()) {
        CCLog::WriteLog("Read", OPEN_ERROR);
        SetLastError("%s", OPEN_ERROR);
        *dwErr = 1;
        return 0;
    }
    ClearLastError();
    return ComRead(pBuffer, dwMaxCount, dwErr);
}

unsigned long CComPortRs232::ComRead(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr)
{
    ClearLastError();
    if (ChecksDsr()) {
        if (!get_dsr(m_iFd)) {
            CCLog::WriteLog("ComRead", DSR_ABSENT);
            *dwErr = 1;
            SetLastError("Read Error (DSR 0)");
            return 0;
        }
        CCLog::WriteLog("ComRead", "DSR 1");
    }
    const ReadinessWait::Readiness readiness =
        ReadinessWait::WaitFor(m_iFd, POLLIN, ReadinessWait::ClampTimeoutMs(m_lTimeoutRX), m_iWakeFd);
    if (readiness == ReadinessWait::Readiness::Woken)
        return FailAborted("ComRead", dwErr);
    if (readiness == ReadinessWait::Readiness::NotReady) {
        *dwErr = 1;
        SetLastError("Read select() timeout! No data read");
        return 0;
    }

    std::this_thread::sleep_for(std::chrono::microseconds(10));
    int iWaiting = 0;
    if (ioctl(m_iFd, FIONREAD, &iWaiting) != 0)
        iWaiting = 0;
    if (iWaiting > LONG_ANSWER_BYTES && !Pause(LONG_ANSWER_PAUSE_MS))
        return FailAborted("ComRead", dwErr);

    const ssize_t iRead = read(m_iFd, pBuffer, dwMaxCount);
    if (iRead < 0) {
        *dwErr = 1;
        SetLastError("Read Error: %s", ErrnoText(errno).c_str());
        return 0;
    }
    // A hung-up line reads as 0 bytes at once, for ever: as a plain empty read it would keep
    // the read loop of ReadFromDevice spinning until the receive time-out, and without end
    // under a negative one.
    if (iRead == 0 && readiness == ReadinessWait::Readiness::HungUp) {
        *dwErr = 1;
        SetLastError("Read Error: the line is hung up");
        return 0;
    }
    return static_cast<unsigned long>(iRead);
}

void CComPortRs232::CleanTX()
{
    if (m_iFd != -1)
        tcflush(m_iFd, TCOFLUSH);
}

void CComPortRs232::CleanRX()
{
    if (m_iFd != -1)
        tcflush(m_iFd, TCIFLUSH);
}

void CComPortRs232::SetTimeoutTX(int iMilliseconds) { m_lTimeoutTX = iMilliseconds; }

void CComPortRs232::SetTimeoutRX(int iMilliseconds) { m_lTimeoutRX = iMilliseconds; }

unsigned long CComPortRs232::GetTimeoutRX() { return static_cast<unsigned long>(m_lTimeoutRX); }

bool CComPortRs232::get_cts(int iFd) { return m_sIsVirtualPort != 0 || IsModemLineSet(iFd, TIOCM_CTS, "get_cts"); }

bool CComPortRs232::get_dsr(int iFd) { return m_sIsVirtualPort != 0 || IsModemLineSet(iFd, TIOCM_DSR, "get_dsr"); }

bool CComPortRs232::IsModemLineSet(int iFd, int iLine, const char* strCaller)
{
    int iLines = 0;
    if (ioctl(iFd, TIOCMGET, &iLines) != 0) {
        // A line that cannot be read is not known to be up; writing into it could lose data.
        CCLog::WriteLogP(strCaller, "Modem line query failed: %s", ErrnoText(errno).c_str());
        return false;
    }
    return (iLines & iLine) != 0;
}
