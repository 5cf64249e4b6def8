#pragma once
// Turns device models into umockdev's text format: "P:" sysfs path, "N:" device node, "E:"
// uevent properties, "A:" attributes, "H:" binary attributes in hex, "L:" links. umockdev
// makes no "driver" or "device" links by itself, so the description writes them.

#include "UsbDeviceModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace usbtest
{
// Where a device sits: its sysfs path below /sys and its usbfs node.
struct DeviceLocation
{
    int bus;
    int port;
    int devnum;
    std::string sysPath;  // "/devices/.../usb1/1-2"
    std::string devNode;  // "/dev/bus/usb/001/003"
};

DeviceLocation LocateDevice(int bus, int port, int devnum);

// sysfs path of the root hub of a bus ("/devices/.../usb1").
std::string RootHubPath(int bus);

// The device descriptor followed by its one configuration descriptor with all interfaces
// and endpoints, as the sysfs "descriptors" attribute holds them.
std::vector<uint8_t> Descriptors(const DeviceModel& model);

// String descriptor indices the descriptors use (0: the device has no such string).
uint8_t ManufacturerIndex(const DeviceModel& model);
uint8_t ProductIndex(const DeviceModel& model);
uint8_t SerialIndex(const DeviceModel& model);

// The device, one entry per interface and per tty, with driver links where something is bound.
std::string DescribeDevice(const DeviceModel& model, const DeviceLocation& location);

// A root hub directory with its identity files. It has no device node, so libusb does not
// list it; the sysfs walks see it under /sys/bus/usb/devices/usb<bus>.
std::string DescribeRootHub(int bus, const std::string& strSerial);

// A link target from the directory at sysPath to a path below /sys ("bus/usb/drivers/usb").
std::string LinkToSys(const std::string& sysPath, const std::string& strTarget);
}  // namespace usbtest
