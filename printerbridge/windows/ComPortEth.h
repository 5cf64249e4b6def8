#pragma once
// The Windows TCP transport: an IPv4 client for a network printer, behind a reachability
// probe. Every connection is preceded by one ICMP echo request (ReachabilityProbe) and made
// with a 500 ms wait; while connected the port holds the in-use mark "Global\COMM_PE_<host>_
// <TCP port>", so no second port of this machine opens the same host and port.
//
// Owns one socket, INVALID_SOCKET while not connected. Write, Read and CleanRX connect again
// first when the port is closed. A send or receive that times out or meets a reset, and a
// read poll that finds the connection aborted, close the port and set the error flag; any
// other failure moves nothing and leaves the flag clear, with the reason in the last-error
// text. A read that finds nothing within the receive time-out returns 0 with the flag clear.
// Every close pauses 1500 ms after closing the socket, to let the printer take the last
// bytes.
//
// A printer that closes the connection ends the Read at once: it returns 0 with "Read
// Error" and the flag clear, StreamEnded says so, and the socket is closed without the
// pause (the port keeps its mark), so that the next transfer connects again instead of
// writing into a connection that nobody reads.
//
// Init refuses a host too long for its field and a TCP port outside 1 to 65535
// (TcpPortNumber). Sends are overlapped (SocketSend), each bounded by the write time-out as
// SO_SNDTIMEO would take it: 0 is no limit, a negative one is read as unsigned.
//
// Not thread-safe: one port must not be used by two calls at once. AbortTransfers may come
// from any thread: it ends a send at once, whatever its time-out, shuts the socket down,
// ends a read's wait within one poll, and no new connection is made after it; the transfer
// fails with TRANSFER_ABORTED.

#include "ComPort.h"
#include "SocketSend.h"
#include "WindowsWritePasses.h"

#include <winsock2.h>

class CComPortEth : public CComPort, private WindowsWritePasses
{
public:
    static constexpr size_t HOST_SIZE = 255;
    static constexpr long DEFAULT_TIMEOUT_TX_MS = 500;
    static constexpr DWORD PROBE_TIMEOUT_MS = 500;
    static constexpr DWORD CLOSE_PAUSE_MS = 1500;

    CComPortEth();
    ~CComPortEth() override;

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
    // Sets the abort event that a send's wait watches and shuts the socket down; a read's
    // poll sees the abort within one round.
    void WakeTransfers() override;
    bool OpenPort();
    void ClosePort();
    unsigned long EthWrite(const unsigned char* pBuffer, unsigned long dwCount, unsigned long* dwErr);
    unsigned long EthRead(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr);
    void EthCleanRead();
    // OpenPort for a transfer: a port that is closed connects again. On failure the reason
    // is logged under strFunction and put into the last-error text.
    bool Reconnect(const char* strFunction);
    // The count that a send or receive moved. When it moved nothing (strNothing) or failed
    // (strFailed) the reason is logged and kept, and a time-out or reset also closes the port
    // and raises the flag.
    unsigned long Moved(const char* strFunction, int iResult, int iError, const char* strNothing, const char* strFailed,
                        unsigned long* dwErr);
    // Closes the port after a send or receive failed with a time-out or a reset; true when
    // it did.
    bool CloseOnLostConnection(const char* strFunction, int iError);
    // Closes the socket of a connection that the printer ended, without the pause of
    // ClosePort and keeping the mark: the port stays this device's.
    void DropConnection();

    // Write's passes: each an EthWrite.
    unsigned long WritePass(const unsigned char* pBytes, unsigned long dwCount, unsigned long* dwErr) override;

    DWORD m_lProbeTimeout;
    char m_strHost[HOST_SIZE];
    int m_iPort;
    SOCKET m_iSocket;  // changed only under the abort gate (ExchangeGuarded)
    sockaddr_in m_addrServer;
    // Set by AbortTransfers, never reset: ends a send's wait, also one that starts later.
    HANDLE m_hAbort;
    SocketSend m_send;
    bool m_bStreamEnded;
};
