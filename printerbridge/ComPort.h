#pragma once
// The abstract printer port. One object per open connection; the natives drive it through
// the virtual operations below without knowing the transport behind it.
//
// Set-up operations (InitUSBSN, Init, Open) return false on failure; transfer operations
// return the bytes moved and set *dwErr to 1 on a hard failure. Either way the reason is
// left in m_strLastError, which every transport empties at the start of an operation that
// can fail. The base versions do nothing and report failure without touching either.
//
// A port object is not thread-safe: one port must not be used by two calls at once (the
// port table serializes the natives' calls). The one exception is AbortTransfers, which
// any thread may call while another runs an operation. Destroying a port releases the
// object only; the device is closed by Close alone, and Close is safe to call more than
// once.

#include <cstddef>

enum PortType : long
{
    PORT_TYPE_USB = 0,
    PORT_TYPE_SERIAL = 1,
    PORT_TYPE_TCP = 2,
};

class CComPort
{
public:
    static constexpr size_t LAST_ERROR_SIZE = 1024;
    static constexpr long DEFAULT_TIMEOUT_MS = 1000;
    static constexpr long DEFAULT_MAX_PACKET_SIZE = 1000;
    // Last-error text of a transfer that AbortTransfers cut short.
    static constexpr const char* TRANSFER_ABORTED = "Transfer ended: CloseDevice closed the port";

    virtual ~CComPort() = default;

    // The slot order below is part of the port's contract; new operations go at the end.
    virtual bool InitUSBSN(const char* strSerialNumber);
    virtual bool Init(const char* strProductId, const char* strIndex);
    virtual bool Init(const char* strPortName, int iBaudRate, int iFlowControl, short wVirtualPort,
                      int iSettings);
    virtual bool Init(const char* strHost, int iTcpPort);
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
    // Safe to call from any thread, also while another operation runs. The base does
    // nothing.
    virtual void AbortTransfers();
    // Whether the last Read ended at the end of the data stream (the printer closed the
    // connection): no more bytes can come, so the read loop stops waiting for them. The
    // base says no.
    virtual bool StreamEnded();

    long GetPortType() const { return m_lPortType; }
    const char* GetLastError() const { return m_strLastError; }

protected:
    explicit CComPort(long lPortType);

    // Empties the last-error text; transports call it when an operation that can fail starts.
    void ClearLastError() { m_strLastError[0] = '\0'; }
    // Writes a printf-style reason into the last-error text, cut to fit.
    void SetLastError(const char* pstrFormat, ...) __attribute__((format(printf, 2, 3)));
    // A transfer that AbortTransfers cut short: logs TRANSFER_ABORTED under the operation,
    // makes it the last-error text and raises the flag. Returns 0, the bytes it moved.
    unsigned long FailAborted(const char* strOperation, unsigned long* dwErr);

    long m_lPortType;
    char m_strLastError[LAST_ERROR_SIZE];
    long m_lTimeoutTX;
    long m_lTimeoutRX;
    long m_lMaxPacketSize;
};
