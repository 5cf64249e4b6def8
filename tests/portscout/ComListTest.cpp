#include "SysfsDevices.h"
#include "Testbed.h"
#include "communicationPorts/CPortCom.h"

#include <gtest/gtest.h>
#include <linux/serial.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

namespace
{
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// The emulated serial8250 ports carry numbers no real machine registers, so that a
// mistake in the emulation could never reach one of the machine's own ports.
const char* const UART_PORT = "ttyS91";

// The listed names, in the reverse of the order the tty class directory is read in.
std::vector<std::string> ReverseReadOrder(const std::vector<std::string>& names)
{
    std::vector<std::string> all = Testbed::ListDir("/sys/class/tty");
    std::vector<std::string> out;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (std::find(names.begin(), names.end(), *it) != names.end())
            out.push_back("/dev/" + *it);
    }
    return out;
}

std::vector<std::string> ComList()
{
    std::list<std::string> list = PortCom::getComList();
    return std::vector<std::string>(list.begin(), list.end());
}

TEST(ComList, AdapterTtysComeFirstThenSerial8250PortsWithAUart)
{
    Testbed bed;
    AddUsbSerialTty(bed, "ttyUSB0", "ftdi_sio");
    AddUsbSerialTty(bed, "ttyUSB1", "zelnix");
    AddUsbSerialTty(bed, "ttyACM0", "cdc_acm");
    bed.AddSerial8250Port("ttyS90", PORT_UNKNOWN);
    bed.AddSerial8250Port(UART_PORT, PORT_16550A);
    bed.AddSerial8250Port("ttyS92", PORT_UNKNOWN);
    bed.AddSerial8250Port("ttyS93", PORT_UNKNOWN);
    AddVirtualTty(bed, "tty0");
    AddVirtualTty(bed, "console");

    std::vector<std::string> expected = ReverseReadOrder({"ttyUSB0", "ttyUSB1", "ttyACM0"});
    expected.push_back(std::string("/dev/") + UART_PORT);
    EXPECT_EQ(ComList(), expected);
}

TEST(ComList, Serial8250PortsThatPassKeepTheReverseReadOrder)
{
    Testbed bed;
    bed.AddSerial8250Port("ttyS90", PORT_16550A);
    bed.AddSerial8250Port("ttyS91", PORT_8250);
    bed.AddSerial8250Port("ttyS92", PORT_16550A);
    EXPECT_EQ(ComList(), ReverseReadOrder({"ttyS90", "ttyS91", "ttyS92"}));
}

TEST(ComList, Serial8250PortThatCannotBeOpenedIsLeftOut)
{
    Testbed bed;
    bed.AddSerial8250Port("ttyS90", PORT_16550A, false);
    EXPECT_EQ(ComList(), std::vector<std::string>{});
}

TEST(ComList, TtysWithoutADeviceLinkOrDriverAreNotPorts)
{
    Testbed bed;
    AddVirtualTty(bed, "tty0");
    AddVirtualTty(bed, "ttyS95");
    // A device link whose device has no driver.
    bed.Add("P: /devices/platform/nodriver\nE: SUBSYSTEM=platform\n\nP: /devices/platform/nodriver/tty/ttyX0\n"
            "E: SUBSYSTEM=tty\nL: device=../../../nodriver\n");
    EXPECT_EQ(ComList(), std::vector<std::string>{});
}

TEST(ComList, UnreadableTtyDirectoryGivesAnEmptyListAndAMessage)
{
    Testbed bed;  // no tty class at all
    CaptureStderr();
    std::vector<std::string> list = ComList();
    EXPECT_EQ(GetCapturedStderr(), "scandir: No such file or directory\n");
    EXPECT_EQ(list, std::vector<std::string>{});
}
}  // namespace
