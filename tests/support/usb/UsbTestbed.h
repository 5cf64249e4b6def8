#pragma once
// A umockdev testbed in the test process with emulated USB devices on it. The process must
// run under umockdev-wrapper (its preload library redirects /sys and /dev into the
// testbed); the constructor throws when it does not. libusb, libudev and plain file
// functions then see the devices as if they were plugged in.
//
// Add every device before the code under test first initialises libusb: libusb lists the
// devices once per initialisation of its context.

#include "EmulatedUsbDevice.h"
#include "UmockdevText.h"
#include "UsbDeviceModel.h"

#include <memory>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace usbtest
{
class UsbTestbed
{
public:
    UsbTestbed();
    ~UsbTestbed();
    UsbTestbed(const UsbTestbed&) = delete;
    UsbTestbed& operator=(const UsbTestbed&) = delete;

    // Adds the device with its usbfs node played by the returned device (owned by the
    // testbed). Devices are listed in the order they are added.
    EmulatedUsbDevice& AddDevice(const DeviceModel& model);
    // Adds the sysfs entries of a device only, without a usbfs node: enough for the sysfs
    // walks. Returns its path below /sys.
    std::string AddSysfsDevice(const DeviceModel& model);
    // Adds the device with a folder in place of its usbfs node: libusb lists it, but
    // open() fails (EISDIR) without reaching the machine's own /dev. Returns its path
    // below /sys.
    std::string AddUnopenableDevice(const DeviceModel& model);
    // Adds a root hub directory (/sys/bus/usb/devices/usb<bus>) with the given serial file.
    void AddRootHub(int bus, const std::string& strSerial);
    // Adds whatever a .umockdev description holds.
    void AddFromText(const std::string& strUmockdevText);
    // Writes an attribute file or a link below a sysfs directory (a path below /sys, as
    // returned by AddSysfsDevice); the name may hold "/" to reach into subdirectories,
    // which are created as needed.
    void SetAttribute(const std::string& sysPath, const std::string& strName, const std::string& strValue);
    void SetLink(const std::string& sysPath, const std::string& strName, const std::string& strTarget);
    // Unplugs the device: its open nodes fail every request with ENODEV, and it leaves sysfs
    // and /dev so that the next scan misses it.
    void Unplug(EmulatedUsbDevice& device);

    UMockdevTestbed* Native() const { return m_pTestbed; }

    // The usbfs nodes of the devices in the order libusb lists them (asked through a
    // libusb context of its own, so the default context is left alone). Tests whose
    // outcome depends on that order check it with this first.
    static std::vector<std::string> LibusbOrder();
    // Whether libusb's event thread runs: it does from the first initialisation of a
    // context to the last exit (which joins it), so after every port has closed it must be
    // gone; a thread still listed after a second counts as running. A new thread names
    // itself a moment after it starts, so to see one that should run, wait for it.
    static bool LibusbEventThreadRunning();
    // True as soon as the event thread is seen, false when none shows within 5 seconds.
    static bool WaitForLibusbEventThread();

private:
    DeviceModel Place(const DeviceModel& model);
    // The sysfs entries and node of a placed device, described to umockdev.
    DeviceLocation AddEntries(const DeviceModel& placed);

    UMockdevTestbed* m_pTestbed;
    std::vector<std::unique_ptr<EmulatedUsbDevice>> m_devices;
    std::vector<int> m_nextPort;    // per bus
    std::vector<int> m_nextDevnum;  // per bus
};
}  // namespace usbtest
