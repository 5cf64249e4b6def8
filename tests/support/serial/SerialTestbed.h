#pragma once
// Emulated serial ports for tests: a umockdev testbed in the test process gives each port a
// device node /dev/<name> backed by a pseudo-terminal and a sysfs entry
// /sys/class/tty/<name> whose device is bound to a driver of the test's choice. The code
// under test opens the node with the real open/termios/read/write calls; an ioctl handler
// answers the modem-line query (TIOCMGET) and the serial-information query (TIOCGSERIAL)
// with what the test sets, and passes every other ioctl on to the pseudo-terminal. The
// printer's end is the pseudo-terminal's master (see PrinterEnd).
//
// The test program must run under umockdev-wrapper (pb_add_testbed_test does that); the
// testbed aborts the process otherwise, since /dev would then be the machine's own. As a
// second guard, /dev/ttyS0 to /dev/ttyS31 that the test did not add are hidden behind
// empty folders, so a wrongly mapped name fails to open (EISDIR) instead of reaching the
// machine's real port. (umockdev looks through a broken symbolic link to the real /dev,
// so a link cannot serve as the guard.)
//
// One testbed per test; ports live as long as their testbed. The setters may be called
// from any thread while the code under test runs.

#include <sys/types.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;

struct SerialPortModel
{
    // tty name: the node is /dev/<name>, the sysfs entry /sys/class/tty/<name>.
    std::string strName;
    // Driver bound to the tty's device; empty for a tty without a "device" link.
    std::string strDriver = "serial8250";
};

class EmulatedSerialPort
{
public:
    EmulatedSerialPort(const EmulatedSerialPort&) = delete;
    EmulatedSerialPort& operator=(const EmulatedSerialPort&) = delete;
    ~EmulatedSerialPort();

    // "/dev/<name>"
    const std::string& DevicePath() const { return m_strDevicePath; }
    // The pseudo-terminal master: what the printer reads and writes.
    int PrinterFd() const { return m_iMasterFd; }
    // A slave descriptor of the fixture's own (not through the testbed): it keeps the line
    // up while the code under test has the node closed, and lets the test look at or
    // change the line settings behind the port's back.
    int LineFd() const { return m_iSlaveFd; }
    // Bytes waiting in the host's input queue of the line. (ioctl() on LineFd() would reach
    // umockdev's handler, not the line: this asks the kernel directly.)
    int QueuedForHost() const;

    // Modem lines (TIOCM_* bits) that TIOCMGET reports; CTS and DSR at the start.
    void SetModemLines(int iLines);
    // The next TIOCMGET queries get these answers in order, then the lines above again.
    void QueueModemLines(const std::vector<int>& lines);
    // TIOCMGET fails with this error number; 0 lets it answer again.
    void FailModemQueries(int iErrno);
    // How many TIOCMGET queries reached the port.
    int ModemQueryCount() const;

    // Hangs the line up as an unplugged adapter does: every descriptor open on it, LineFd()
    // included, then reads end of file and reports POLLHUP. False, with errno set, when the
    // process may not (it needs CAP_SYS_ADMIN) or qemu-user runs it (no TIOCVHANGUP there).
    bool HangUp();

    // Output bytes that TIOCOUTQ reports as still queued, as a UART does whose printer holds
    // CTS low; -1 (the start) lets the pseudo-terminal answer.
    void SetQueuedOutput(int iBytes);
    // How many TIOCOUTQ queries reached the port.
    int OutputQueueQueryCount() const;

    // Port type that TIOCGSERIAL reports (PORT_UNKNOWN, 0, means no UART); PORT_16550A at
    // the start.
    void SetSerialType(int iType);

private:
    friend class SerialTestbed;
    EmulatedSerialPort(const std::string& strName, int iMinor);

    static int HandleIoctl(UMockdevIoctlBase* pHandler, UMockdevIoctlClient* pClient, void* pSelf);
    void AnswerModemQuery(UMockdevIoctlClient* pClient);
    void AnswerSerialQuery(UMockdevIoctlClient* pClient);
    // False when the pseudo-terminal is to answer.
    bool AnswerOutputQueueQuery(UMockdevIoctlClient* pClient);

    std::string m_strDevicePath;
    int m_iMinor;
    int m_iMasterFd = -1;
    int m_iSlaveFd = -1;
    UMockdevIoctlBase* m_pHandler = nullptr;

    mutable std::mutex m_lock;
    int m_iModemLines;
    std::deque<int> m_queuedModemLines;
    int m_iModemErrno = 0;
    int m_iModemQueries = 0;
    int m_iQueuedOutput = -1;
    int m_iOutputQueueQueries = 0;
    int m_iSerialType;
};

class SerialTestbed
{
public:
    SerialTestbed();
    // Puts the ports on a testbed that already holds other devices (a UsbTestbed's), so
    // that one process can emulate both; the guards are the same.
    explicit SerialTestbed(UMockdevTestbed* pShared);
    ~SerialTestbed();
    SerialTestbed(const SerialTestbed&) = delete;
    SerialTestbed& operator=(const SerialTestbed&) = delete;

    EmulatedSerialPort& AddPort(const SerialPortModel& model);
    // The port's sysfs entries with a folder in place of its node: open() fails (EISDIR).
    void AddUnopenablePort(const SerialPortModel& model);

private:
    void GuardRealPorts();
    std::string ParentDevice(const std::string& strDriver);
    // The port's sysfs entries and node; returns the node's path in the testbed's folder.
    std::string AddEntries(const SerialPortModel& model, int iMinor);

    UMockdevTestbed* m_pTestbed;
    std::string m_strRootDir;
    int m_iNextMinor;
    std::vector<std::string> m_driverParents;
    std::vector<std::unique_ptr<EmulatedSerialPort>> m_ports;
};
