#pragma once
// What an emulated USB device looks like: its descriptors, its strings and what the kernel
// has bound to it. UsbTestbed turns a model into a .umockdev description (sysfs entries,
// device node, driver links) and, for devices with a usbfs node, an EmulatedUsbDevice that
// answers libusb's requests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace usbtest
{
struct EndpointModel
{
    uint8_t address;            // bit 7 set: IN
    uint8_t attributes = 0x02;  // transfer type: 2 bulk, 3 interrupt
    uint16_t maxPacketSize = 512;
};

// A serial port that a kernel driver created below an interface (usb-serial style): a
// directory named like the tty with a "driver" link, a tty class device and /dev/<name>.
struct TtyModel
{
    std::string name;
    std::string driver;  // empty: the interface's driver
};

struct InterfaceModel
{
    uint8_t interfaceClass = 0x07;  // printer
    uint8_t interfaceSubClass = 0x01;
    uint8_t interfaceProtocol = 0x02;
    std::vector<EndpointModel> endpoints{{0x81}, {0x02}};
    std::string driver;  // kernel driver bound to the interface, "" when none
    std::vector<TtyModel> ttys;
};

struct DeviceModel
{
    uint16_t vendorId = 0x7A5C;
    uint16_t productId = 0x0001;
    // Strings are UTF-8 here; the device sends them as UTF-16 string descriptors and sysfs
    // shows them as they are. nullopt: the device has no such string (descriptor index 0).
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
    std::optional<std::string> serial = std::string("SN0001");
    std::vector<InterfaceModel> interfaces{InterfaceModel{}};
    bool configured = true;  // false: no active configuration, as before the kernel sets one
    int bus = 1;
    int port = 0;  // port on the root hub; 0 takes the next free one
};
}  // namespace usbtest
