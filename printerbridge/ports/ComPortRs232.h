#pragma once
// The RS-232 printer port on Linux, over the POSIX terminal interface (port type 1).
//
// Init maps the port name to a device node and builds the line settings without touching
// the device; Open opens the node non-blocking (it stays so) and applies the settings.
// Each Write waits for room in the output queue, checks DSR and waits for CTS in software
// (a virtual port counts both as present; bit 0 of the settings word turns the DSR check
// off), then writes in chunks sized from the baud rate and the transmit time-out and drains
// every chunk within the time the queued bytes need at the baud rate plus the transmit
// time-out (a line the printer holds fails the write, its queued output discarded). Each
// Read waits for data up to the receive time-out and, when a longer
// answer is arriving, gives it a moment to come in before it reads.
//
// Failures: set-up operations return false and transfers set *dwErr to 1, with the reason
// in the last-error text. A failed transfer leaves the node open; after Close (which the
// transfer natives call on failure) the next Write or Read opens it again with the same
// settings. Close may be called any number of times.
//
// Time-outs: a negative time-out counts as 0 in every wait (no waiting at all) and in the
// chunk size; GetTimeoutRX still returns the value as set.
//
// Threads: no lock; one port must not be used by two calls at once. Every operation blocks
// the caller while it waits. AbortTransfers may come from any thread: every wait of the
// port also watches a wake-up descriptor of its own, which it signals, so a running
// transfer ends at once and every later one fails at once.

#include "ComPort.h"
#include "LoggedWritePasses.h"
#include "SerialPortName.h"

#include <termios.h>

class CComPortRs232 : public CComPort, private LoggedWritePasses
{
public:
    CComPortRs232();
    ~CComPortRs232() override;
    CComPortRs232(const CComPortRs232&) = delete;
    CComPortRs232& operator=(const CComPortRs232&) = delete;

    using CComPort::Init;
    bool Init(const char* strPortName, int iBaudRate, int iFlowControl, short wVirtualPort, int iSettings) override;
    bool Open() override;
    bool Close() override;
    unsigned long Write(const unsigned char* pBuffer, unsigned long dwLength, unsigned long* dwErr) override;
    unsigned long Read(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr) override;
    void CleanTX() override;
    void CleanRX() override;
    void SetTimeoutTX(int iMilliseconds) override;
    void SetTimeoutRX(int iMilliseconds) override;
    unsigned long GetTimeoutRX() override;

    // Settings word bit that turns the DSR checks off.
    static constexpr int SETTINGS_NO_DSR_CHECK = 0x1;
    // CTS is tested again every this many milliseconds while a write waits for it.
    static constexpr int CTS_POLL_MS = 50;
    // More than this many bytes waiting means a longer answer is arriving ...
    static constexpr int LONG_ANSWER_BYTES = 7;
    // ... and the read waits this long for the rest of it.
    static constexpr int LONG_ANSWER_PAUSE_MS = 80;

private:
    // Signals the wake-up descriptor that every wait of the port watches.
    void WakeTransfers() override;
    bool OpenPort();
    void ClosePort();
    void CalcMaxPacketSize();
    unsigned long ComWrite(const unsigned char* pBuffer, unsigned long dwCount, unsigned long* dwErr);
    unsigned long ComRead(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr);
    // Whether the line is present; a virtual port says yes without asking the driver, and
    // a failed query counts as absent.
    bool get_cts(int iFd);
    bool get_dsr(int iFd);
    bool IsModemLineSet(int iFd, int iLine, const char* strCaller);
    bool ChecksDsr() const { return (m_iComSettings & SETTINGS_NO_DSR_CHECK) == 0; }
    // Waits the time unless AbortTransfers comes first; false then.
    bool Pause(int iMilliseconds);

    // Write's passes: each a ComWrite.
    unsigned long WritePass(const unsigned char* pBytes, unsigned long dwCount, unsigned long* dwErr) override;
    bool OnEmptyPass(unsigned long dwMoved, unsigned long dwErr, int iInRow) override;

    int m_iFd;
    char m_strDevicePath[SerialPortName::PATH_SIZE];
    int m_iBaudrate;
    int m_iFlowControl;
    struct termios m_tioSettings;
    short m_sIsVirtualPort;
    int m_iComSettings;
    // Readable once AbortTransfers has run; -1 when the system gave no descriptor (the
    // waits can then not be woken, and end by their own time-outs).
    int m_iWakeFd;
    // The last chunk did not leave the line within its bound: the write stops there.
    bool m_bLineHeld;
};
