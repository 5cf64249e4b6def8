#pragma once
// One printer on the Linux side of the machine, for Windows test programs under wine: a
// LoopbackServer that LinuxPrinters.cpp runs beside the program (the launcher starts it with
// --linux-printers), driven here through its control connection. Like LoopbackServer,
// connections wait in the backlog until the test accepts them, so a test can open its port
// first and then play the printer's side step by step.
//
// Available() is false when the program runs without the Linux printers; a failed command
// throws std::runtime_error.

#include <winsock2.h>

#include <string>
#include <vector>

class LinuxPrinter
{
public:
    static bool Available();
    // Why the Windows TCP port cannot connect to the Linux printers here, or "" when it can:
    // besides the printers, the probe before each connection needs raw sockets (root under
    // wine). A test skips with the reason.
    static std::string WhyPortsCannotConnect();

    LinuxPrinter();
    ~LinuxPrinter();
    LinuxPrinter(const LinuxPrinter&) = delete;
    LinuxPrinter& operator=(const LinuxPrinter&) = delete;

    // Starts listening on a new port of 127.0.0.1 and returns it.
    int Listen();
    // Takes the next connection; false when none arrives in time.
    bool Accept(int iTimeoutMs = 5000);
    // What arrives until dwCount bytes, the end of the stream or the time has passed.
    std::string Receive(size_t dwCount, int iTimeoutMs = 5000);
    void Send(const std::string& strBytes);
    // Waits until the connection, which the printer never reads, takes no more bytes: a
    // sender then waits for room. False when that does not happen in time.
    bool AwaitFull(int iTimeoutMs = 30000);
    // Ends the connection in order (the far end reads the end of the stream).
    void Close();
    // Ends the connection with a reset.
    void Reset();
    // Closes the listening socket: connections to its port are refused from now on.
    void StopListening();

    // Becomes a printer on a serial line instead: a pseudo-terminal linked into this
    // program's wine prefix under each DOS device name given ("com5" opens as \\.\COM5).
    // Receive, Send and Close then act on the printer's end of the line.
    void AttachSerialLine(const std::vector<std::string>& dosNames);
    // The serial line's settings as the program left them: its speed in baud followed by
    // those of CS8, PARENB, CSTOPB, CRTSCTS, IXON and IXOFF that are on, such as "9600 CS8".
    std::string SerialLineSettings();

private:
    std::string Command(const std::string& strLine);

    SOCKET m_control = INVALID_SOCKET;
    std::string m_strUnread;  // received on the control connection, not yet answered
};
