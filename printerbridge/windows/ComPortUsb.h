#pragma once
// The Windows USB transport: a printer of the maker's vendor 7A5C served by a USB printer
// driver, found by the serial number in its device's instance identifier, and reached
// through two pipes of its device interface: the device path followed by "\PIPE01" for
// writing and by "\PIPE00" for reading, both with overlapped I/O whose waits the port's
// time-outs bound. While its pipes are open the port holds the in-use mark
// "Global\COMM_PU_<serial number>", so no second port of this machine opens the printer.
//
// Owns the two pipe handles (INVALID_HANDLE_VALUE while closed) and the mark. Write and
// Read open the pipes again first when the port is closed, from the device path found at
// InitUSBSN and without a new search. Before each chunk a zero-byte write probes whether
// the printer is still there. A printer found gone (its driver fails a transfer with
// ERROR_ACCESS_DENIED) closes the port and raises the error flag; a write that moves
// nothing in time moves nothing and leaves the flag clear; every failed read raises the
// flag, a time-out included, and leaves the port open. The reason stands in the last-error
// text. Not thread-safe: one port must not be used by two calls at once, and no transfer
// outlives the call that started it. AbortTransfers may come from any thread: it ends a
// transfer's wait at once, and every later transfer fails without opening the pipes again.

#include "ComPort.h"
#include "OverlappedTransfer.h"
#include "PipeWaitOutcome.h"
#include "UsbPrinterDriver.h"
#include "UsbPrinterInterfaces.h"
#include "WindowsWritePasses.h"

#include <windows.h>

class CComPortUsb : public CComPort, private WindowsWritePasses
{
public:
    static constexpr size_t TEXT_SIZE = 255;
    static constexpr DWORD PROBE_WAIT_MS = 5;
    static constexpr DWORD DRAIN_WAIT_MS = 10;
    static constexpr DWORD DRAIN_BLOCK_SIZE = 1024;

    // Searches the machine's USB printer interfaces.
    CComPortUsb();
    // Searches the interfaces given and writes through the driver given, which must both
    // outlive the port.
    explicit CComPortUsb(const UsbPrinterInterfaces& interfaces,
                         const UsbPrinterDriver& driver = UsbPrinterDriver::System());
    ~CComPortUsb() override;
    CComPortUsb(const CComPortUsb&) = delete;
    CComPortUsb& operator=(const CComPortUsb&) = delete;

    using CComPort::Init;
    bool InitUSBSN(const char* strSerialNumber) override;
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
    // Sets the event that every wait of a transfer watches.
    void WakeTransfers() override;
    bool SearchDevice(const char* strSerialNumber);
    bool OpenPort();
    void ClosePort();
    unsigned long PipeWrite(const unsigned char* pBuffer, unsigned long dwCount, unsigned long* dwErr);
    unsigned long PipeRead(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr);
    void PipeDrain();
    // A transfer that failed: cancels it (if one was started) and takes the outcome: keeps
    // the reason with the system's text for dwSystemError (0: no system call failed), raises
    // the flag when it says so, and closes the port when the printer is gone. Returns the
    // count the transfer moved: 0.
    unsigned long TransferFailed(OverlappedTransfer* pTransfer, const PipeWaitOutcome& outcome, DWORD dwSystemError,
                                 unsigned long* dwErr);

    // Write's passes: each a PipeWrite.
    unsigned long WritePass(const unsigned char* pBytes, unsigned long dwCount, unsigned long* dwErr) override;

    const UsbPrinterInterfaces& m_interfaces;
    const UsbPrinterDriver& m_driver;
    char m_strDevicePath[TEXT_SIZE];
    char m_strSerialNumber[TEXT_SIZE];
    HANDLE m_hWritePipe;
    HANDLE m_hReadPipe;
    char m_strWritePipePath[TEXT_SIZE];
    char m_strReadPipePath[TEXT_SIZE];
    HANDLE m_hAborted;  // manual-reset event, set by an abort; null if none could be made
};
