/*
 * Builds emulated serial ports on a umockdev testbed. The constructors hide /dev/ttyS0 to ttyS31
 * behind folders. AddPort and AddUnopenablePort each take the next minor number, drop the guard
 * for their name and add the sysfs and node entries; AddPort then opens its own slave of the
 * pseudo-terminal and attaches an ioctl handler. The handler runs on umockdev's worker thread and
 * reads each port's settings under that port's mutex, which is why tests may change them while the
 * code under test runs. The testbed owns its ports.
 */
#include "SerialTestbed.h"

#include <umockdev.h>

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int GUARDED_TTYS_COUNT = 32;
constexpr int TTY_MAJOR = 4;
constexpr int FIRST_SERIAL_MINOR = 64;

[[noreturn]] void Fail(const std::string& strWhy)
{
    fprintf(stderr, "SerialTestbed: %s\n", strWhy.c_str());
    // This aborts rather than throws, so a testbed that cannot guard the real ports stops the
    // whole process.
    abort();
}

void AddFromString(UMockdevTestbed* pTestbed, const std::string& strDescription)
{
    GError* pError = nullptr;
    if (!umockdev_testbed_add_from_string(pTestbed, strDescription.c_str(), &pError))
        Fail("cannot add device: " + std::string(pError ? pError->message : "?") + "\n" + strDescription);
}
}  // namespace

EmulatedSerialPort::EmulatedSerialPort(const std::string& strName, int iMinor)
    : m_strDevicePath("/dev/" + strName),
      m_iMinor(iMinor),
      m_iModemLines(TIOCM_CTS | TIOCM_DSR),
      m_iSerialType(PORT_16550A)
{
}

EmulatedSerialPort::~EmulatedSerialPort()
{
    if (m_iSlaveFd != -1)
        close(m_iSlaveFd);
    if (m_pHandler != nullptr)
        g_object_unref(m_pHandler);
}

int EmulatedSerialPort::QueuedForHost() const
{
    int iQueued = 0;
    // The raw syscall skips umockdev's interception of ioctl(), so FIONREAD reaches the kernel's
    // slave. It returns -1 when the call fails.
    return syscall(SYS_ioctl, m_iSlaveFd, FIONREAD, &iQueued) == 0 ? iQueued : -1;
}

// This is a raw syscall for the same reason as QueuedForHost, so the hang-up reaches the kernel
// rather than the handler.
bool EmulatedSerialPort::HangUp() { return syscall(SYS_ioctl, m_iSlaveFd, TIOCVHANGUP, 0) == 0; }

void EmulatedSerialPort::SetModemLines(int iLines)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_iModemLines = iLines;
}

void EmulatedSerialPort::QueueModemLines(const std::vector<int>& lines)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Answers are appended, so lines queued by several calls are given out in call order.
    m_queuedModemLines.insert(m_queuedModemLines.end(), lines.begin(), lines.end());
}

void EmulatedSerialPort::FailModemQueries(int iErrno)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_iModemErrno = iErrno;
}

int EmulatedSerialPort::ModemQueryCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_iModemQueries;
}

void EmulatedSerialPort::SetQueuedOutput(int iBytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_iQueuedOutput = iBytes;
}

int EmulatedSerialPort::OutputQueueQueryCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_iOutputQueueQueries;
}

void EmulatedSerialPort::SetSerialType(int iType)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_iSerialType = iType;
}

// Runs on umockdev's worker thread.
int EmulatedSerialPort::HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* pClient, void* pSelf)
{
    // pSelf is the port that AddPort passed to g_signal_connect.
    EmulatedSerialPort& self = *static_cast<EmulatedSerialPort*>(pSelf);
    const gulong request = umockdev_ioctl_client_get_request(pClient);
    if (request == TIOCMGET) {
        self.AnswerModemQuery(pClient);
    } else if (request == TIOCGSERIAL) {
        self.AnswerSerialQuery(pClient);
    } else if (request != TIOCOUTQ || !self.AnswerOutputQueueQuery(pClient)) {
        int iErrno = 0;
        GError* pError = nullptr;
        const int iResult = umockdev_ioctl_client_execute(pClient, &iErrno, &pError);
        if (pError != nullptr)
            g_error_free(pError);
        umockdev_ioctl_client_complete(pClient, iResult, iErrno);
    }
    // Every branch above has completed the client, so the request counts as handled here.
    return TRUE;
}

namespace
{
// Copies the answer into the client's argument and completes the call.
void CompleteWith(UMockdevIoctlClient* pClient, const void* pAnswer, size_t dwSize)
{
    GError* pError = nullptr;
    UMockdevIoctlData* pData = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(pClient), 0, dwSize, &pError);
    if (pData == nullptr) {
        g_error_free(pError);
        umockdev_ioctl_client_complete(pClient, -1, EFAULT);
        return;
    }
    memcpy(pData->data, pAnswer, dwSize);
    umockdev_ioctl_client_complete(pClient, 0, 0);
    g_object_unref(pData);
}
}  // namespace

bool EmulatedSerialPort::AnswerOutputQueueQuery(UMockdevIoctlClient* pClient)
{
    int iQueued;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The query is counted even when the pseudo-terminal answers, so OutputQueueQueryCount
        // sees every TIOCOUTQ.
        ++m_iOutputQueueQueries;
        iQueued = m_iQueuedOutput;
    }
    if (iQueued < 0)
        return false;
    CompleteWith(pClient, &iQueued, sizeof iQueued);
    return true;
}

void EmulatedSerialPort::AnswerModemQuery(UMockdevIoctlClient* pClient)
{
    int iLines;
    int iErrno;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The settings are copied under the lock and the client is answered after it is released.
        // A query failed by FailModemQueries still uses up the next queued line.
        ++m_iModemQueries;
        iErrno = m_iModemErrno;
        if (!m_queuedModemLines.empty()) {
            iLines = m_queuedModemLines.front();
            m_queuedModemLines.pop_front();
        } else {
            iLines = m_iModemLines;
        }
    }
    if (iErrno != 0)
        umockdev_ioctl_client_complete(pClient, -1, iErrno);
    else
        CompleteWith(pClient, &iLines, sizeof iLines);
}

void EmulatedSerialPort::AnswerSerialQuery(UMockdevIoctlClient* pClient)
{
    struct serial_struct info;
    memset(&info, 0, sizeof info);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        info.type = m_iSerialType;
    }
    info.line = m_iMinor - FIRST_SERIAL_MINOR;
    info.baud_base = 115200;
    CompleteWith(pClient, &info, sizeof info);
}

SerialTestbed::SerialTestbed() : m_pTestbed(umockdev_testbed_new()), m_iNextMinor(FIRST_SERIAL_MINOR)
{
    GuardRealPorts();
}

SerialTestbed::SerialTestbed(UMockdevTestbed* pShared)
    : m_pTestbed(static_cast<UMockdevTestbed*>(g_object_ref(pShared))), m_iNextMinor(FIRST_SERIAL_MINOR)
{
    GuardRealPorts();
}

void SerialTestbed::GuardRealPorts()
{
    if (!umockdev_in_mock_environment())
        Fail("not running under umockdev-wrapper: /dev would be the machine's own, refusing to go on");
    gchar* strRoot = umockdev_testbed_get_root_dir(m_pTestbed);
    m_strRootDir = strRoot;
    g_free(strRoot);

    const std::string strDev = m_strRootDir + "/dev";
    // EEXIST is accepted, since a shared testbed may already have /dev. Each ttyS guard must be
    // new, though, so a second SerialTestbed on the same testbed aborts here.
    if (mkdir(strDev.c_str(), 0755) != 0 && errno != EEXIST)
        Fail("cannot create " + strDev);
    for (int i = 0; i < GUARDED_TTYS_COUNT; ++i) {
        const std::string strGuard = strDev + "/ttyS" + std::to_string(i);
        if (mkdir(strGuard.c_str(), 0755) != 0)
            Fail("cannot hide " + strGuard);
    }
}

SerialTestbed::~SerialTestbed()
{
    g_object_unref(m_pTestbed);
    m_ports.clear();
}

std::string SerialTestbed::ParentDevice(const std::string& strDriver)
{
    const std::string strParent = "/devices/platform/" + strDriver;
    // Each driver's platform parent is added once; later ports with the same driver reuse it.
    for (const std::string& strKnown : m_driverParents)
        if (strKnown == strParent)
            return strParent;
    // For driver serial8250 this adds /devices/platform/serial8250, with a driver link into
    // bus/platform/drivers/serial8250.
    AddFromString(m_pTestbed, "P: " + strParent + "\nE: SUBSYSTEM=platform\nL: driver=../../../bus/platform/drivers/" +
                                  strDriver + "\n");
    m_driverParents.push_back(strParent);
    return strParent;
}

std::string SerialTestbed::AddEntries(const SerialPortModel& model, int iMinor)
{
    const std::string strDevicePath = "/dev/" + model.strName;
    const std::string strNode = m_strRootDir + strDevicePath;
    rmdir(strNode.c_str());  // the guard, if the name had one

    std::string strDescription;
    if (model.strDriver.empty()) {
        strDescription = "P: /devices/virtual/tty/" + model.strName + "\n";
    } else {
        // For ttyS0 on serial8250 the entry is /devices/platform/serial8250/tty/ttyS0. Its device
        // link ../../../serial8250 climbs from ttyS0 past tty and serial8250 to platform, so it
        // resolves back to that parent.
        strDescription = "P: " + ParentDevice(model.strDriver) + "/tty/" + model.strName + "\n";
        strDescription += "L: device=../../../" + model.strDriver + "\n";
    }
    strDescription += "N: " + model.strName + "\nE: DEVNAME=" + strDevicePath +
                      "\nE: SUBSYSTEM=tty\nA: dev=" + std::to_string(TTY_MAJOR) + ":" + std::to_string(iMinor) + "\n";
    AddFromString(m_pTestbed, strDescription);
    return strNode;
}

void SerialTestbed::AddUnopenablePort(const SerialPortModel& model)
{
    // A minor is used up here as well, so every port's minor follows the order in which ports were
    // added.
    const std::string strNode = AddEntries(model, m_iNextMinor++);
    // The node that umockdev made is removed first, because mkdir needs the name to be free.
    unlink(strNode.c_str());
    if (mkdir(strNode.c_str(), 0755) != 0)
        Fail("cannot put a folder in place of " + strNode);
}

EmulatedSerialPort& SerialTestbed::AddPort(const SerialPortModel& model)
{
    const int iMinor = m_iNextMinor++;
    std::unique_ptr<EmulatedSerialPort> pPort(new EmulatedSerialPort(model.strName, iMinor));
    const std::string strNode = AddEntries(model, iMinor);

    // The master fd comes from umockdev, and the node's link target names the slave that the
    // fixture opens below.
    pPort->m_iMasterFd = umockdev_testbed_get_dev_fd(m_pTestbed, pPort->DevicePath().c_str());
    char strPty[PATH_MAX] = {};
    // One byte is left over so the zero-filled buffer stays NUL-terminated after readlink.
    if (pPort->m_iMasterFd < 0 || readlink(strNode.c_str(), strPty, sizeof strPty - 1) <= 0)
        Fail("no pseudo-terminal behind " + pPort->DevicePath());
    pPort->m_iSlaveFd = open(strPty, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct termios tio;
    if (pPort->m_iSlaveFd < 0 || tcgetattr(pPort->m_iSlaveFd, &tio) != 0)
        Fail(std::string("cannot open ") + strPty);
    // Raw mode stops echo and line editing on the slave, so bytes pass unchanged between host and
    // printer.
    cfmakeraw(&tio);
    tcsetattr(pPort->m_iSlaveFd, TCSANOW, &tio);

    pPort->m_pHandler = umockdev_ioctl_base_new();
    // The pointer stays valid after the move into m_ports, because the unique_ptr's object does
    // not move.
    g_signal_connect(pPort->m_pHandler, "handle-ioctl", G_CALLBACK(&EmulatedSerialPort::HandleIoctl), pPort.get());
    GError* pError = nullptr;
    if (!umockdev_testbed_attach_ioctl(m_pTestbed, pPort->DevicePath().c_str(), pPort->m_pHandler, &pError))
        Fail("cannot attach the ioctl handler to " + pPort->DevicePath() + ": " + pError->message);

    // Ports are held through pointers, so references returned earlier survive the vector growing.
    m_ports.push_back(std::move(pPort));
    return *m_ports.back();
}
