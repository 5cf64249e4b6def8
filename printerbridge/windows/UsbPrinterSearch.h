#pragma once
// How the Windows USB transport picks its printer among the USB printer interfaces: by the
// serial number in the device's instance identifier, and only for the maker's vendor 7A5C.

#include "UsbPrinterInterfaces.h"

#include <string>

namespace UsbPrinterSearch
{
// What an instance identifier such as "USB\VID_7A5C&PID_0101\SN0001" says, upper-cased:
// the four characters after "VID_" and after "PID_", and the text after the second
// backslash. bComplete is false when any of the three markers is missing.
struct DeviceIds
{
    std::string strVendor;
    std::string strProduct;
    std::string strSerialNumber;
    bool bComplete = false;
};
DeviceIds ParseInstanceId(const std::string& strInstanceId);

// The identifiers of the device behind the interface: its own, or its parent's when the
// interface is one of a composite device ("MI_" in its identifier).
DeviceIds IdsOf(const UsbPrinterInterface& printer);

// The device path of the first interface, in the system's order, of vendor 7A5C whose
// serial number equals strSerialNumber (upper case) character for character; false when
// there is none.
bool Find(const UsbPrinterInterfaces& interfaces, const std::string& strSerialNumber, std::string& strDevicePath);
}  // namespace UsbPrinterSearch
