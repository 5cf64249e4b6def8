// The printers of the wine tests, played on the Linux side of the machine: a Windows test
// program connects its TCP transport to a LoopbackServer here, and drives the printer's
// side of that connection through a control connection of its own, one text line per
// command and one line per answer:
//
//   LISTEN                  -> PORT <n>       a new printer listens on 127.0.0.1:<n>
//   ACCEPT <ms>             -> ACCEPTED|NONE  it takes the next connection (the last one taken goes)
//   RECEIVE <count> <ms>    -> BYTES <hex>    what arrives until count bytes, an end or the time
//   SEND <hex>              -> OK             it answers
//   CLOSE | RESET           -> OK             it ends the connection in order, or with a reset
//   STOP                    -> OK             nothing listens on its port any more
//   FULL <ms>               -> FULL|NOTFULL   the connection, never read, takes no more bytes
//   SERIAL <name>...        -> LINKED         a printer on a serial line instead: a new
//                                             pseudo-terminal whose far end the printer holds,
//                                             linked into the wine prefix as each DOS device
//                                             name given (dosdevices/<name>); RECEIVE, SEND
//                                             and CLOSE then act on the line
//   SETTINGS                -> SETTINGS <baud> <flag>...  the line's settings as the program
//                                             left them: its speed and which of CS8, PARENB,
//                                             CSTOPB, CRTSCTS, IXON and IXOFF are on
//
// Each control connection has its own printer. The program prints its control port on
// standard output and serves until it is ended.

#include "HexText.h"
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <termios.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
bool ReadLine(int iFd, std::string& strLine)
{
    strLine.clear();
    char c;
    while (read(iFd, &c, 1) == 1) {
        if (c == '\n')
            return true;
        if (c != '\r')
            strLine += c;
    }
    return false;
}

void WriteLine(int iFd, const std::string& strLine)
{
    const std::string strOut = strLine + "\n";
    if (write(iFd, strOut.data(), strOut.size()) != static_cast<ssize_t>(strOut.size()))
        throw std::runtime_error("control connection lost");
}

// Ends of serial lines that are done with, kept open until this program ends. Closing a far
// end hangs its line up, and wine's server, which took the line as its controlling terminal
// when it opened it, answers the hang-up by dumping its objects onto the test's output. The
// launcher ends wine's server before this program.
void KeepOpenUntilExit(int iFd)
{
    static std::mutex s_lock;
    static std::vector<int> s_kept;
    std::lock_guard<std::mutex> guard(s_lock);
    s_kept.push_back(iFd);
}

// A serial line for a Windows program under wine: a pseudo-terminal whose far end the
// printer holds, linked into the wine prefix as DOS device names. The printer also keeps the
// near end open, so that the line stays up while the program closes and opens its port.
class SerialLine
{
public:
    ~SerialLine() { Detach(); }

    // A descriptor of the far end, which the caller closes; the names are linked in
    // $WINEPREFIX/dosdevices.
    int Attach(const std::vector<std::string>& names)
    {
        Detach();
        const char* strPrefix = getenv("WINEPREFIX");
        if (strPrefix == nullptr || names.empty())
            throw std::runtime_error("SERIAL needs WINEPREFIX and a DOS device name");
        m_iFar = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_iFar < 0 || grantpt(m_iFar) != 0 || unlockpt(m_iFar) != 0)
            throw std::runtime_error("no pseudo-terminal");
        const std::string strNear = ptsname(m_iFar);
        m_iNear = open(strNear.c_str(), O_RDWR | O_NOCTTY);
        termios settings{};
        if (m_iNear < 0 || tcgetattr(m_iNear, &settings) != 0)
            throw std::runtime_error("cannot open " + strNear);
        cfmakeraw(&settings);
        tcsetattr(m_iNear, TCSANOW, &settings);
        for (const std::string& strName : names) {
            const std::string strLink = std::string(strPrefix) + "/dosdevices/" + strName;
            unlink(strLink.c_str());
            if (symlink(strNear.c_str(), strLink.c_str()) != 0)
                throw std::runtime_error("cannot link " + strLink);
            m_links.push_back(strLink);
        }
        return dup(m_iFar);
    }

    // The speed in baud and the names of the flags that are on.
    std::string Settings() const
    {
        termios settings{};
        if (m_iNear < 0 || tcgetattr(m_iNear, &settings) != 0)
            throw std::runtime_error("no serial line: SERIAL first");
        static const std::pair<speed_t, int> kSpeeds[] = {{B1200, 1200},   {B2400, 2400},    {B4800, 4800},
                                                          {B9600, 9600},   {B19200, 19200},  {B38400, 38400},
                                                          {B57600, 57600}, {B115200, 115200}};
        int iBaud = 0;
        for (const auto& speed : kSpeeds)
            iBaud = cfgetospeed(&settings) == speed.first ? speed.second : iBaud;
        std::string strSettings = std::to_string(iBaud);
        const auto Flag = [&](bool bOn, const char* strName) {
            if (bOn)
                strSettings += std::string(" ") + strName;
        };
        Flag((settings.c_cflag & CSIZE) == CS8, "CS8");
        Flag((settings.c_cflag & PARENB) != 0, "PARENB");
        Flag((settings.c_cflag & CSTOPB) != 0, "CSTOPB");
        Flag((settings.c_cflag & CRTSCTS) != 0, "CRTSCTS");
        Flag((settings.c_iflag & IXON) != 0, "IXON");
        Flag((settings.c_iflag & IXOFF) != 0, "IXOFF");
        return strSettings;
    }

    void Detach()
    {
        for (const std::string& strLink : m_links)
            unlink(strLink.c_str());
        m_links.clear();
        for (int iFd : {m_iFar, m_iNear}) {
            if (iFd >= 0)
                KeepOpenUntilExit(iFd);
        }
        m_iNear = -1;
        m_iFar = -1;
    }

private:
    int m_iFar = -1;
    int m_iNear = -1;
    std::vector<std::string> m_links;
};

class Printer
{
public:
    ~Printer() { Drop(); }

    std::string Run(const std::string& strLine)
    {
        std::istringstream in(strLine);
        std::string strCommand;
        in >> strCommand;
        if (strCommand == "LISTEN") {
            Drop();
            m_pServer = std::make_unique<LoopbackServer>();
            return "PORT " + std::to_string(m_pServer->Port());
        }
        if (strCommand == "SERIAL") {
            Drop();
            std::string strName;
            std::vector<std::string> names;
            while (in >> strName)
                names.push_back(strName);
            m_iFd = m_line.Attach(names);
            return "LINKED";
        }
        if (strCommand == "SETTINGS")
            return "SETTINGS " + m_line.Settings();
        if (strCommand == "ACCEPT" || strCommand == "STOP") {
            if (!m_pServer)
                return "ERROR no printer: LISTEN first";
            if (strCommand == "STOP") {
                m_pServer.reset();
                return "OK";
            }
            int iMs = 5000;
            in >> iMs;
            CloseConnection();
            m_iFd = m_pServer->Accept(iMs);
            return m_iFd >= 0 ? "ACCEPTED" : "NONE";
        }
        if (m_iFd < 0)
            return "ERROR no connection: ACCEPT or SERIAL first";
        if (strCommand == "RECEIVE") {
            size_t dwCount = 0;
            int iMs = 5000;
            in >> dwCount >> iMs;
            return "BYTES " + ToHex(LoopbackServer::ReadAll(m_iFd, dwCount, iMs));
        }
        if (strCommand == "SEND") {
            std::string strHex;
            in >> strHex;
            LoopbackServer::Send(m_iFd, FromHex(strHex));
            return "OK";
        }
        if (strCommand == "FULL") {
            int iMs = 5000;
            in >> iMs;
            return LoopbackServer::AwaitFull(m_iFd, iMs) ? "FULL" : "NOTFULL";
        }
        if (strCommand == "CLOSE") {
            CloseConnection();
            return "OK";
        }
        if (strCommand == "RESET") {
            LoopbackServer::Reset(m_iFd);
            m_iFd = -1;
            return "OK";
        }
        return "ERROR unknown command " + strCommand;
    }

private:
    void CloseConnection()
    {
        if (m_iFd >= 0)
            close(m_iFd);
        m_iFd = -1;
    }

    void Drop()
    {
        CloseConnection();
        m_pServer.reset();
        m_line.Detach();
    }

    std::unique_ptr<LoopbackServer> m_pServer;
    SerialLine m_line;
    int m_iFd = -1;  // the connection, or the far end of the serial line
};

void Serve(int iControl)
{
    Printer printer;
    std::string strLine;
    try {
        while (ReadLine(iControl, strLine)) {
            std::string strAnswer;
            try {
                strAnswer = printer.Run(strLine);
            } catch (const std::exception& e) {
                strAnswer = std::string("ERROR ") + e.what();
            }
            WriteLine(iControl, strAnswer);
        }
    } catch (const std::exception&) {
    }
    close(iControl);
}
}  // namespace

int main()
{
    signal(SIGPIPE, SIG_IGN);  // a printer that writes to a connection the test reset
    LoopbackServer control;
    printf("%d\n", control.Port());
    fflush(stdout);
    for (;;) {
        const int iControl = control.Accept(-1);
        if (iControl >= 0)
            std::thread(Serve, iControl).detach();
    }
}
