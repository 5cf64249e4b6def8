#pragma once
// The serial-port list of the discovery library, built from the tty class of sysfs.
//
// A tty is a port when it is backed by a device driver. The "serial8250" driver registers
// a fixed number of ports whether or not a UART sits behind them, and the only way to tell
// which exist is to open each node and ask the driver for the port type (TIOCGSERIAL);
// those ports are kept only when the type is known.
//
// Result order: the ports of all other drivers first, then the serial8250 ports that pass
// the probe, each group in the reverse of the order in which the directory is read.
// Nothing is reported as a failure: an unreadable tty directory gives an empty list (and
// a message on standard error), a tty whose links cannot be read is left out.

#include <list>
#include <string>

class PortCom
{
public:
    static std::list<std::string> getComList();

private:
    static std::string get_driver(const std::string& tty);
    static void register_comport(std::list<std::string>& comList, std::list<std::string>& comList8250,
                                 const std::string& dir);
    static void probe_serial8250_comports(std::list<std::string>& comList, std::list<std::string> comList8250);
};
