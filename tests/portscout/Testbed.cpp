/*
 * Implements Testbed on two fixtures that share one umockdev testbed. USB devices are turned into
 * usbtest::DeviceModel objects for the USB fixture, serial8250 ports go to the serial fixture, and
 * .umockdev text goes to the USB fixture as well. Root and ListDir let tests inspect and alter the
 * emulated files directly.
 */
#include "Testbed.h"

#include <umockdev.h>

#include <dirent.h>

#include <cstring>

namespace
{
constexpr const char* SERIAL8250_DRIVER = "serial8250";
}  // namespace

// m_usb is declared before m_serial, so it is built first and its native testbed exists when the
// serial fixture is given it.
Testbed::Testbed() : m_serial(m_usb.Native()) {}

void Testbed::Add(const std::string& strDescription) { m_usb.AddFromText(strDescription); }

std::string Testbed::AddUsbDevice(const UsbDevice& device)
{
    usbtest::DeviceModel model;
    model.vendorId = device.wVid;
    model.productId = device.wPid;
    model.serial = device.serial;
    // Emptied first so the model carries only the listed interface classes, in the given order.
    model.interfaces.clear();
    for (uint8_t interfaceClass : device.interfaceClasses) {
        usbtest::InterfaceModel itf;
        itf.interfaceClass = interfaceClass;
        model.interfaces.push_back(itf);
    }
    // Unopenable devices go through the fixture's separate call, whose result is passed on as the
    // sysfs path.
    if (!device.bOpenable)
        return m_usb.AddUnopenableDevice(model);
    return m_usb.AddDevice(model).SysPath();
}

void Testbed::AddSerial8250Port(const std::string& strName, int iPortType, bool bOpenable)
{
    if (!bOpenable) {
        m_serial.AddUnopenablePort({strName, SERIAL8250_DRIVER});
        return;
    }
    // The port type set here is what the node reports to the scan; 0 stands for no UART.
    m_serial.AddPort({strName, SERIAL8250_DRIVER}).SetSerialType(iPortType);
}

std::string Testbed::Root() const
{
    // umockdev returns a newly allocated string, so it is copied into a std::string before g_free
    // releases it.
    gchar* strRoot = umockdev_testbed_get_root_dir(m_usb.Native());
    std::string strResult = strRoot;
    g_free(strRoot);
    return strResult;
}

std::vector<std::string> Testbed::ListDir(const std::string& strPath)
{
    std::vector<std::string> names;
    DIR* dir = opendir(strPath.c_str());
    // A folder that cannot be opened gives an empty list rather than an error.
    if (dir == nullptr)
        return names;
    // readdir's order is kept unsorted, so callers see the order the system lists.
    while (struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(dir);
    return names;
}
