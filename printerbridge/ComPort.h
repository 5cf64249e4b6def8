#pragma once
// The abstract printer port. One object per open connection; the natives drive it through
// the virtual operations below without knowing the transport behind it.
//
// Set-up operations (InitUSBSN, Init, Open) return false on failure; transfer operations
// return the bytes moved and set *dwErr to 1 on a hard failure. Either way the reason is
// left in m_strLastError, which every transport empties at the start of an operation that
// can fail, and the system's own words for it, when the system failed, in the system error
// text. The base versions do nothing and report failure without touching either.
//
// A port object is not thread-safe: one port must not be used by two calls at once (the
// port table serializes the natives' calls). The one exception is AbortTransfers, which
// any thread may call while another runs an operation: its flag and the check that fails a
// transfer after it are the base's (the abort gate below), and a transport adds only how a
// wait of its own is woken. Destroying a port releases the object only; the device is
// closed by Close alone, and Close is safe to call more than once.
//
// This header is the one declaration of the port for every system's build: it includes no
// system header, and each transport turns its system's errors into text itself. Where the
// systems' ports differ (the set-up slots, the length of the last-error text, the in-use
// mark of a Windows port), this is the one place that says so, under one condition.

#include <atomic>
#include <cstddef>
#include <mutex>

enum PortType : long
{
    PORT_TYPE_USB = 0,
    PORT_TYPE_SERIAL = 1,
    PORT_TYPE_TCP = 2,
};

class CComPort
{
public:
    static constexpr size_t SYSTEM_ERROR_SIZE = 256;
    static constexpr long DEFAULT_TIMEOUT_MS = 1000;
    static constexpr long DEFAULT_MAX_PACKET_SIZE = 1000;
    // Last-error text of a transfer that AbortTransfers cut short.
    static constexpr const char* TRANSFER_ABORTED = "Transfer ended: CloseDevice closed the port";

    virtual ~CComPort() = default;

    // The slot order below is part of the port's contract; new operations go at the end.
    // The set-up slots are each system's own: the base versions report failure.
    virtual bool InitUSBSN(const char* strSerialNumber) { return false; }
#ifdef _WIN32
    static constexpr size_t LAST_ERROR_SIZE = 260;
    using VirtualPortFlag = int;  // 1 for a virtual port, else 0
    virtual bool Init(const char* strHost, int iTcpPort) { return false; }
    virtual bool Init(const char* strPortName, int iBaudRate, int iFlowControl, VirtualPortFlag iVirtualPort,
                      int iSettings)
    {
        return false;
    }
#else
    static constexpr size_t LAST_ERROR_SIZE = 1024;
    using VirtualPortFlag = short;  // 1 for a virtual port, else 0
    virtual bool Init(const char* strProductId, const char* strIndex) { return false; }
    virtual bool Init(const char* strPortName, int iBaudRate, int iFlowControl, VirtualPortFlag wVirtualPort,
                      int iSettings)
    {
        return false;
    }
    virtual bool Init(const char* strHost, int iTcpPort) { return false; }
#endif
    virtual bool Open();
    virtual bool Close();
    virtual unsigned long Write(const unsigned char* pBuffer, unsigned long dwLength, unsigned long* dwErr);
    virtual unsigned long Read(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr);
    virtual void CleanTX();
    virtual void CleanRX();
    virtual void SetTimeoutTX(int iMilliseconds);
    virtual void SetTimeoutRX(int iMilliseconds);
    virtual unsigned long GetTimeoutRX();
    // CloseDevice is releasing the port: ends a transfer that another thread runs on it as
    // soon as the transport allows (a wait that can be woken is woken, never waited out),
    // and makes every later transfer fail at once with TRANSFER_ABORTED; Close still works.
    // Safe to call from any thread, also while another operation runs.
    void AbortTransfers();
    // Whether the last Read ended at the end of the data stream (the printer closed the
    // connection): no more bytes can come, so the read loop stops waiting for them. The
    // base says no.
    virtual bool StreamEnded();

    long GetPortType() const { return m_lPortType; }
    const char* GetLastError() const { return m_strLastError; }
    // What the system said about the failure behind the last-error text ("Broken pipe", or
    // libusb's "Pipe error"); empty when no system call failed.
    const char* GetSystemError() const { return m_strSystemError; }

protected:
    explicit CComPort(long lPortType);

    // Empties the last-error text and the system error text; transports call it when an
    // operation that can fail starts.
    void ClearLastError();
    // Writes a printf-style reason into the last-error text, cut to fit.
    void SetLastError(const char* pstrFormat, ...) __attribute__((format(printf, 2, 3)));

    // Takes the system's text for the calling thread's last OS error (errno on Linux,
    // GetLastError on Windows) as the system error text and returns it: the one place where
    // an OS error becomes text. Call it right after the call that failed. Each system's code
    // defines both (SystemContract.h).
    const char* TakeOsError();
    // The same for an error code in hand (a socket's pending error, a code a wait returned).
    const char* TakeOsError(int iCode);
    // Takes a library's own text for its failure (libusb's) as the system error text.
    const char* TakeSystemError(const char* strText);

    // A failure, in one line at its site: strReason is logged under strOperation (not at all
    // when it is null, for a transport that logs no failure) and becomes the last-error text
    // (it may be the last-error text itself, just formatted with SetLastError); a transfer
    // passes its error flag, which is raised. Returns false, which a failed set-up operation
    // returns as it is and a failed transfer as its 0 bytes.
    bool Fail(const char* strOperation, const char* strReason, unsigned long* dwErr = nullptr);
    // As Fail, where the log line says more than the reason, or something else: the line is
    // formatted from pstrLogFormat; a null format logs nothing.
    bool FailLogging(const char* strOperation, const char* strReason, unsigned long* dwErr, const char* pstrLogFormat,
                     ...) __attribute__((format(printf, 5, 6)));

    // The abort gate. Once AbortTransfers has run, fails the transfer with TRANSFER_ABORTED
    // (logged under strOperation, not at all when it is null; the flag raised when given)
    // and returns true; before, touches nothing and returns false.
    bool TransferAborted(const char* strOperation, unsigned long* dwErr);
    // Fails a transfer with strReason, or with TRANSFER_ABORTED when an abort came first: an
    // abort that ended a connection attempt is the reason, not the failure it left behind.
    // Returns false.
    bool FailTransfer(const char* strOperation, const char* strReason, unsigned long* dwErr);
    // Whether AbortTransfers has run: for the places that stop without failing.
    bool Aborted() const { return m_bAborted; }
    // How the transport wakes a transfer's wait: it shuts its socket down, cancels its
    // transfer in flight or signals the event its waits watch. AbortTransfers calls it under
    // the gate's lock, right after raising the flag; the base has nothing to wake.
    virtual void WakeTransfers();
    // What WakeTransfers reaches (a socket, a handle, a transfer in flight) changes only
    // through these, under the gate's lock, so that an abort never wakes through one that is
    // closed already or that another port took over since. ExchangeGuarded sets the field and
    // returns what it held, for the caller to close. StartGuarded is for what a transfer
    // starts: it starts nothing once an abort has come and returns false, so that either the
    // abort finds what was started and wakes it, or the start sees the abort.
    template <typename Field>
    Field ExchangeGuarded(Field& rField, Field value)
    {
        std::lock_guard<std::mutex> lock(m_abortGate);
        const Field old = rField;
        rField = value;
        return old;
    }
    template <typename Start>
    bool StartGuarded(Start&& fnStart)
    {
        std::lock_guard<std::mutex> lock(m_abortGate);
        if (m_bAborted)
            return false;
        fnStart();
        return true;
    }

    long m_lPortType;
    char m_strLastError[LAST_ERROR_SIZE];
    long m_lTimeoutTX;
    long m_lTimeoutRX;
    long m_lMaxPacketSize;
#ifdef _WIN32
    // The port's in-use mark (a Win32 handle), held from a successful opening of its device
    // to its closing; null while it holds none.
    void* m_hMutex = nullptr;
#endif

private:
    void SetReason(const char* strReason, unsigned long* dwErr);

    char m_strSystemError[SYSTEM_ERROR_SIZE];
    std::mutex m_abortGate;
    std::atomic<bool> m_bAborted;
};
