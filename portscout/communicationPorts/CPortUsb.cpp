/*
 * Finds USB devices in two independent ways. EnumUSBDevicesPrinters walks libusb's device list on
 * a context of its own and keeps devices with the maker's vendor ID whose active configuration has
 * a printer-class interface and whose serial string can be read. EnumUSBDevicesVCom hands the work
 * to a VComScan, which walks sysfs through SysfsFiles. For each device and each child of a root
 * hub, the scan saves the serial number if an interface is bound to the named driver. The scan's
 * record count is the only state its steps share, and every callback reports back whether that
 * count has reached the array's size.
 */
#include "CPortUsb.h"

#include "log/CLog.h"

#include "printerbridge/SysfsFiles.h"

#include <libusb.h>

#include <cstring>
#include <string>

namespace
{
constexpr uint16_t MAKER_VENDOR_ID = 0x7A5C;
constexpr uint8_t PRINTER_INTERFACE_CLASS = LIBUSB_CLASS_PRINTER;
constexpr int SERIAL_BUFFER_SIZE = 200;

// Looks only at alternate setting 0 of each interface. A device whose active configuration cannot
// be read, for instance an unconfigured one, counts as having no printer interface.
bool HasPrinterInterface(libusb_device* device)
{
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0)
        return false;
    bool bFound = false;
    for (int i = 0; i < config->bNumInterfaces && !bFound; ++i) {
        const libusb_interface& iface = config->interface[i];
        bFound = iface.num_altsetting > 0 && iface.altsetting[0].bInterfaceClass == PRINTER_INTERFACE_CLASS;
    }
    libusb_free_config_descriptor(config);
    return bFound;
}

class VComScan
{
public:
    VComScan(VirtualCOMDeviceStruct* pRecords, const char* strDriver) : m_pRecords(pRecords), m_strDriver(strDriver) {}

    uint32_t Run()
    {
        // The callback returns IsFull(), so the walk learns after each device whether the caller's
        // array is full.
        SysfsFiles::ForEachUsbDevice(Log, [this](const std::string& strDevice) {
            ScanDevice(strDevice);
            return IsFull();
        });
        return m_dwCount;
    }

private:
    static constexpr const char* LOG_NAME = "EnumUSBDevicesVCom";

    static void Log(const std::string& strText) { CCLog::WriteLog(LOG_NAME, strText.c_str()); }

    // Testing with == is enough because Save checks before every add, so m_dwCount never goes past
    // dwNumMaxDevices.
    bool IsFull() const { return m_dwCount == dwNumMaxDevices; }

    void ScanDevice(const std::string& strDevice)
    {
        SysfsFiles::UsbIdentity id;
        SysfsFiles::ReadUsbIdentity(strDevice, false, id, Log);
        ScanInterfaces(strDevice, id);
        // A device on a root hub shows up once more below "usb<bus>"; the duplicate check
        // of the save keeps it to one record.
        if (IsFull())
            return;
        // Root-hub children are scanned after the device's own interfaces, with their identities
        // supplied by the walk.
        SysfsFiles::ForEachRootHubChild(strDevice, Log,
                                        [this](const std::string& strChild, const SysfsFiles::UsbIdentity& childId) {
                                            ScanInterfaces(strChild, childId);
                                            return IsFull();
                                        });
    }

    // Only the first interface bound to the driver counts, however many are.
    void ScanInterfaces(const std::string& strDevice, const SysfsFiles::UsbIdentity& id)
    {
        if (SysfsFiles::FirstInterfaceBoundTo(strDevice, m_strDriver, Log).empty())
            return;
        CCLog::WriteLog(LOG_NAME, " driver name found!");
        Save(id);
    }

    void Save(const SysfsFiles::UsbIdentity& id)
    {
        if (IsFull())
            return;
        // A device without a complete identity is left out rather than given a partial record.
        if (!id.IsComplete()) {
            CCLog::WriteLog(LOG_NAME, " Device informations not complete... skip it");
            return;
        }
        // Compared as it would be stored, so that serials alike in their first 1023 bytes
        // do not give two records that Java cannot tell apart.
        VirtualCOMDeviceStruct candidate;
        CopyToField(candidate.cSerialNumber, id.strSerial.c_str());
        for (uint32_t i = 0; i < m_dwCount; ++i) {
            if (strcmp(m_pRecords[i].cSerialNumber, candidate.cSerialNumber) == 0) {
                CCLog::WriteLog(LOG_NAME, " Device already added... skip it");
                return;
            }
        }
        // The stored text is the candidate that was just compared, so the duplicate check and the
        // array always agree.
        memcpy(m_pRecords[m_dwCount].cSerialNumber, candidate.cSerialNumber, sizeof candidate.cSerialNumber);
        ++m_dwCount;
        CCLog::WriteLog(LOG_NAME, " Device Saved into the array");
    }

    VirtualCOMDeviceStruct* m_pRecords;
    std::string m_strDriver;
    uint32_t m_dwCount = 0;
};
}  // namespace

uint32_t PortUsb::EnumUSBDevicesPrinters(USBDeviceStruct* pUSBDevicesArray)
{
    static const char* const kLogName = "EnumUSBDevicesPrinters";
    libusb_context* context = nullptr;
    if (libusb_init(&context) < 0)
        return 0;
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(context, &list);
    if (count < 0) {
        libusb_exit(context);
        return 0;
    }

    uint32_t n = 0;
    // Stopping at n == dwNumMaxDevices keeps every write within the caller's array. Devices after
    // that point are not examined.
    for (ssize_t i = 0; i < count && n < dwNumMaxDevices; ++i) {
        libusb_device* device = list[i];
        libusb_device_descriptor desc;
        if (libusb_get_device_descriptor(device, &desc) != 0)
            continue;
        if (desc.idVendor != MAKER_VENDOR_ID) {
            CCLog::WriteLogP(kLogName, " idVendor %d isn't supported", desc.idVendor);
            continue;
        }
        CCLog::WriteLogP(kLogName, " idVendor %d is supported", desc.idVendor);
        if (!HasPrinterInterface(device))
            continue;
        libusb_device_handle* handle = nullptr;
        if (libusb_open(device, &handle) != 0)
            continue;
        unsigned char strSerial[SERIAL_BUFFER_SIZE];
        int len = libusb_get_string_descriptor_ascii(handle, desc.iSerialNumber, strSerial, sizeof strSerial);
        // A negative length means the serial string could not be read, and that device gets no
        // record. An empty serial still gets one.
        if (len >= 0) {
            USBDeviceStruct& record = pUSBDevicesArray[n++];
            record.wVID = desc.idVendor;
            record.wPID = desc.idProduct;
            CopyToField(record.cSerialNumber, reinterpret_cast<const char*>(strSerial));
        }
        libusb_close(handle);
    }

    // The 1 also unreferences the listed devices. The context is exited last, after nothing uses
    // it any more.
    libusb_free_device_list(list, 1);
    libusb_exit(context);
    return n;
}

uint32_t PortUsb::EnumUSBDevicesVCom(VirtualCOMDeviceStruct* pUSBDevicesArray, const char* strVComModuleName)
{
    // A fresh scan on each call starts its count at zero, so no state carries over between calls.
    return VComScan(pUSBDevicesArray, strVComModuleName).Run();
}
