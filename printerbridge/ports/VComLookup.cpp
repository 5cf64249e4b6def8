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
using SysfsFiles::DriverName;
using SysfsFiles::LastComponent;
using SysfsFiles::ParseHexId;
using SysfsFiles::ReadFirstLine;
using SysfsFiles::SubDirectories;

struct Identity
{
    bool bCandidate = false;
    bool bComplete = false;
};

Identity CheckIdentity(const std::string& strDir, const std::string& strSerialNumber)
{
    Identity identity;
    std::string strLine;
    if (!ReadFirstLine(strDir + "/idVendor", strLine))
        return identity;
    const long lVid = ParseHexId(strLine);
    CCLog::WriteLogP(kName, " lVid: %ld", lVid);
    if (!ReadFirstLine(strDir + "/idProduct", strLine))
        return identity;
    const long lPid = ParseHexId(strLine);
    CCLog::WriteLogP(kName, " lPid: %ld", lPid);
    std::string strSerial;
    if (!ReadFirstLine(strDir + "/serial", strSerial))
        return identity;
    CCLog::WriteLogP(kName, " sn: %s", strSerial.c_str());
    if (!GenericFunctions::CaseInSensStringCompare(strSerial, strSerialNumber))
        return identity;
    identity.bCandidate = true;
    identity.bComplete = lVid != 0 && lPid != 0 && !strSerial.empty();
    return identity;
}

// Only the first interface bound to the driver is searched for the tty.
bool SearchPort(const std::string& strDir, const std::string& strDriver, std::string& strDevPath)
{
    for (const std::string& strInterfacePath : SubDirectories(strDir)) {
        const std::string strInterfaceDriver = DriverName(strInterfacePath);
        if (strInterfaceDriver.empty())
            continue;
        CCLog::WriteLogP(kName, " drvname: %s", strInterfaceDriver.c_str());
        if (!GenericFunctions::CaseInSensStringCompare(strInterfaceDriver, strDriver))
            continue;

        for (const std::string& strPortPath : SubDirectories(strInterfacePath)) {
            CCLog::WriteLogP(kName, "intpath: %s", strPortPath.c_str());
            // Endpoint and power directories may carry driver links too, but are no ttys.
            if (strPortPath.find("/ep_") != std::string::npos || strPortPath.find("/power") != std::string::npos)
                continue;
            const std::string strPortDriver = DriverName(strPortPath);
            if (strPortDriver.empty())
                continue;
            CCLog::WriteLogP(kName, " drvname: %s", strPortDriver.c_str());
            if (GenericFunctions::CaseInSensStringCompare(strPortDriver, strDriver)) {
                strDevPath = "/dev/" + LastComponent(strPortPath);
                return true;
            }
        }
        return false;
    }
    return false;
}

bool SearchDevice(const std::string& strDir, const std::string& strDriver, const std::string& strSerialNumber,
                  std::string& strDevPath)
{
    const Identity identity = CheckIdentity(strDir, strSerialNumber);
    if (!identity.bCandidate)
        return false;
    if (identity.bComplete && SearchPort(strDir, strDriver, strDevPath))
        return true;

    // Only the children of a root hub ("usb" and the bus number) pass the prefix test.
    for (const std::string& strChildPath : SubDirectories(strDir)) {
        CCLog::WriteLogP(kName, "dirpath: %s", strChildPath.c_str());
        if (!SysfsFiles::IsRootHubChild(strChildPath))
            continue;
        const Identity child = CheckIdentity(strChildPath, strSerialNumber);
        if (child.bCandidate && child.bComplete && SearchPort(strChildPath, strDriver, strDevPath))
            return true;
    }
    return false;
}
}  // namespace

bool CComPortUsb::FindDevFromVComSN(const char* strVComModuleName, const char* strUsbDevSN,
                                    char (&strDevPath)[TEXT_SIZE])
{
    if (strVComModuleName == nullptr || strUsbDevSN == nullptr)
        return false;
    for (const std::string& strDevicePath : SubDirectories(SysfsFiles::USB_DEVICES_DIR)) {
        CCLog::WriteLogP(kName, " dirpathhub: %s", strDevicePath.c_str());
        std::string strFound;
        if (SearchDevice(strDevicePath, strVComModuleName, strUsbDevSN, strFound)) {
            const size_t len = std::min(strFound.size(), TEXT_SIZE - 1);
            memcpy(strDevPath, strFound.data(), len);
            strDevPath[len] = '\0';
            return true;
        }
    }
    return false;
}
