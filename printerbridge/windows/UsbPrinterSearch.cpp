/*
 * Picks a printer interface by the serial number in its USB instance identifier. ParseInstanceId
 * splits an upper-cased identifier into vendor, product and serial. IdsOf chooses whether the
 * interface's own identifier or its parent's is parsed. Find hands every interface to Visit and
 * records the device path of one whose vendor is 7A5C and whose serial matches.
 */
#include "UsbPrinterSearch.h"

#include "CGenericFunctions.h"

#include <cstring>

namespace
{
const char kVendor[] = "7A5C";
constexpr size_t ID_LENGTH = 4;

// The ID_LENGTH characters after the marker (fewer at the end of the text); false without it.
bool FieldAfter(const std::string& strText, const char* strMarker, std::string& strField)
{
    const size_t dwMarker = strText.find(strMarker);
    if (dwMarker == std::string::npos)
        return false;
    // For "USB\VID_7A5C&PID_0101\SN0001", "VID_" is found at 4, so the field starts at 8 and is
    // "7A5C". substr gives fewer characters when the text ends sooner.
    strField = strText.substr(dwMarker + strlen(strMarker), ID_LENGTH);
    return true;
}

std::string Upper(std::string str)
{
    GenericFunctions::ToUpper(str.data());
    return str;
}
}  // namespace

namespace UsbPrinterSearch
{
DeviceIds ParseInstanceId(const std::string& strInstanceId)
{
    const std::string strId = Upper(strInstanceId);
    DeviceIds ids;
    const bool bVendor = FieldAfter(strId, "VID_", ids.strVendor);
    const bool bProduct = FieldAfter(strId, "PID_", ids.strProduct);
    const size_t dwFirst = strId.find('\\');
    // The second backslash is searched only after a first one is found; in the example above, the
    // text after it is "SN0001".
    const size_t dwSecond = dwFirst == std::string::npos ? std::string::npos : strId.find('\\', dwFirst + 1);
    if (dwSecond != std::string::npos)
        ids.strSerialNumber = strId.substr(dwSecond + 1);
    // A missing marker still leaves the other fields filled, so callers must test bComplete before
    // trusting any of them.
    ids.bComplete = bVendor && bProduct && dwSecond != std::string::npos;
    return ids;
}

DeviceIds IdsOf(const UsbPrinterInterface& printer)
{
    // An interface of a composite device carries "MI_", and only its parent's identifier holds the
    // serial.
    if (Upper(printer.strInstanceId).find("MI_") != std::string::npos)
        return ParseInstanceId(printer.strParentInstanceId);
    return ParseInstanceId(printer.strInstanceId);
}

bool Find(const UsbPrinterInterfaces& interfaces, const std::string& strSerialNumber, std::string& strDevicePath)
{
    bool bFound = false;
    interfaces.Visit([&](const UsbPrinterInterface& printer) {
        const DeviceIds ids = IdsOf(printer);
        // The serials are compared exactly, and the parsed one is upper-cased, so strSerialNumber
        // must already be upper case to match.
        if (!ids.bComplete || ids.strVendor != kVendor || ids.strSerialNumber != strSerialNumber)
            return false;
        strDevicePath = printer.strDevicePath;
        bFound = true;
        return true;
    });
    return bFound;
}
}  // namespace UsbPrinterSearch
