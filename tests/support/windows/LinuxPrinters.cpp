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
//
// Each control connection has its own printer. The program prints its control port on
// standard output and serves until it is ended.

#include "HexText.h"
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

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
        if (!m_pServer)
            return "ERROR no printer: LISTEN first";
        if (strCommand == "ACCEPT") {
            int iMs = 5000;
            in >> iMs;
            CloseConnection();
            m_iFd = m_pServer->Accept(iMs);
            return m_iFd >= 0 ? "ACCEPTED" : "NONE";
        }
        if (strCommand == "STOP") {
            m_pServer.reset();
            return "OK";
        }
        if (m_iFd < 0)
            return "ERROR no connection: ACCEPT first";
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
    }

    std::unique_ptr<LoopbackServer> m_pServer;
    int m_iFd = -1;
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
