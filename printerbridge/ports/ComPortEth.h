#pragma once
// The TCP transport: an IPv4 client that talks to a network printer.
//
// Owns one socket, -1 while not connected. Every send and receive first makes sure a
// connection exists, so after a Close (the natives close a port whose transfer failed) the
// next Write or Read connects again with the host, TCP port and time-outs stored then.
// The socket takes the transmit and receive time-outs in force when it connects; 0 means
// no limit. Time-outs are stored sign-extended, as Java gave them, so GetTimeoutRX reads a
// negative one back as the largest value; the socket then waits without limit.
//
// A printer that closes the connection ends the Read at once: it returns what it has
// (maybe nothing) with the flag clear, StreamEnded says so, and the socket is closed
// without the pause of Close, so the next transfer connects again.
//
// Failures: Init refuses a host longer than 255 characters and a TCP port outside 1 to
// 65535 (TcpPortNumber); Open returns false with "Open ETH Device Error"; Write and Read set
// *dwErr to 1 with the reason in the last-error text and leave the socket as it is. A
// connection attempt that fails waits for Close.
//
// Every Close waits 2 seconds (TcpClosePause) between shutting the socket down and closing
// it, whether or not a connection exists.
//
// Not thread-safe: one port must not be used by two calls at once. AbortTransfers may come
// from any thread: it shuts the socket down, which ends a send or a receive (and a connect
// wait) at once, and no new connection is made after it.

#include "ComPort.h"
#include "LoggedWritePasses.h"

class CComPortEth : public CComPort, private LoggedWritePasses
{
public:
    static constexpr size_t HOST_SIZE = 256;
    static constexpr int DEFAULT_TCP_PORT = 9100;
    static constexpr int CONNECT_WAIT_MS = 5000;

    CComPortEth();

    using CComPort::Init;
    bool Init(const char* strHost, int iTcpPort) override;
    bool Open() override;
    bool Close() override;
    unsigned long Write(const unsigned char* pBuffer, unsigned long dwLength, unsigned long* dwErr) override;
    unsigned long Read(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr) override;
    void CleanTX() override;
    void CleanRX() override;
    void SetTimeoutTX(int iMilliseconds) override;
    void SetTimeoutRX(int iMilliseconds) override;
    unsigned long GetTimeoutRX() override;
    bool StreamEnded() override;

private:
    // Shuts the socket down, which ends a send, a receive or a connect wait at once.
    void WakeTransfers() override;
    bool OpenPort();
    bool Connect();
    unsigned long EthWrite(const unsigned char* pBuffer, unsigned long dwCount, unsigned long* dwErr);
    unsigned long EthRead(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr);
    // Logs and keeps the reason (with bOsError also the system's text for errno), closes,
    // returns false.
    bool FailOpenPort(const char* strReason, bool bOsError = false);
    // The socket's descriptor changes only under the abort gate (ExchangeGuarded).
    void SetSocket(int iSocket);
    // Closes the socket of a connection the printer ended, without the pause of Close.
    void DropConnection();

    // Write's passes: each an EthWrite.
    unsigned long WritePass(const unsigned char* pBytes, unsigned long dwCount, unsigned long* dwErr) override;
    bool OnEmptyPass(unsigned long dwMoved, unsigned long dwErr, int iInRow) override;

    int m_iSocket;
    int m_iPort;
    char m_strHost[HOST_SIZE];
    bool m_bStreamEnded;
};
