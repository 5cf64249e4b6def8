#include "ComPortRs232.h"

#include "CLog.h"
#include "InUseMark.h"
#include "SerialDcb.h"
#include "SerialDeviceLink.h"
#include "SerialPacketSize.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
constexpr DWORD READ_WAIT_DIVISOR = 10;

bool IsOpenHandle(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }

// A read returns what has arrived at once, or waits for the first byte at most this long.
// Windows gives these read time-outs that meaning only for a wait from 1 ms to just below
// MAXDWORD; a read time-out below 10 ms, or a negative one, would leave that range.
DWORD FirstByteWait(long lTimeoutRX)
{
    const long lWait = lTimeoutRX / static_cast<long>(READ_WAIT_DIVISOR);
    return lWait < 1 ? (lTimeoutRX < 0 ? MAXDWORD - 1 : 1) : static_cast<DWORD>(lWait);
}
}  // namespace

CComPortRs232::CComPortRs232() : CComPortRs232(SerialPortSystem::System()) {}

CComPortRs232::CComPortRs232(const SerialPortSystem& system)
    : CComPort(PORT_TYPE_SERIAL),
      m_system(system),
      m_strDevicePath{},
      m_strPortName{},
      m_hComm(INVALID_HANDLE_VALUE),
      m_commTimeouts{},
      m_dcbSettings{},
      m_iBaudrate(0),
      m_iFlowControl(0),
      m_bIsVirtualPort(0),
      m_iComSettings(0)
{
}

// A port name that, as "\\.\LinkToSerial<suffix>", would not fit the device path is
// refused: cut, it would name another port.
bool CComPortRs232::Init(const char* strPortName, int iBaudRate, int iFlowControl, VirtualPortFlag iVirtualPort,
                         int iSettings)
{
    ClearLastError();
    m_iBaudrate = iBaudRate;
    m_iFlowControl = iFlowControl;
    m_bIsVirtualPort = static_cast<DWORD>(iVirtualPort);
    m_iComSettings = iSettings;

    bool bNt4OrEarlier = false;
    std::string strDevicePath;
    const bool bFits = strPortName != nullptr && strlen(strPortName) < sizeof m_strPortName;
    if (!bFits || !SerialDeviceLink::GetOsVersionCode(bNt4OrEarlier) ||
        !SerialDeviceLink::DefineSerialLink(m_system, strPortName, bNt4OrEarlier, strDevicePath) ||
        strDevicePath.size() >= sizeof m_strDevicePath) {
        return Fail("CComPortRs232::Init", "Init COM Port error");
    }
    strcpy(m_strPortName, strPortName);
    memcpy(m_strDevicePath, strDevicePath.c_str(), strDevicePath.size() + 1);
    return true;
}

bool CComPortRs232::Open()
{
    ClearLastError();
    return OpenPort() || Fail("CComPortRs232::Open", "Open RS232 Device Error");
}

bool CComPortRs232::Close()
{
    ClearLastError();
    ClosePort();
    return true;
}

unsigned long CComPortRs232::Write(const unsigned char* pBuffer, unsigned long dwLength, unsigned long* dwErr)
{
    ClearLastError();
    if (TransferAborted(nullptr, dwErr))
        return 0;
    RecomputeChunk();
    if (!HoldsDsr()) {
        *dwErr = 1;
        SetLastError("Device not available");
        return 0;
    }
    // A pass that fails ends the write with the count of the passes before it: those bytes
    // went out on the line.
    return WriteInPasses::Write(*this, pBuffer, dwLength, static_cast<unsigned long>(m_lMaxPacketSize), dwErr,
                                WriteInPasses::ShortBuffer::OneCall);
}

unsigned long CComPortRs232::WritePass(const unsigned char* pBytes, unsigned long dwCount, unsigned long* dwErr)
{
    return WriteChunk(pBytes, dwCount, dwErr);
}

template <typename Call>
unsigned long CComPortRs232::MoveBytes(const char* strFailure, unsigned long* dwErr, Call&& fnCall)
{
    if (TransferAborted(nullptr, dwErr))
        return 0;
    DWORD dwMoved = 0;
    if (!fnCall(dwMoved)) {
        TakeOsError();
        return FailTransfer(nullptr, strFailure, dwErr);
    }
    return dwMoved;
}

unsigned long CComPortRs232::Read(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr)
{
    ClearLastError();
    return MoveBytes("Read Error", dwErr, [&](DWORD& dwRead) {
        return ReadFile(m_hComm, pBuffer, static_cast<DWORD>(dwMaxCount), &dwRead, nullptr);
    });
}

void CComPortRs232::CleanTX()
{
    ClearLastError();
    PurgeComm(m_hComm, PURGE_TXABORT | PURGE_TXCLEAR);
}

void CComPortRs232::CleanRX()
{
    ClearLastError();
    PurgeComm(m_hComm, PURGE_RXABORT | PURGE_RXCLEAR);
}

void CComPortRs232::SetTimeoutTX(int iMilliseconds)
{
    ClearLastError();
    m_lTimeoutTX = iMilliseconds;
    ApplyTimeouts();
}

void CComPortRs232::SetTimeoutRX(int iMilliseconds)
{
    ClearLastError();
    m_lTimeoutRX = iMilliseconds;
    ApplyTimeouts();
}

unsigned long CComPortRs232::GetTimeoutRX()
{
    ClearLastError();
    return static_cast<unsigned long>(m_lTimeoutRX);
}

void CComPortRs232::WakeTransfers()
{
    if (IsOpenHandle(m_hComm))
        CancelIoEx(m_hComm, nullptr);
}

bool CComPortRs232::OpenPort()
{
    static const char* const kFunction = "CComPortRs232::OpenPort";
    if (!TakeInUseMark(m_hMutex, InUseMarkKind::Serial, m_strPortName))
        return false;
    const HANDLE hComm = CreateFileA(m_strDevicePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_WRITE_THROUGH | FILE_FLAG_NO_BUFFERING, nullptr);
    if (!IsOpenHandle(hComm)) {
        TakeOsError();
        DropInUseMark(m_hMutex, kFunction);
        return false;
    }
    ExchangeGuarded(m_hComm, hComm);
    // The port's own settings stand over the defaults; the defaults count only when the
    // port's cannot be read. Whether the port takes the result is not examined: it opens
    // with what its driver keeps.
    m_dcbSettings = DCB{};
    m_dcbSettings.DCBlength = sizeof m_dcbSettings;
    SerialDcb::GetDefaultDcb(m_strDevicePath, m_dcbSettings);
    m_dcbSettings.DCBlength = sizeof m_dcbSettings;
    GetCommState(m_hComm, &m_dcbSettings);
    SerialDcb::ApplyLineSettings(m_dcbSettings, m_iBaudrate, m_iFlowControl);
    SetCommState(m_hComm, &m_dcbSettings);
    ApplyTimeouts();
    return true;
}

// Safe to repeat: a handle is closed once, and never one that another object may have
// been given since.
void CComPortRs232::ClosePort()
{
    const HANDLE hComm = ExchangeGuarded(m_hComm, INVALID_HANDLE_VALUE);
    if (IsOpenHandle(hComm))
        CloseHandle(hComm);
    m_strDevicePath[0] = '\0';
    DropInUseMark(m_hMutex, "CComPortRs232::ClosePort");
}

void CComPortRs232::RecomputeChunk() { m_lMaxPacketSize = SerialPacketSize::Calc(m_iBaudrate, m_lTimeoutTX); }

bool CComPortRs232::ApplyTimeouts()
{
    RecomputeChunk();
    if (!GetCommTimeouts(m_hComm, &m_commTimeouts))
        return false;
    m_commTimeouts.ReadIntervalTimeout = MAXDWORD;
    m_commTimeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    m_commTimeouts.ReadTotalTimeoutConstant = FirstByteWait(m_lTimeoutRX);
    m_commTimeouts.WriteTotalTimeoutMultiplier = 0;
    m_commTimeouts.WriteTotalTimeoutConstant = static_cast<DWORD>(m_lTimeoutTX);
    return SetCommTimeouts(m_hComm, &m_commTimeouts) != FALSE;
}

bool CComPortRs232::HoldsDsr()
{
    if (m_bIsVirtualPort != 0 || (m_iComSettings & SETTING_NO_DSR_TEST) != 0)
        return true;
    DWORD dwStatus = 0;
    if (!m_system.ModemStatus(m_hComm, dwStatus)) {
        TakeOsError();
        return false;
    }
    return (dwStatus & MS_DSR_ON) != 0;
}

unsigned long CComPortRs232::WriteChunk(const unsigned char* pBytes, unsigned long dwCount, unsigned long* dwErr)
{
    return MoveBytes("Write Error", dwErr, [&](DWORD& dwWritten) {
        return WriteFile(m_hComm, pBytes, static_cast<DWORD>(dwCount), &dwWritten, nullptr);
    });
}
