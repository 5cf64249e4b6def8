#include "UsbTestbed.h"

#include "UmockdevText.h"

#include <umockdev.h>

#include <stdexcept>

namespace usbtest
{
namespace
{
void Check(gboolean bOk, GError* pError, const std::string& strWhat)
{
    if (bOk)
        return;
    std::string message = strWhat + ": " + (pError != nullptr ? pError->message : "unknown error");
    g_clear_error(&pError);
    throw std::runtime_error(message);
}
}  // namespace

UsbTestbed::UsbTestbed() : m_pTestbed(umockdev_testbed_new())
{
    if (!umockdev_in_mock_environment()) {
        g_object_unref(m_pTestbed);
        throw std::runtime_error("not running under umockdev-wrapper: the emulated devices would be invisible");
    }
}

UsbTestbed::~UsbTestbed()
{
    // The testbed's worker thread calls into the devices, so it goes first.
    g_object_unref(m_pTestbed);
    m_devices.clear();
}

DeviceSpec UsbTestbed::Place(const DeviceSpec& spec)
{
    DeviceSpec placed = spec;
    if (static_cast<size_t>(placed.bus) >= m_nextPort.size()) {
        m_nextPort.resize(static_cast<size_t>(placed.bus) + 1, 1);
        m_nextDevnum.resize(static_cast<size_t>(placed.bus) + 1, 2);  // devnum 1 is the root hub
    }
    int& nextPort = m_nextPort[static_cast<size_t>(placed.bus)];
    if (placed.port == 0)
        placed.port = nextPort;
    if (placed.port >= nextPort)
        nextPort = placed.port + 1;
    return placed;
}

EmulatedUsbDevice& UsbTestbed::AddDevice(const DeviceSpec& spec)
{
    const DeviceSpec placed = Place(spec);
    const DeviceLocation location =
        LocateDevice(placed.bus, placed.port, m_nextDevnum[static_cast<size_t>(placed.bus)]++);
    AddFromText(DescribeDevice(placed, location));

    auto device = std::make_unique<EmulatedUsbDevice>(placed, location.sysPath, location.devNode);
    GError* pError = nullptr;
    Check(umockdev_testbed_attach_ioctl(m_pTestbed, location.devNode.c_str(), device->Handler(), &pError), pError,
          "cannot attach the device to " + location.devNode);
    m_devices.push_back(std::move(device));
    return *m_devices.back();
}

std::string UsbTestbed::AddSysfsDevice(const DeviceSpec& spec)
{
    const DeviceSpec placed = Place(spec);
    const DeviceLocation location =
        LocateDevice(placed.bus, placed.port, m_nextDevnum[static_cast<size_t>(placed.bus)]++);
    AddFromText(DescribeDevice(placed, location));
    return location.sysPath;
}

void UsbTestbed::AddRootHub(int bus, const std::string& strSerial) { AddFromText(DescribeRootHub(bus, strSerial)); }

void UsbTestbed::AddFromText(const std::string& strUmockdevText)
{
    GError* pError = nullptr;
    Check(umockdev_testbed_add_from_string(m_pTestbed, strUmockdevText.c_str(), &pError), pError,
          "umockdev rejected the description\n" + strUmockdevText);
}

void UsbTestbed::Unplug(EmulatedUsbDevice& device)
{
    device.MarkUnplugged();
    umockdev_testbed_remove_device(m_pTestbed, ("/sys" + device.SysPath()).c_str());
}
}  // namespace usbtest
