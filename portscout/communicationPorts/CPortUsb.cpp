#include "CPortUsb.h"

#include "log/CLog.h"
#include "tools/GenericFunctions.h"

#include "printerbridge/SysfsFiles.h"

#include <libusb.h>

#include <cstring>
#include <string>

namespace
{
using SysfsFiles::DriverName;
using SysfsFiles::ParseHexId;
using SysfsFiles::ReadFirstLine;
using SysfsFiles::SubDirectories;

constexpr uint16_t MAKER_VENDOR_ID = 0x7A5C;
constexpr uint8_t PRINTER_INTERFACE_CLASS = LIBUSB_CLASS_PRINTER;
constexpr int SERIAL_BUFFER_SIZE = 200;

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

struct Identity
{
    long lVid = 0;
    long lPid = 0;
    std::string strSerial;
};

class VComScan
{
public:
    VComScan(VirtualCOMDeviceStruct* pRecords, const char* strDriver) : m_pRecords(pRecords), m_strDriver(strDriver) {}

    uint32_t Run()
    {
        for (const std::string& strDevice : SubDirectories(SysfsFiles::USB_DEVICES_DIR)) {
            if (m_dwCount == dwNumMaxDevices)
                break;
            ScanDevice(strDevice);
        }
        return m_dwCount;
    }

private:
    static constexpr const char* LOG_NAME = "EnumUSBDevicesVCom";

    void ScanDevice(const std::string& strDevice)
    {
        CCLog::WriteLogP(LOG_NAME, " dirpathhub: %s", strDevice.c_str());
        Identity id;
        ReadIdFile(strDevice + "/idVendor", " lVid", id.lVid);
        ReadIdFile(strDevice + "/idProduct", " lPid", id.lPid);
        ReadSerialFile(strDevice + "/serial", id.strSerial);
        ScanInterfaces(strDevice, id);

        // A device on a root hub shows up once more below "usb<bus>"; the duplicate check
        // of the save keeps it to one record.
        for (const std::string& strChild : SubDirectories(strDevice)) {
            if (m_dwCount == dwNumMaxDevices)
                return;
            CCLog::WriteLogP(LOG_NAME, "dirpath: %s", strChild.c_str());
            if (!SysfsFiles::IsRootHubChild(strChild))
                continue;
            Identity childId;
            if (!ReadIdFile(strChild + "/idVendor", " lVid", childId.lVid) ||
                !ReadIdFile(strChild + "/idProduct", " lPid", childId.lPid) ||
                !ReadSerialFile(strChild + "/serial", childId.strSerial))
                continue;
            ScanInterfaces(strChild, childId);
        }
    }

    static bool ReadIdFile(const std::string& strPath, const char* strLabel, long& rValue)
    {
        std::string strLine;
        if (!ReadFirstLine(strPath, strLine))
            return false;
        rValue = ParseHexId(strLine);
        CCLog::WriteLogP(LOG_NAME, "%s: %ld", strLabel, rValue);
        return true;
    }

    static bool ReadSerialFile(const std::string& strPath, std::string& rSerial)
    {
        if (!ReadFirstLine(strPath, rSerial))
            return false;
        CCLog::WriteLogP(LOG_NAME, " sn: %s", rSerial.c_str());
        return true;
    }

    // Only the first interface bound to the driver counts, however many are.
    void ScanInterfaces(const std::string& strDevice, const Identity& id)
    {
        for (const std::string& strInterface : SubDirectories(strDevice)) {
            std::string strDriver = DriverName(strInterface);
            if (strDriver.empty())
                continue;
            CCLog::WriteLogP(LOG_NAME, " drvname: %s", strDriver.c_str());
            if (!CGenericFunctions::CaseInSensStringCompare(strDriver, m_strDriver))
                continue;
            CCLog::WriteLog(LOG_NAME, " driver name found!");
            Save(id);
            return;
        }
    }

    void Save(const Identity& id)
    {
        if (m_dwCount == dwNumMaxDevices)
            return;
        if (id.lVid == 0 || id.lPid == 0 || id.strSerial.empty()) {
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
        if (len >= 0) {
            USBDeviceStruct& record = pUSBDevicesArray[n++];
            record.wVID = desc.idVendor;
            record.wPID = desc.idProduct;
            CopyToField(record.cSerialNumber, reinterpret_cast<const char*>(strSerial));
        }
        libusb_close(handle);
    }

    libusb_free_device_list(list, 1);
    libusb_exit(context);
    return n;
}

uint32_t PortUsb::EnumUSBDevicesVCom(VirtualCOMDeviceStruct* pUSBDevicesArray, const char* strVComModuleName)
{
    return VComScan(pUSBDevicesArray, strVComModuleName).Run();
}
