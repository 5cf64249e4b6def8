/*
 * Owns a umockdev testbed and the EmulatedUsbDevice objects attached to it, and lets tests add
 * device descriptions, edit sysfs and look at what libusb sees. A device goes in through Place,
 * which picks its port, and then AddEntries, which takes the bus's next devnum and adds the text
 * from DescribeDevice. AddDevice then hooks an EmulatedUsbDevice to the node as ioctl handler and
 * keeps it in m_devices until the testbed is destroyed. LibusbOrder and the event-thread probes
 * inspect the process from libusb's side.
 */
#include "UsbTestbed.h"

#include "UmockdevText.h"

#include <libusb.h>
#include <umockdev.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace usbtest
{
namespace
{
// Turns a failed GLib call into an exception carrying the error message; the error is freed here,
// so callers hand it over and do not touch it again.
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
    // A constructor that throws runs no destructor, so the testbed is released by hand before the
    // throw.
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

DeviceModel UsbTestbed::Place(const DeviceModel& model)
{
    DeviceModel placed = model;
    // The counters are vectors indexed by bus number and grow on the first use of a bus: ports
    // start at 1 and devnums at 2.
    if (static_cast<size_t>(placed.bus) >= m_nextPort.size()) {
        m_nextPort.resize(static_cast<size_t>(placed.bus) + 1, 1);
        m_nextDevnum.resize(static_cast<size_t>(placed.bus) + 1, 2);  // devnum 1 is the root hub
    }
    int& nextPort = m_nextPort[static_cast<size_t>(placed.bus)];
    // Port 0 takes the next free port, and an explicit port only moves the counter forward: on an
    // empty bus 1, ports 0, 5, 0 and 3 become 1, 5, 6 and 3, leaving the counter at 7.
    if (placed.port == 0)
        placed.port = nextPort;
    if (placed.port >= nextPort)
        nextPort = placed.port + 1;
    return placed;
}

DeviceLocation UsbTestbed::AddEntries(const DeviceModel& placed)
{
    // Every call takes a new devnum, sysfs-only devices included, and relies on Place having sized
    // the counters for this bus first.
    const DeviceLocation location =
        LocateDevice(placed.bus, placed.port, m_nextDevnum[static_cast<size_t>(placed.bus)]++);
    AddFromText(DescribeDevice(placed, location));
    return location;
}

EmulatedUsbDevice& UsbTestbed::AddDevice(const DeviceModel& model)
{
    const DeviceModel placed = Place(model);
    const DeviceLocation location = AddEntries(placed);

    gchar* strRoot = umockdev_testbed_get_root_dir(m_pTestbed);
    // The node file lives at the testbed root plus the node path; the device is created before the
    // attach so that its handler exists, and a failed attach throws before the device is stored.
    auto device =
        std::make_unique<EmulatedUsbDevice>(placed, location.sysPath, location.devNode, strRoot + location.devNode);
    g_free(strRoot);
    GError* pError = nullptr;
    Check(umockdev_testbed_attach_ioctl(m_pTestbed, location.devNode.c_str(), device->Handler(), &pError), pError,
          "cannot attach the device to " + location.devNode);
    // Devices are held by unique_ptr, so the returned reference stays valid when later additions
    // grow the vector.
    m_devices.push_back(std::move(device));
    return *m_devices.back();
}

std::string UsbTestbed::AddSysfsDevice(const DeviceModel& model) { return AddEntries(Place(model)).sysPath; }

std::string UsbTestbed::AddUnopenableDevice(const DeviceModel& model)
{
    const DeviceLocation location = AddEntries(Place(model));
    gchar* strRoot = umockdev_testbed_get_root_dir(m_pTestbed);
    const std::string strNode = strRoot + location.devNode;
    g_free(strRoot);
    // The file umockdev made for the node is replaced by a folder, so the node path exists but is
    // not a device file.
    unlink(strNode.c_str());
    if (mkdir(strNode.c_str(), 0755) != 0)
        throw std::runtime_error("cannot put a folder in place of " + location.devNode);
    return location.sysPath;
}

void UsbTestbed::AddRootHub(int bus, const std::string& strSerial) { AddFromText(DescribeRootHub(bus, strSerial)); }

void UsbTestbed::AddFromText(const std::string& strUmockdevText)
{
    GError* pError = nullptr;
    Check(umockdev_testbed_add_from_string(m_pTestbed, strUmockdevText.c_str(), &pError), pError,
          "umockdev rejected the description\n" + strUmockdevText);
}

void UsbTestbed::SetAttribute(const std::string& sysPath, const std::string& strName, const std::string& strValue)
{
    // umockdev takes full /sys paths, while sysPath is given below /sys.
    umockdev_testbed_set_attribute(m_pTestbed, ("/sys" + sysPath).c_str(), strName.c_str(), strValue.c_str());
}

void UsbTestbed::SetLink(const std::string& sysPath, const std::string& strName, const std::string& strTarget)
{
    umockdev_testbed_set_attribute_link(m_pTestbed, ("/sys" + sysPath).c_str(), strName.c_str(), strTarget.c_str());
}

std::vector<std::string> UsbTestbed::LibusbOrder()
{
    std::vector<std::string> nodes;
    libusb_context* pContext = nullptr;
    // A fresh context is opened and closed within the call, so no libusb state outlives it.
    if (libusb_init(&pContext) < 0)
        throw std::runtime_error("libusb_init failed");
    libusb_device** pList = nullptr;
    const ssize_t count = libusb_get_device_list(pContext, &pList);
    for (ssize_t i = 0; i < count; ++i) {
        char node[64];
        snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", libusb_get_bus_number(pList[i]),
                 libusb_get_device_address(pList[i]));
        nodes.push_back(node);
    }
    // The list is freed only when the call succeeded, and passing 1 also drops the reference held
    // on each listed device.
    if (count >= 0)
        libusb_free_device_list(pList, 1);
    libusb_exit(pContext);
    return nodes;
}

namespace
{
bool ListsLibusbEventThread()
{
    bool bListed = false;
    DIR* pTasks = opendir("/proc/self/task");
    if (pTasks == nullptr)
        throw std::runtime_error("cannot list /proc/self/task");
    // Each thread of the process has a directory here; entries whose comm cannot be read, such as
    // "." and "..", or a thread that ended mid-scan, are skipped.
    while (const dirent* pEntry = readdir(pTasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + pEntry->d_name + "/comm");
        std::string strName;
        if (std::getline(comm, strName) && strName == "libusb_event")
            bListed = true;
    }
    closedir(pTasks);
    return bListed;
}
}  // namespace

bool UsbTestbed::LibusbEventThreadRunning()
{
    // Under qemu-user the emulator's own thread ends a moment after the program's join has
    // returned, so a thread that is gone may still be listed briefly: look again before
    // calling it running.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // Returns false at the first scan that misses the thread, and true only if the thread stays
    // listed for more than a second.
    while (ListsLibusbEventThread()) {
        if (std::chrono::steady_clock::now() > deadline)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool UsbTestbed::WaitForLibusbEventThread()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls every 5 ms for up to five seconds.
    while (!ListsLibusbEventThread()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void UsbTestbed::Unplug(EmulatedUsbDevice& device)
{
    // The device is marked first, so from the moment its sysfs entry is gone, every request on a
    // node still open already fails.
    device.MarkUnplugged();
    umockdev_testbed_remove_device(m_pTestbed, ("/sys" + device.SysPath()).c_str());
}
}  // namespace usbtest
