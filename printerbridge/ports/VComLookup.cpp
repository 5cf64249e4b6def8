// The virtual-COM lookup of the USB transport: which tty did the virtual-COM kernel driver
// create for the USB device with a given serial number. sysfs alone answers it: the driver
// binds to an interface of the device and creates the tty directory below that interface,
// and both carry a "driver" link named after the driver.

#include "ComPortUsb.h"

#include "CGenericFunctions.h"
#include "CLog.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
const char* const kName = "FindDevFromVComSN";
const char* const kDevicesDir = "/sys/bus/usb/devices";
const char* const kRootHubPrefix = "/sys/bus/usb/devices/usb";

// Names of the subdirectories (symbolic links followed) in listing order. A folder that
// cannot be listed, or an entry that vanishes meanwhile, counts as absent.
std::vector<std::string> SubDirectories(const std::string& strDir)
{
    std::vector<std::string> names;
    DIR* pDir = opendir(strDir.c_str());
    if (pDir == nullptr)
        return names;
    while (const dirent* pEntry = readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (strName == "." || strName == "..")
            continue;
        struct stat st;
        if (stat((strDir + "/" + strName).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            names.push_back(strName);
    }
    closedir(pDir);
    return names;
}

// The first line of a file; false when the file does not exist or cannot be read.
bool ReadFirstLine(const std::string& strPath, std::string& strLine)
{
    std::ifstream file(strPath);
    if (!file)
        return false;
    GenericFunctions::SafeGetline(file, strLine);
    return true;
}

// The text after the last "/" or "\".
std::string LastComponent(const std::string& strPath)
{
    const size_t pos = strPath.find_last_of("/\\");
    return pos == std::string::npos ? strPath : strPath.substr(pos + 1);
}

std::string DriverName(const std::string& strDir)
{
    const std::string strTarget = GenericFunctions::DoReadlink(strDir + "/driver");
    return strTarget.empty() ? std::string() : LastComponent(strTarget);
}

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
    const long lVid = strtol(strLine.c_str(), nullptr, 16);
    CCLog::WriteLogP(kName, " lVid: %ld", lVid);
    if (!ReadFirstLine(strDir + "/idProduct", strLine))
        return identity;
    const long lPid = strtol(strLine.c_str(), nullptr, 16);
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
    for (const std::string& strInterface : SubDirectories(strDir)) {
        const std::string strInterfacePath = strDir + "/" + strInterface;
        const std::string strInterfaceDriver = DriverName(strInterfacePath);
        if (strInterfaceDriver.empty())
            continue;
        CCLog::WriteLogP(kName, " drvname: %s", strInterfaceDriver.c_str());
        if (!GenericFunctions::CaseInSensStringCompare(strInterfaceDriver, strDriver))
            continue;

        for (const std::string& strPort : SubDirectories(strInterfacePath)) {
            const std::string strPortPath = strInterfacePath + "/" + strPort;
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
    for (const std::string& strChild : SubDirectories(strDir)) {
        const std::string strChildPath = strDir + "/" + strChild;
        CCLog::WriteLogP(kName, "dirpath: %s", strChildPath.c_str());
        if (strChildPath.compare(0, strlen(kRootHubPrefix), kRootHubPrefix) != 0)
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
    for (const std::string& strDevice : SubDirectories(kDevicesDir)) {
        const std::string strDevicePath = std::string(kDevicesDir) + "/" + strDevice;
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
