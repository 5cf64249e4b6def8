#pragma once
// The TCP transport: an IPv4 client that talks to a network printer.
//
// Owns one socket, -1 while not connected. Every send and receive first makes sure a
// connection exists, so after a Close (the natives close a port whose transfer failed) the
// next Write or Read connects again with the host, TCP port and time-outs stored then.
// The socket takes the transmit and receive time-outs in force when it connects; 0 means
// no limit. Negative time-outs are stored as 0, so "wait forever" means exactly that and
// never a time-out the read native could not reach.
//
// Failures: Init refuses a host longer than 255 characters; Open returns false with
// "Open ETH Device Error"; Write and Read set *dwErr to 1 with the reason in the last-error
// text and leave the socket as it is. A connection attempt that fails waits for Close.
//
// Every Close waits 2 seconds between shutting the socket down and closing it, whether or
// not a connection exists. Tests that are not about that pause shorten it through the
// environment variable named by CLOSE_WAIT_VARIABLE (a number of milliseconds from 0 to
// 2000; anything else leaves the 2 seconds).
//
// Not thread-safe: one port must not be used by two calls at once.

#include "ComPort.h"
#include "LoggedWritePasses.h"

class CComPortEth : public CComPort, private LoggedWritePasses
{
public:
    static constexpr size_t HOST_SIZE = 256;
    static constexpr int DEFAULT_TCP_PORT = 9100;
    static constexpr int CONNECT_WAIT_MS = 5000;
    static constexpr unsigned CLOSE_WAIT_MS = 2000;
    static constexpr const char* CLOSE_WAIT_VARIABLE = "PRINTERBRIDGE_TCP_CLOSE_PAUSE_MS";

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

private:
    bool OpenPort();
    bool Connect();
    unsigned long EthWrite(const unsigned char* pBuffer, unsigned long dwCount, unsigned long* dwErr);
    unsigned long EthRead(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr);
    // Logs and keeps the reason (with bOsError also the system's text for errno), closes,
    // returns false.
    bool FailOpenPort(const char* strReason, bool bOsError = false);

    // Write's passes: each an EthWrite.
    unsigned long WritePass(const unsigned char* pBytes, unsigned long dwCount, unsigned long* dwErr) override;
    bool OnEmptyPass(unsigned long dwMoved, unsigned long dwErr, int iInRow) override;

    int m_iSocket;
    int m_iPort;
    char m_strHost[HOST_SIZE];
    unsigned m_dwCloseWaitMs;
};
