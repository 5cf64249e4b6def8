#include "ComPortRs232.h"

#include "CLog.h"
#include "ReadinessWait.h"
#include "SerialDrain.h"
#include "SerialLineSettings.h"
#include "SerialPacketSize.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

namespace
{
const char* const OPEN_ERROR = "Open RS232 Device Error";
const char* const DSR_ABSENT = "DSR 0";
const char* const LINE_HELD = "Write Error---> the line did not drain in time (CTS held low?)";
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
      m_bLineHeld(false)
{
}

CComPortRs232::~CComPortRs232()
{
    if (m_iWakeFd != -1)
        close(m_iWakeFd);
}

void CComPortRs232::WakeTransfers()
{
    if (m_iWakeFd != -1)
        eventfd_write(m_iWakeFd, 1);  // stays readable: every later wait ends at once
}

bool CComPortRs232::Pause(int iMilliseconds)
{
    return ReadinessWait::WaitFor(-1, 0, iMilliseconds, m_iWakeFd) != ReadinessWait::Readiness::Woken && !Aborted();
}

bool CComPortRs232::Init(const char* strPortName, int iBaudRate, int iFlowControl, short wVirtualPort, int iSettings)
{
    static const char* const kFn = "Init";
    ClearLastError();
    const SerialPortName::Result name = SerialPortName::ToDevicePath(strPortName, m_strDevicePath);
    if (name.eMapping == SerialPortName::Mapping::Rejected)
        return FailLogging(kFn, "Init COM Port error", nullptr, "%s", name.strRejection);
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
        return Fail(kFn, "Error invalid Baudrate");
    }
    if (!SerialLineSettings::IsFlowControl(iFlowControl)) {
        m_iFlowControl = -1;
        return Fail(kFn, "Error invalid Flow control");
    }
    m_tioSettings = SerialLineSettings::Build(speed, iFlowControl);
    return true;
}

bool CComPortRs232::Open()
{
    ClearLastError();
    if (OpenPort())
        return true;
    return Fail("Open", OPEN_ERROR);
}

bool CComPortRs232::OpenPort()
{
    static const char* const kFn = "OpenPort";
    ClearLastError();
    if (m_iFd != -1)
        ClosePort();

    // Close-on-exec: a child process the JVM starts must not inherit the printer's line.
    m_iFd = open(m_strDevicePath, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_iFd == -1)
        return FailLogging(kFn, "Error to open Serial port", nullptr, "Error to open Serial port: %s", TakeOsError());
    tcflush(m_iFd, TCOFLUSH);
    if (tcsetattr(m_iFd, TCSANOW, &m_tioSettings) != 0) {
        FailLogging(kFn, "Error to tcsetattr", nullptr, "Error to tcsetattr: %s", TakeOsError());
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
    if (TransferAborted(kFn, dwErr))
        return 0;
    if (m_iFd == -1 && !OpenPort())
        return Fail(kFn, OPEN_ERROR, dwErr);
    ClearLastError();
    CalcMaxPacketSize();
    if (dwLength == 0)
        return 0;  // a pass of nothing would only wait for the lines and fail
    return WriteInPasses::Write(*this, pBuffer, dwLength, static_cast<unsigned long>(m_lMaxPacketSize), dwErr);
}

unsigned long CComPortRs232::WritePass(const unsigned char* pBytes, unsigned long dwCount, unsigned long* dwErr)
{
    return ComWrite(pBytes, dwCount, dwErr);
}

bool CComPortRs232::OnEmptyPass(unsigned long dwMoved, unsigned long dwErr, int)
{
    // Neither a held line nor a port being closed lets a later pass through; the pass's own
    // reason stays the last-error text.
    if (dwErr != 0 && (m_bLineHeld || Aborted()))
        return false;
    CCLog::WriteLogP("Write", "Write Error. Written %lu additional bytes. Error: %s (dwErr = %lu)", dwMoved,
                     GetSystemError(), dwErr);
    SetLastError("Write Error---> error while writing to device");
    return true;
}

unsigned long CComPortRs232::ComWrite(const unsigned char* pBuffer, unsigned long dwCount, unsigned long* dwErr)
{
    static const char* const kFn = "ComWrite";
    ClearLastError();
    m_bLineHeld = false;
    const int iTimeoutMs = ReadinessWait::ClampTimeoutMs(m_lTimeoutTX);

    // A hung-up line goes on to the checks and the write, which then fail with their reasons.
    const ReadinessWait::Readiness room = ReadinessWait::WaitFor(m_iFd, POLLOUT, iTimeoutMs, m_iWakeFd);
    if (room == ReadinessWait::Readiness::Woken && TransferAborted(kFn, dwErr))
        return 0;
    if (room == ReadinessWait::Readiness::NotReady)
        return Fail(kFn, "Write Buffer Full", dwErr);
    if (ChecksDsr()) {
        if (!get_dsr(m_iFd))
            return FailLogging(kFn, "Write Error (DSR 0)", dwErr, DSR_ABSENT);
        CCLog::WriteLog(kFn, "DSR 1");
    }
    const int iCtsLimit = iTimeoutMs / CTS_POLL_MS;
    for (int iCount = 0; !get_cts(m_iFd); ++iCount) {
        if (ChecksDsr() && !get_dsr(m_iFd))
            return FailLogging(kFn, "Write Error (DSR 0)", dwErr, DSR_ABSENT);
        if (iCount >= iCtsLimit)
            return Fail(kFn, "Write / Timeout Error (CTS 0)", dwErr);
        CCLog::WriteLog(kFn, "Waiting CTS...");
        if (!Pause(CTS_POLL_MS) && TransferAborted(kFn, dwErr))
            return 0;
    }

    const ssize_t iWritten = write(m_iFd, pBuffer, dwCount);
    if (iWritten < 0)
        TakeOsError();
    const SerialDrain::Result drain = SerialDrain::Drain(m_iFd, m_iBaudrate, m_lTimeoutTX, m_iWakeFd);
    if (drain == SerialDrain::Result::Woken && TransferAborted(kFn, dwErr)) {
        tcflush(m_iFd, TCOFLUSH);
        return 0;
    }
    if (drain == SerialDrain::Result::TimedOut) {
        // What is still queued would reach the printer late and out of place, and would make
        // closing the line wait for it.
        tcflush(m_iFd, TCOFLUSH);
        m_bLineHeld = true;
        return Fail(kFn, LINE_HELD, dwErr);
    }
    const bool bDrained = drain == SerialDrain::Result::Drained;
    if (iWritten > 0)
        return static_cast<unsigned long>(iWritten);
    if (!bDrained)
        TakeOsError();  // the reason Write's failure line names
    return Fail(kFn, bDrained ? "Write Error" : "Write Error on tcdrain", dwErr);
}

unsigned long CComPortRs232::Read(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr)
{
    if (TransferAborted("Read", dwErr))
        return 0;
    if (m_iFd == -1 && !OpenPort())
        return Fail("Read", OPEN_ERROR, dwErr);
    ClearLastError();
    return ComRead(pBuffer, dwMaxCount, dwErr);
}

unsigned long CComPortRs232::ComRead(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr)
{
    ClearLastError();
    static const char* const kFn = "ComRead";
    if (ChecksDsr()) {
        if (!get_dsr(m_iFd))
            return FailLogging(kFn, "Read Error (DSR 0)", dwErr, DSR_ABSENT);
        CCLog::WriteLog(kFn, "DSR 1");
    }
    const ReadinessWait::Readiness readiness =
        ReadinessWait::WaitFor(m_iFd, POLLIN, ReadinessWait::ClampTimeoutMs(m_lTimeoutRX), m_iWakeFd);
    if (readiness == ReadinessWait::Readiness::Woken && TransferAborted(kFn, dwErr))
        return 0;
    if (readiness == ReadinessWait::Readiness::NotReady)
        return FailLogging(kFn, "Read select() timeout! No data read", dwErr, nullptr);

    // The wait ends with the first bytes; a longer answer is still coming in then, and the
    // count of what has arrived tells whether to give it a moment.
    int iWaiting = 0;
    if (ioctl(m_iFd, FIONREAD, &iWaiting) != 0)
        iWaiting = 0;
    if (iWaiting > LONG_ANSWER_BYTES && !Pause(LONG_ANSWER_PAUSE_MS) && TransferAborted(kFn, dwErr))
        return 0;

    const ssize_t iRead = read(m_iFd, pBuffer, dwMaxCount);
    if (iRead < 0) {
        SetLastError("Read Error: %s", TakeOsError());
        return FailLogging(kFn, m_strLastError, dwErr, nullptr);
    }
    // A hung-up line reads as 0 bytes at once, for ever: as a plain empty read it would keep
    // the read loop of ReadFromDevice spinning until the receive time-out, and without end
    // under a negative one.
    if (iRead == 0 && readiness == ReadinessWait::Readiness::HungUp)
        return FailLogging(kFn, "Read Error: the line is hung up", dwErr, nullptr);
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
        CCLog::WriteLogP(strCaller, "Modem line query failed: %s", TakeOsError());
        return false;
    }
    return (iLines & iLine) != 0;
}
