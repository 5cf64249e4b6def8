#include "Testbed.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <linux/serial.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace
{
constexpr const char* ROOT_HUB = "/devices/pci0000:00/0000:00:14.0/usb1";
constexpr uint8_t SERIAL_STRING_INDEX = 3;
constexpr uint8_t USB_REQUEST_GET_DESCRIPTOR = 0x06;
constexpr uint8_t USB_DESCRIPTOR_STRING = 0x03;

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string out;
    char cell[3];
    for (uint8_t b : bytes) {
        snprintf(cell, sizeof cell, "%02X", b);
        out += cell;
    }
    return out;
}

std::string Hex4(uint16_t w)
{
    char text[5];
    snprintf(text, sizeof text, "%04x", w);
    return text;
}

// Device descriptor followed by one configuration with the given interfaces, each of one
// alternate setting without endpoints (the scan reads only the interface class).
std::vector<uint8_t> Descriptors(const Testbed::UsbDevice& device)
{
    std::vector<uint8_t> d = {0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40,
                              static_cast<uint8_t>(device.wVid), static_cast<uint8_t>(device.wVid >> 8),
                              static_cast<uint8_t>(device.wPid), static_cast<uint8_t>(device.wPid >> 8),
                              0x00, 0x01, 0x00, 0x00,
                              static_cast<uint8_t>(device.serial ? SERIAL_STRING_INDEX : 0), 0x01};
    const size_t total = 9 + 9 * device.interfaceClasses.size();
    std::vector<uint8_t> config = {0x09, 0x02, static_cast<uint8_t>(total), static_cast<uint8_t>(total >> 8),
                                   static_cast<uint8_t>(device.interfaceClasses.size()), 0x01, 0x00, 0xC0, 0x32};
    for (size_t i = 0; i < device.interfaceClasses.size(); ++i) {
        std::vector<uint8_t> iface = {0x09, 0x04, static_cast<uint8_t>(i), 0x00, 0x00,
                                      device.interfaceClasses[i], 0x00, 0x00, 0x00};
        config.insert(config.end(), iface.begin(), iface.end());
    }
    d.insert(d.end(), config.begin(), config.end());
    return d;
}

// String descriptor index 0 lists the supported languages (US English only).
std::vector<uint8_t> StringDescriptor(uint8_t index, const std::u16string& text)
{
    if (index == 0)
        return {0x04, USB_DESCRIPTOR_STRING, 0x09, 0x04};
    std::vector<uint8_t> d = {static_cast<uint8_t>(2 + 2 * text.size()), USB_DESCRIPTOR_STRING};
    for (char16_t c : text) {
        d.push_back(static_cast<uint8_t>(c));
        d.push_back(static_cast<uint8_t>(c >> 8));
    }
    return d;
}

UMockdevIoctlData* Resolve(UMockdevIoctlData* data, size_t offset, size_t len)
{
    GError* error = nullptr;
    UMockdevIoctlData* out = umockdev_ioctl_data_resolve(data, offset, len, &error);
    if (error != nullptr)
        g_error_free(error);
    return out;
}
}  // namespace

Testbed::Testbed() : m_bed(umockdev_testbed_new()), m_handler(umockdev_ioctl_base_new())
{
    char* root = umockdev_testbed_get_root_dir(m_bed);
    m_strRoot = root;
    g_free(root);
    g_signal_connect(m_handler, "handle-ioctl", G_CALLBACK(&Testbed::HandleIoctl), this);
    EXPECT_TRUE(umockdev_in_mock_environment()) << "run the test program under umockdev-wrapper";
}

Testbed::~Testbed()
{
    for (auto& entry : m_urbs)
        g_object_unref(entry.second);
    g_object_unref(m_bed);
    g_object_unref(m_handler);
}

void Testbed::Add(const std::string& strDescription)
{
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(m_bed, strDescription.c_str(), &error)) {
        ADD_FAILURE() << "bad device description: " << error->message << "\n" << strDescription;
        g_error_free(error);
    }
}

std::string Testbed::AddUsbDevice(const UsbDevice& device)
{
    const int iDevNum = m_iNextDevNum++;
    char strNode[32];
    snprintf(strNode, sizeof strNode, "/dev/bus/usb/001/%03d", iDevNum);
    const std::string strPath = std::string(ROOT_HUB) + "/1-" + std::to_string(iDevNum - 1);
    Add("P: " + strPath + "\nN: " + (strNode + 5) +
        "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DEVNAME=" + strNode +
        "\nA: busnum=1\\n\nA: devnum=" + std::to_string(iDevNum) +
        "\\n\nA: speed=480\\n\nA: bConfigurationValue=1\\n\nA: idVendor=" + Hex4(device.wVid) +
        "\\n\nA: idProduct=" + Hex4(device.wPid) + "\\n\nA: dev=189:" + std::to_string(iDevNum - 1) +
        "\\n\nH: descriptors=" + Hex(Descriptors(device)) + "\n");
    if (!device.bOpenable) {
        MakeUnopenable(strNode);
        return strPath;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_serials[strNode] = device.serial.value_or(u"");
    }
    Attach(strNode);
    return strPath;
}

void Testbed::AddSerial8250Port(const std::string& strName, int iPortType, bool bOpenable)
{
    const std::string strNode = "/dev/" + strName;
    if (!m_bSerial8250Added) {
        Add("P: /devices/platform/serial8250\nE: SUBSYSTEM=platform\n"
            "L: driver=../../bus/platform/drivers/serial8250\n");
        m_bSerial8250Added = true;
    }
    Add("P: /devices/platform/serial8250/tty/" + strName + "\nN: " + strName +
        "\nE: SUBSYSTEM=tty\nE: DEVNAME=" + strNode + "\nA: dev=4:" + std::to_string(64 + m_iNextDevNum++) +
        "\\n\nL: device=../../../serial8250\n");
    if (!bOpenable) {
        MakeUnopenable(strNode);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_portTypes[strNode] = iPortType;
    }
    Attach(strNode);
}

std::vector<std::string> Testbed::ListDir(const std::string& strPath)
{
    std::vector<std::string> names;
    DIR* dir = opendir(strPath.c_str());
    if (dir == nullptr)
        return names;
    while (struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

void Testbed::Attach(const std::string& strDevNode)
{
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(m_bed, strDevNode.c_str(), m_handler, &error)) {
        ADD_FAILURE() << "cannot attach to " << strDevNode << ": " << error->message;
        g_error_free(error);
    }
}

// A folder in place of the node: it exists in the testbed, so the open is not passed on
// to the machine's own /dev, and open() for reading and writing fails with EISDIR.
void Testbed::MakeUnopenable(const std::string& strDevNode)
{
    const std::string strPath = m_strRoot + strDevNode;
    unlink(strPath.c_str());
    EXPECT_EQ(mkdir(strPath.c_str(), 0755), 0) << strPath;
}

gboolean Testbed::HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    Testbed& bed = *static_cast<Testbed*>(self);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    if (bed.HandleUsb(client, request) || bed.HandleTty(client, request))
        return TRUE;
    umockdev_ioctl_client_complete(client, -1, ENOTTY);
    return TRUE;
}

bool Testbed::HandleUsb(UMockdevIoctlClient* client, unsigned long request)
{
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const std::string strNode = umockdev_ioctl_client_get_devnode(client);
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData* caps = Resolve(arg, 0, sizeof(uint32_t));
        uint32_t dwCaps = 0;
        umockdev_ioctl_data_update(caps, 0, reinterpret_cast<guint8*>(&dwCaps), sizeof dwCaps);
        g_object_unref(caps);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_SUBMITURB: {
        // Only control reads of string descriptors are answered; the whole transfer is
        // done at once and handed back by the next reap.
        UMockdevIoctlData* urbData = Resolve(arg, 0, sizeof(usbdevfs_urb));
        usbdevfs_urb urb;
        memcpy(&urb, urbData->data, sizeof urb);
        UMockdevIoctlData* buffer = Resolve(urbData, offsetof(usbdevfs_urb, buffer), urb.buffer_length);
        const uint8_t* setup = buffer->data;
        std::u16string serial;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            serial = m_serials[strNode];
        }
        if (urb.type != USBDEVFS_URB_TYPE_CONTROL || setup[1] != USB_REQUEST_GET_DESCRIPTOR ||
            setup[3] != USB_DESCRIPTOR_STRING || (setup[2] != 0 && setup[2] != SERIAL_STRING_INDEX)) {
            g_object_unref(buffer);
            g_object_unref(urbData);
            umockdev_ioctl_client_complete(client, -1, EPIPE);
            return true;
        }
        std::vector<uint8_t> answer = StringDescriptor(setup[2], serial);
        const size_t wLength = setup[6] | (setup[7] << 8);
        if (answer.size() > wLength)
            answer.resize(wLength);
        umockdev_ioctl_data_update(buffer, 8, answer.data(), static_cast<gint>(answer.size()));
        urb.actual_length = static_cast<int>(answer.size());
        urb.status = 0;
        umockdev_ioctl_data_update(urbData, 0, reinterpret_cast<guint8*>(&urb), sizeof urb);
        g_object_unref(buffer);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_urbs[client] = urbData;
        }
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: {
        UMockdevIoctlData* urbData = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto it = m_urbs.find(client);
            if (it != m_urbs.end()) {
                urbData = it->second;
                m_urbs.erase(it);
            }
        }
        if (urbData == nullptr) {
            umockdev_ioctl_client_complete(client, -1, EAGAIN);
            return true;
        }
        UMockdevIoctlData* slot = Resolve(arg, 0, sizeof(void*));
        umockdev_ioctl_data_set_ptr(slot, 0, urbData);
        g_object_unref(slot);
        g_object_unref(urbData);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_DISCARDURB:
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return true;
    default:
        return false;
    }
}

bool Testbed::HandleTty(UMockdevIoctlClient* client, unsigned long request)
{
    if (request != TIOCGSERIAL)
        return false;
    int iType;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_portTypes.find(umockdev_ioctl_client_get_devnode(client));
        if (it == m_portTypes.end())
            return false;
        iType = it->second;
    }
    UMockdevIoctlData* info = Resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(serial_struct));
    serial_struct serial {};
    serial.type = iType;
    umockdev_ioctl_data_update(info, 0, reinterpret_cast<guint8*>(&serial), sizeof serial);
    g_object_unref(info);
    umockdev_ioctl_client_complete(client, 0, 0);
    return true;
}
