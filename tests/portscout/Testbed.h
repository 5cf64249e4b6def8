#pragma once
// An emulated sysfs and /dev for one discovery test, through umockdev: the test program
// runs under umockdev-wrapper, and everything the scans read below /sys and /dev comes from
// the testbed's own folder. USB devices are played by the shared USB fixture, serial ports
// by the shared serial fixture on the same umockdev testbed (so its guards hold: the real
// /dev/ttyS0 to /dev/ttyS31 stay out of reach); plain sysfs trees come as .umockdev
// descriptions.

#include "SerialTestbed.h"
#include "UsbTestbed.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Testbed
{
public:
    struct UsbDevice
    {
        uint16_t wVid = 0;
        uint16_t wPid = 0;
        std::vector<uint8_t> interfaceClasses;  // first alternate setting of each interface
        std::optional<std::string> serial;      // UTF-8; none: the descriptor names no serial string
        bool bOpenable = true;
    };

    Testbed();

    // Adds the devices of a .umockdev description.
    void Add(const std::string& strDescription);

    // A USB device on bus 1 below the root hub "usb1", with device and configuration
    // descriptors in sysfs and a usbfs node. Returns its sysfs path below /sys.
    std::string AddUsbDevice(const UsbDevice& device);

    // A tty of the serial8250 platform driver whose node reports iPortType (0: no UART).
    // An unopenable port gets a node that open() refuses.
    void AddSerial8250Port(const std::string& strName, int iPortType, bool bOpenable = true);

    // Where the testbed keeps its sys/ and dev/ folders.
    std::string Root() const;

    // The names in a folder in the order the system lists them ("." and ".." left out).
    static std::vector<std::string> ListDir(const std::string& strPath);

private:
    usbtest::UsbTestbed m_usb;
    SerialTestbed m_serial;
};
