/*
 * Builds .umockdev text records for the sysfs trees of the virtual-COM tests and adds them to a
 * Testbed. Describe turns a SysfsDevice into a usb_device record followed by one usb_interface
 * record per entry of interfaceDrivers, all below strParent. The Add helpers feed fixed records
 * for a root hub and for ttys straight to Testbed::Add.
 */
#include "SysfsDevices.h"

const char* const VCOM_DRIVER = "zelnix";
const char* const ROOT_HUB_PATH = "/devices/pci0000:00/0000:00:14.0/usb1";

std::string Describe(const SysfsDevice& d)
{
    const std::string strPath = d.strParent + "/" + d.strName;
    std::string s = "P: " + strPath + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n";
    // An identity file is written only when its optional is set, so an unset one leaves the file
    // out of the tree; the value is followed by an escaped newline.
    if (d.vid)
        s += "A: idVendor=" + *d.vid + "\\n\n";
    if (d.pid)
        s += "A: idProduct=" + *d.pid + "\\n\n";
    if (d.serial)
        s += "A: serial=" + *d.serial + "\\n\n";
    // Interfaces are named <device>:1.<i>, so device "1-1" with two drivers gets 1-1:1.0 and
    // 1-1:1.1 below its own path.
    for (size_t i = 0; i < d.interfaceDrivers.size(); ++i) {
        s += "\nP: " + strPath + "/" + d.strName + ":1." + std::to_string(i) +
             "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n";
        // An empty driver name leaves the interface without a driver link.
        if (!d.interfaceDrivers[i].empty())
            s += "L: driver=../../../../../../bus/usb-serial/drivers/" + d.interfaceDrivers[i] + "\n";
    }
    return s;
}

void AddRootHub(Testbed& bed)
{
    // Fields in SysfsDevice order: name usb1, vid 1d6b, pid 0002, serial 0000:00:14.0, one hub
    // interface, parent the PCI controller folder.
    bed.Add(Describe({"usb1", "1d6b", "0002", "0000:00:14.0", {"hub"}, "/devices/pci0000:00/0000:00:14.0"}));
}

void AddUsbSerialTty(Testbed& bed, const std::string& strTty, const std::string& strDriver)
{
    // The usb-serial port sits below the adapter's interface 1-1:1.0 and the tty below the port;
    // the tty's device link climbs back up to the port.
    const std::string strPort = std::string(ROOT_HUB_PATH) + "/1-1/1-1:1.0/" + strTty;
    bed.Add("P: " + strPort + "\nE: SUBSYSTEM=usb-serial\nL: driver=../../../../../../../bus/usb-serial/drivers/" +
            strDriver + "\n\n" + "P: " + strPort + "/tty/" + strTty + "\nN: " + strTty +
            "\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/" + strTty + "\nL: device=../../../" + strTty + "\n");
}

void AddVirtualTty(Testbed& bed, const std::string& strTty)
{
    // Only a tty record, with no device link.
    bed.Add("P: /devices/virtual/tty/" + strTty + "\nE: SUBSYSTEM=tty\n");
}
