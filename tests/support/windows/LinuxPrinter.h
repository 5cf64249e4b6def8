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
    // Ends the connection in order (the far end reads the end of the stream).
    void Close();
    // Ends the connection with a reset.
    void Reset();
    // Closes the listening socket: connections to its port are refused from now on.
    void StopListening();

private:
    std::string Command(const std::string& strLine);

    SOCKET m_control = INVALID_SOCKET;
};
