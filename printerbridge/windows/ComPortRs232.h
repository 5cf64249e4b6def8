#pragma once
// The Windows serial transport: a COM port, real or the virtual one of a USB printer,
// through the Win32 communications interface. Init finds the port's kernel device in the
// system's serial map and opens it through the DOS alias "LinkToSerial<suffix>"
// (SerialDeviceLink); while open the port holds the in-use mark "Global\COMM_PC_<port
// name>", so no second port of this machine opens it, and the device is not shared.
//
// Owns the port's handle and the mark. Writes go in chunks of half what the line carries
// within the write time-out, each bounded by that time-out, and only while the printer
// holds DSR (unless the port is virtual or the settings word's bit 0 turns the test off).
// A read returns at once what has arrived, or waits a tenth of the read time-out for the
// first byte. Only a failing WriteFile or ReadFile, or a missing DSR, raises the error
// flag; a transfer that the time-outs end short returns its count with the flag clear.
// The port stays open either way, and a closed port is not opened again by a transfer.
// Not thread-safe: one port must not be used by two calls at once. AbortTransfers may come
// from any thread: it asks the system to end a read or write call that runs on the port
// (where the system does not, the call ends by its own time-out), a write in passes stops
// before its next pass, and every later transfer fails at once.

#include "ComPort.h"
#include "SerialPortSystem.h"
#include "WindowsWritePasses.h"

#include <windows.h>

class CComPortRs232 : public CComPort, private WindowsWritePasses
{
public:
    static constexpr size_t TEXT_SIZE = 255;
    // Bit 0 of the settings word: no DSR test before a write.
    static constexpr int SETTING_NO_DSR_TEST = 0x1;

    // Uses the system's DOS device names and modem lines.
    CComPortRs232();
    // Uses those given, which must outlive the port.
    explicit CComPortRs232(const SerialPortSystem& system);

    using CComPort::Init;
    bool Init(const char* strPortName, int iBaudRate, int iFlowControl, VirtualPortFlag iVirtualPort,
              int iSettings) override;
    bool Open() override;
    bool Close() override;
    unsigned long Write(const unsigned char* pBuffer, unsigned long dwLength, unsigned long* dwErr) override;
    unsigned long Read(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr) override;
    void CleanTX() override;
    void CleanRX() override;
    void SetTimeoutTX(int iMilliseconds) override;
    void SetTimeoutRX(int iMilliseconds) override;
    unsigned long GetTimeoutRX() override;

private:
    // Asks the system to end a read or write call that runs on the port.
    void WakeTransfers() override;
    bool OpenPort();
    void ClosePort();
    // Recomputes the chunk and applies the communication time-outs; false when the port's
    // time-outs cannot be read or set.
    bool ApplyTimeouts();
    void RecomputeChunk();
    bool HoldsDsr();
    // One WriteFile of the bytes; a failure raises the flag with "Write Error".
    unsigned long WriteChunk(const unsigned char* pBytes, unsigned long dwCount, unsigned long* dwErr);
    // One ReadFile or WriteFile call (fnCall, which gives its count): the count, or 0 with
    // the flag raised and the system's words for the failure, whose reason is strFailure
    // unless an abort ended the call. The handle changes only under the abort gate
    // (ExchangeGuarded), so that an abort never cancels on a handle that is closed already.
    template <typename Call>
    unsigned long MoveBytes(const char* strFailure, unsigned long* dwErr, Call&& fnCall);

    // Write's passes: each a WriteChunk.
    unsigned long WritePass(const unsigned char* pBytes, unsigned long dwCount, unsigned long* dwErr) override;

    const SerialPortSystem& m_system;
    char m_strDevicePath[TEXT_SIZE];
    char m_strPortName[TEXT_SIZE];
    HANDLE m_hComm;
    COMMTIMEOUTS m_commTimeouts;
    DCB m_dcbSettings;
    int m_iBaudrate;
    int m_iFlowControl;
    DWORD m_bIsVirtualPort;
    int m_iComSettings;
};
