// The virtual-COM lookup of the USB transport: which tty did the virtual-COM kernel driver
// create for the USB device with a given serial number. sysfs alone answers it: the driver
// binds to an interface of the device and creates the tty directory below that interface,
// and both carry a "driver" link named after the driver.

#include "ComPortUsb.h"

#include "CGenericFunctions.h"
#include "CLog.h"
#include "SysfsFiles.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
const char* const kName = "FindDevFromVComSN";

void Log(const std::string& strText) { CCLog::WriteLog(kName, strText.c_str()); }

// The tty below the first interface of the device that the driver is bound to; no other
// interface is searched.
bool SearchPort(const std::string& strDir, const std::string& strDriver, std::string& strDevPath)
{
    const std::string strInterfacePath = SysfsFiles::FirstInterfaceBoundTo(strDir, strDriver, Log);
    if (strInterfacePath.empty())
        return false;
    for (const std::string& strPortPath : SysfsFiles::SubDirectories(strInterfacePath)) {
        Log("intpath: " + strPortPath);
        // Endpoint and power directories may carry driver links too, but are no ttys.
        if (strPortPath.find("/ep_") != std::string::npos || strPortPath.find("/power") != std::string::npos)
            continue;
        const std::string strPortDriver = SysfsFiles::DriverName(strPortPath);
        if (strPortDriver.empty())
            continue;
        Log(" drvname: " + strPortDriver);
        if (GenericFunctions::CaseInSensStringCompare(strPortDriver, strDriver)) {
            strDevPath = "/dev/" + SysfsFiles::LastComponent(strPortPath);
            return true;
        }
    }
    return false;
}

// A device whose identity files all exist and whose serial is the wanted one.
bool IsCandidate(const std::string& strDir, const std::string& strSerialNumber, SysfsFiles::UsbIdentity& identity)
{
    return SysfsFiles::ReadUsbIdentity(strDir, true, identity, Log) &&
           GenericFunctions::CaseInSensStringCompare(identity.strSerial, strSerialNumber);
}

bool SearchDevice(const std::string& strDir, const std::string& strDriver, const std::string& strSerialNumber,
                  std::string& strDevPath)
{
    SysfsFiles::UsbIdentity identity;
    if (!IsCandidate(strDir, strSerialNumber, identity))
        return false;
    if (identity.IsComplete() && SearchPort(strDir, strDriver, strDevPath))
        return true;

    // Only the children of a root hub ("usb" and the bus number) get this far.
    return SysfsFiles::ForEachRootHubChild(
        strDir, Log, [&](const std::string& strChild, const SysfsFiles::UsbIdentity& child) {
            return GenericFunctions::CaseInSensStringCompare(child.strSerial, strSerialNumber) && child.IsComplete() &&
                   SearchPort(strChild, strDriver, strDevPath);
        });
}
}  // namespace

bool CComPortUsb::FindDevFromVComSN(const char* strVComModuleName, const char* strUsbDevSN,
                                    char (&strDevPath)[TEXT_SIZE])
{
    if (strVComModuleName == nullptr || strUsbDevSN == nullptr)
        return false;
    std::string strFound;
    if (!SysfsFiles::ForEachUsbDevice(Log, [&](const std::string& strDevice) {
            return SearchDevice(strDevice, strVComModuleName, strUsbDevSN, strFound);
        }))
        return false;
    const size_t len = std::min(strFound.size(), TEXT_SIZE - 1);
    memcpy(strDevPath, strFound.data(), len);
    strDevPath[len] = '\0';
    return true;
}
