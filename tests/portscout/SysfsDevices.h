#pragma once
// Sysfs trees for the virtual-COM scan and the serial-port list: USB devices with their
// identity files and interfaces bound to drivers, and ttys with or without a device.

#include "Testbed.h"

#include <optional>
#include <string>
#include <vector>

extern const char* const VCOM_DRIVER;  // "zelnix"
extern const char* const ROOT_HUB_PATH;

// A USB device in sysfs: identity files (none when unset) and interfaces, each with the
// driver its "driver" link names ("" for no link).
struct SysfsDevice
{
    std::string strName;
    std::optional<std::string> vid = "7a5c";
    std::optional<std::string> pid = "0100";
    std::optional<std::string> serial;
    std::vector<std::string> interfaceDrivers = {VCOM_DRIVER};
    std::string strParent = ROOT_HUB_PATH;
};

std::string Describe(const SysfsDevice& device);

// The root hub of bus 1 ("usb1") with its hub interface.
void AddRootHub(Testbed& bed);

// A USB serial adapter's tty: its device is the adapter's port, bound to strDriver.
void AddUsbSerialTty(Testbed& bed, const std::string& strTty, const std::string& strDriver);

// A tty without a device link, like the virtual consoles.
void AddVirtualTty(Testbed& bed, const std::string& strTty);
