/*
 * Writes the umockdev text that describes emulated USB devices and root hubs, and builds the
 * binary descriptors that go into that text. LocateDevice fixes a device's sysfs path and usbfs
 * node from bus, port and devnum. DescribeDevice then emits one block for the device, one per
 * interface and two per tty, each ended by a blank line. It uses Attribute for escaped values,
 * Padded for the widths sysfs shows and LinkToSys for relative driver links. Descriptors builds
 * the device and configuration descriptors that are hex-encoded into the "descriptors" attribute.
 */
#include "UmockdevText.h"

#include <cstdio>
#include <iomanip>
#include <sstream>

namespace usbtest
{
namespace
{
const char* const kHostController = "/devices/pci0000:00/0000:00:14.0";
constexpr int kUsbDeviceMajor = 189;

// Gives two lowercase hex digits per byte with no separator, so {0x12, 0x01} gives "1201"; buf
// holds the two digits plus the terminator.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string out;
    char buf[3];
    for (uint8_t b : bytes) {
        snprintf(buf, sizeof buf, "%02x", b);
        out += buf;
    }
    return out;
}

// The value with leading zeros (or blanks) to the width, in decimal or hexadecimal.
std::string Padded(int iValue, int iWidth, bool bHex, char cFill = '0')
{
    // std::hex prints lowercase digits, so Padded(0x7A5C, 4, true) gives "7a5c" and Padded(2, 2,
    // false, ' ') gives " 2"; a value wider than iWidth is never cut.
    std::ostringstream text;
    text << std::setw(iWidth) << std::setfill(cFill) << (bHex ? std::hex : std::dec) << iValue;
    return text.str();
}

// Words go out little-endian, as USB descriptors store them: 0x0200 becomes the bytes 00 02.
void PutWord(std::vector<uint8_t>& out, uint16_t w)
{
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>(w >> 8));
}

// Attribute values hold a trailing newline as the kernel writes them. umockdev's text
// format reads a value as a C string literal: a line break, a control character or a
// backslash of the value itself (a device may report any of them) is written as an octal
// escape.
std::string Attribute(const std::string& strName, const std::string& strValue)
{
    std::string strEscaped;
    for (const char c : strValue) {
        const auto b = static_cast<unsigned char>(c);
        // Escaping every byte below 0x20, DEL and the backslash keeps the reader from taking a
        // byte of the value for an escape or a line end; a tab becomes "\011" and a backslash
        // "\134", and strOctal fits the backslash, three digits and the terminator.
        if (b < 0x20 || b == 0x7F || c == '\\') {
            char strOctal[5];
            snprintf(strOctal, sizeof strOctal, "\\%03o", b);
            strEscaped += strOctal;
        } else {
            strEscaped += c;
        }
    }
    // The written "\n" is the escape for the kernel's trailing newline, while the real line break
    // after it ends the "A:" line.
    return "A: " + strName + "=" + strEscaped + "\\n\n";
}
}  // namespace

DeviceLocation LocateDevice(int bus, int port, int devnum)
{
    DeviceLocation location;
    location.bus = bus;
    location.port = port;
    location.devnum = devnum;
    // Bus 1, port 2, devnum 3 gives ".../usb1/1-2" and "/dev/bus/usb/001/003"; LibusbOrder prints
    // nodes with the same %03d format, so the two compare directly.
    location.sysPath = RootHubPath(bus) + "/" + std::to_string(bus) + "-" + std::to_string(port);
    char node[64];
    snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", bus, devnum);
    location.devNode = node;
    return location;
}

std::string RootHubPath(int bus) { return std::string(kHostController) + "/usb" + std::to_string(bus); }

// Each string keeps a fixed index, so a missing manufacturer leaves the product at 2 rather than
// moving it to 1.
uint8_t ManufacturerIndex(const DeviceModel& model) { return model.manufacturer ? 1 : 0; }
uint8_t ProductIndex(const DeviceModel& model) { return model.product ? 2 : 0; }
uint8_t SerialIndex(const DeviceModel& model) { return model.serial ? 3 : 0; }

std::vector<uint8_t> Descriptors(const DeviceModel& model)
{
    std::vector<uint8_t> out = {18, 1};
    PutWord(out, 0x0200);                  // bcdUSB
    out.insert(out.end(), {0, 0, 0, 64});  // class, subclass, protocol, bMaxPacketSize0
    PutWord(out, model.vendorId);
    PutWord(out, model.productId);
    PutWord(out, 0x0100);  // bcdDevice
    out.insert(out.end(), {ManufacturerIndex(model), ProductIndex(model), SerialIndex(model), 1});

    // Interface and endpoint descriptors are built first because the configuration header placed
    // before them carries their total length.
    std::vector<uint8_t> config;
    for (size_t i = 0; i < model.interfaces.size(); ++i) {
        const InterfaceModel& itf = model.interfaces[i];
        // The interface number is the index in model.interfaces, with alternate setting 0 and no
        // string index.
        config.insert(config.end(), {9, 4, static_cast<uint8_t>(i), 0, static_cast<uint8_t>(itf.endpoints.size()),
                                     itf.interfaceClass, itf.interfaceSubClass, itf.interfaceProtocol, 0});
        for (const EndpointModel& ep : itf.endpoints) {
            config.insert(config.end(), {7, 5, ep.address, ep.attributes});
            PutWord(config, ep.maxPacketSize);
            config.push_back(0);
        }
    }
    out.insert(out.end(), {9, 2});
    // The total length counts the 9-byte configuration header too: the default model, with one
    // interface and two endpoints, gives 9 + 9 + 2 * 7 = 32.
    PutWord(out, static_cast<uint16_t>(9 + config.size()));
    // bConfigurationValue is 1 here, matching the "bConfigurationValue" attribute that
    // DescribeDevice writes for a configured device.
    out.insert(out.end(), {static_cast<uint8_t>(model.interfaces.size()), 1, 0, 0xC0, 50});
    out.insert(out.end(), config.begin(), config.end());
    return out;
}

// Climbs one level per slash, which assumes sysPath begins with '/' and has no trailing or doubled
// slashes: "/devices/a/usb1/1-2" has four slashes and gives "../../../../" plus the target, which
// from that directory reaches /sys.
std::string LinkToSys(const std::string& sysPath, const std::string& strTarget)
{
    std::string up;
    for (char c : sysPath) {
        if (c == '/')
            up += "../";
    }
    return up + strTarget;
}

std::string DescribeDevice(const DeviceModel& model, const DeviceLocation& at)
{
    // Minor numbers run 128 per bus: bus 1 devnum 3 gives 2, and bus 2 devnum 2 gives 129; the
    // same value goes into MINOR and into the "dev" attribute.
    const int minor = (at.bus - 1) * 128 + at.devnum - 1;
    std::ostringstream text;
    // substr(5) drops the leading "/dev/" because "N:" takes the node relative to /dev, so devNode
    // must start with that prefix.
    text << "P: " << at.sysPath << "\n"
         << "N: " << at.devNode.substr(5) << "\n"
         << "E: SUBSYSTEM=usb\n"
         << "E: DEVTYPE=usb_device\n"
         << "E: DRIVER=usb\n"
         << "E: DEVNAME=" << at.devNode << "\n"
         << "E: BUSNUM=" << Padded(at.bus, 3, false) << "\n"
         << "E: DEVNUM=" << Padded(at.devnum, 3, false) << "\n"
         << "E: MAJOR=" << kUsbDeviceMajor << "\n"
         << "E: MINOR=" << minor << "\n"
         << Attribute("busnum", std::to_string(at.bus)) << Attribute("devnum", std::to_string(at.devnum))
         << Attribute("speed", "480")
         // An unconfigured device shows an empty attribute, without even the newline.
         << (model.configured ? Attribute("bConfigurationValue", "1") : std::string("A: bConfigurationValue=\n"))
         << Attribute("bNumInterfaces", Padded(static_cast<int>(model.interfaces.size()), 2, false, ' '))
         << Attribute("idVendor", Padded(model.vendorId, 4, true))
         << Attribute("idProduct", Padded(model.productId, 4, true))
         << Attribute("dev", std::to_string(kUsbDeviceMajor) + ":" + std::to_string(minor));
    if (model.manufacturer)
        text << Attribute("manufacturer", *model.manufacturer);
    if (model.product)
        text << Attribute("product", *model.product);
    if (model.serial)
        text << Attribute("serial", *model.serial);
    text << "H: descriptors=" << Hex(Descriptors(model)) << "\n"
         << "L: driver=" << LinkToSys(at.sysPath, "bus/usb/drivers/usb") << "\n\n";

    for (size_t i = 0; i < model.interfaces.size(); ++i) {
        const InterfaceModel& itf = model.interfaces[i];
        // Interface directories are named bus-port:1.i under configuration 1, for example
        // "1-2:1.0".
        const std::string itfPath =
            at.sysPath + "/" + std::to_string(at.bus) + "-" + std::to_string(at.port) + ":1." + std::to_string(i);
        text << "P: " << itfPath << "\n"
             << "E: SUBSYSTEM=usb\n"
             << "E: DEVTYPE=usb_interface\n"
             << Attribute("bInterfaceNumber", Padded(static_cast<int>(i), 2, true))
             << Attribute("bInterfaceClass", Padded(itf.interfaceClass, 2, true))
             << Attribute("bInterfaceSubClass", Padded(itf.interfaceSubClass, 2, true))
             << Attribute("bInterfaceProtocol", Padded(itf.interfaceProtocol, 2, true))
             << Attribute("bNumEndpoints", Padded(static_cast<int>(itf.endpoints.size()), 2, true));
        // An interface with an empty driver gets neither the DRIVER property nor a driver link.
        if (!itf.driver.empty())
            text << "E: DRIVER=" << itf.driver << "\n"
                 << "L: driver=" << LinkToSys(itfPath, "bus/usb/drivers/" + itf.driver) << "\n";
        text << "\n";

        for (const TtyModel& tty : itf.ttys) {
            const std::string portPath = itfPath + "/" + tty.name;
            const std::string ttyPath = portPath + "/tty/" + tty.name;
            // A tty with no driver name of its own takes the interface's driver.
            const std::string& driver = tty.driver.empty() ? itf.driver : tty.driver;
            // From the tty class directory portPath/tty/name, three levels up is the interface
            // directory, so the "device" link leads back to portPath.
            text << "P: " << portPath << "\n"
                 << "E: SUBSYSTEM=usb-serial\n"
                 << "E: DRIVER=" << driver << "\n"
                 << "L: driver=" << LinkToSys(portPath, "bus/usb-serial/drivers/" + driver) << "\n\n"
                 << "P: " << ttyPath << "\n"
                 << "N: " << tty.name << "\n"
                 << "E: SUBSYSTEM=tty\n"
                 << "E: DEVNAME=/dev/" << tty.name << "\n"
                 << "L: device=../../../" << tty.name << "\n\n";
        }
    }
    return text.str();
}

std::string DescribeRootHub(int bus, const std::string& strSerial)
{
    std::ostringstream text;
    // The path is the one RootHubPath gives, so the devices described on that bus sit below this
    // directory.
    text << "P: " << RootHubPath(bus) << "\n"
         << "E: SUBSYSTEM=usb\n"
         << Attribute("busnum", std::to_string(bus)) << Attribute("idVendor", "1d6b") << Attribute("idProduct", "0002")
         << Attribute("serial", strSerial) << "\n";
    return text.str();
}
}  // namespace usbtest
