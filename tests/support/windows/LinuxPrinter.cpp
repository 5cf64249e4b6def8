#include "LinuxPrinter.h"

#include "HexText.h"

#include <ws2tcpip.h>

#include <cstdlib>
#include <stdexcept>

namespace
{
const char* ControlPort() { return getenv("PB_LINUX_PRINTERS"); }

void Expect(const std::string& strAnswer, const std::string& strExpected)
{
    if (strAnswer != strExpected)
        throw std::runtime_error("Linux printer answered: " + strAnswer);
}

// The number after the answer's keyword.
std::string After(const std::string& strAnswer, const std::string& strKeyword)
{
    // Checks the keyword and its space together: for "PORT 4711" and "PORT" the first five
    // characters must read "PORT ", and "4711" is returned. "BYTES " with nothing after it gives
    // "", which FromHex turns into no bytes.
    if (strAnswer.compare(0, strKeyword.size() + 1, strKeyword + " ") != 0)
        throw std::runtime_error("Linux printer answered: " + strAnswer);
    return strAnswer.substr(strKeyword.size() + 1);
}
}  // namespace

bool LinuxPrinter::Available() { return ControlPort() != nullptr && *ControlPort() != '\0'; }

std::string LinuxPrinter::WhyPortsCannotConnect()
{
    if (!Available())
        return "needs the Linux printers (the launcher's --linux-printers)";
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    // A raw ICMP socket is opened only to learn whether this process may open one, and it is
    // closed at once.
    const SOCKET raw = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    const bool bRaw = raw != INVALID_SOCKET;
    if (bRaw)
        closesocket(raw);
    WSACleanup();
    return bRaw ? "" : "the probe before each connection needs raw sockets: root under wine";
}

LinuxPrinter::LinuxPrinter()
{
    if (!Available())
        throw std::runtime_error("no Linux printers: the launcher runs them with --linux-printers");
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    m_control = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(atoi(ControlPort())));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_control == INVALID_SOCKET ||
        connect(m_control, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot reach the Linux printers");
}

LinuxPrinter::~LinuxPrinter()
{
    if (m_control != INVALID_SOCKET)
        closesocket(m_control);
    // Pairs with the constructor's WSAStartup; Winsock counts start-ups, so each object keeps it
    // up until its own end.
    WSACleanup();
}

std::string LinuxPrinter::Command(const std::string& strLine)
{
    const std::string strOut = strLine + "\n";
    if (send(m_control, strOut.data(), static_cast<int>(strOut.size()), 0) != static_cast<int>(strOut.size()))
        throw std::runtime_error("Linux printer: command not sent");
    // Answers arrive in blocks: a byte at a time, a long answer would cost a call into wine's
    // server per byte.
    for (;;) {
        // A block may hold several answers or only part of one: "OK\nPORT 5" returns "OK" and
        // leaves "PORT 5" for the next command, which reads on until its newline arrives.
        const size_t dwEnd = m_strUnread.find('\n');
        if (dwEnd != std::string::npos) {
            const std::string strAnswer = m_strUnread.substr(0, dwEnd);
            m_strUnread.erase(0, dwEnd + 1);
            return strAnswer;
        }
        char block[4096];
        const int iRead = recv(m_control, block, sizeof block, 0);
        // Zero means the far end closed the control connection; a negative value is a socket
        // error.
        if (iRead <= 0)
            throw std::runtime_error("Linux printer: no answer to " + strLine);
        m_strUnread.append(block, static_cast<size_t>(iRead));
    }
}

int LinuxPrinter::Listen() { return std::stoi(After(Command("LISTEN"), "PORT")); }

bool LinuxPrinter::Accept(int iTimeoutMs) { return Command("ACCEPT " + std::to_string(iTimeoutMs)) == "ACCEPTED"; }

std::string LinuxPrinter::Receive(size_t dwCount, int iTimeoutMs)
{
    return FromHex(After(Command("RECEIVE " + std::to_string(dwCount) + " " + std::to_string(iTimeoutMs)), "BYTES"));
}

void LinuxPrinter::Send(const std::string& strBytes) { Expect(Command("SEND " + ToHex(strBytes)), "OK"); }

bool LinuxPrinter::AwaitFull(int iTimeoutMs) { return Command("FULL " + std::to_string(iTimeoutMs)) == "FULL"; }

void LinuxPrinter::Close() { Expect(Command("CLOSE"), "OK"); }

void LinuxPrinter::Reset() { Expect(Command("RESET"), "OK"); }

void LinuxPrinter::StopListening() { Expect(Command("STOP"), "OK"); }

void LinuxPrinter::AttachSerialLine(const std::vector<std::string>& dosNames)
{
    // {"com5", "com6"} becomes "SERIAL com5 com6".
    std::string strCommand = "SERIAL";
    for (const std::string& strName : dosNames)
        strCommand += " " + strName;
    Expect(Command(strCommand), "LINKED");
}

std::string LinuxPrinter::SerialLineSettings() { return After(Command("SETTINGS"), "SETTINGS"); }
