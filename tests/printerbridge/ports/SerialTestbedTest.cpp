// The emulated serial lines themselves: what the serial-port code (and the discovery
// library's port list) can rely on seeing through them.

#include "SerialTestbed.h"

#include "CGenericFunctions.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace
{
// A testbed with no ports still puts a directory at each of these nodes, so the code under test
// cannot open the machine's real serial ports.
TEST(SerialTestbedTest, NodesTheTestDidNotAddAreHidden)
{
    SerialTestbed testbed;
    // stat, never open: where the guard failed, the machine's own port would answer.
    for (const char* strNode : {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS8", "/dev/ttyS31"}) {
        struct stat st;
        ASSERT_EQ(stat(strNode, &st), 0) << strNode;
        // Opening a directory for reading and writing fails, which is how a hidden port looks to
        // the serial code.
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << strNode;
    }
}

TEST(SerialTestbedTest, SysfsShowsEachTtyWithItsDriver)
{
    SerialTestbed testbed;
    testbed.AddPort({"ttyS0"});
    testbed.AddPort({"ttyS1"});
    testbed.AddPort({"ttyUSB0", "ftdi_sio"});
    testbed.AddPort({"ttyV0", ""});

    // "/serial8250" is 11 characters, so this checks that the link ends in that name, the driver a
    // port gets when AddPort is given none.
    EXPECT_EQ(GenericFunctions::DoReadlink("/sys/class/tty/ttyS1/device/driver").rfind("/serial8250"),
              GenericFunctions::DoReadlink("/sys/class/tty/ttyS1/device/driver").size() - 11);
    const std::string strUsbDriver = GenericFunctions::DoReadlink("/sys/class/tty/ttyUSB0/device/driver");
    EXPECT_EQ(strUsbDriver.substr(strUsbDriver.rfind('/') + 1), "ftdi_sio");

    struct stat st;
    EXPECT_EQ(lstat("/sys/class/tty/ttyS0/device", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(stat("/sys/class/tty/ttyV0", &st), 0);
    // A port with an empty driver gets its tty entry but no device link.
    EXPECT_NE(lstat("/sys/class/tty/ttyV0/device", &st), 0);
}

TEST(SerialTestbedTest, NodeAnswersTheQueriesAsTheTestSetsThem)
{
    SerialTestbed testbed;
    EmulatedSerialPort& port = testbed.AddPort({"ttyS2"});
    const int fd = open(port.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);

    serial_struct info{};
    ASSERT_EQ(ioctl(fd, TIOCGSERIAL, &info), 0);
    EXPECT_EQ(info.type, PORT_16550A);
    port.SetSerialType(PORT_UNKNOWN);
    ASSERT_EQ(ioctl(fd, TIOCGSERIAL, &info), 0);
    EXPECT_EQ(info.type, PORT_UNKNOWN);

    int iLines = 0;
    port.SetModemLines(TIOCM_DSR);
    // Queued answers are used up first, one per query, and then the steady value set by
    // SetModemLines returns.
    port.QueueModemLines({TIOCM_CTS});
    ASSERT_EQ(ioctl(fd, TIOCMGET, &iLines), 0);
    EXPECT_EQ(iLines, TIOCM_CTS);
    ASSERT_EQ(ioctl(fd, TIOCMGET, &iLines), 0);
    EXPECT_EQ(iLines, TIOCM_DSR);
    port.FailModemQueries(EIO);
    EXPECT_EQ(ioctl(fd, TIOCMGET, &iLines), -1);
    EXPECT_EQ(errno, EIO);
    // The failed query counts too: two answered and one failed make 3.
    EXPECT_EQ(port.ModemQueryCount(), 3);

    // Everything else reaches the pseudo-terminal.
    ASSERT_EQ(write(port.PrinterFd(), "abc", 3), 3);
    int iWaiting = 0;
    // Bytes cross the pseudo-terminal asynchronously, so this polls up to 100 times at 5 ms, half
    // a second, for all 3 to arrive.
    for (int i = 0; i < 100 && iWaiting < 3; ++i, usleep(5000))
        ASSERT_EQ(ioctl(fd, FIONREAD, &iWaiting), 0);
    EXPECT_EQ(iWaiting, 3);
    EXPECT_EQ(port.QueuedForHost(), 3);
    close(fd);
}
}  // namespace
