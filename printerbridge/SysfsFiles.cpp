/*
 * Reads the kernel's sysfs listing of USB devices for the virtual-COM walks. Directory listing,
 * one-line attribute reads and the driver link's name are the building blocks. The two walks run
 * on top of them: one over the top-level device directories, the other over root-hub children
 * whose identity reads in full. Everything read is reported through the caller's LogText, and each
 * walk stops at the first visitor that returns true.
 */
#include "SysfsFiles.h"

#include "CGenericFunctions.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace SysfsFiles
{
const char* const USB_DEVICES_DIR = "/sys/bus/usb/devices";

std::vector<std::string> SubDirectories(const std::string& strDir)
{
    std::vector<std::string> dirs;
    DIR* pDir = opendir(strDir.c_str());
    if (pDir == nullptr)
        return dirs;
    // readdir returns nullptr both at the end of the listing and on error, so either way the loop
    // ends with what it has gathered.
    while (const dirent* pEntry = readdir(pDir)) {
        if (strcmp(pEntry->d_name, ".") == 0 || strcmp(pEntry->d_name, "..") == 0)
            continue;
        std::string strPath = strDir + "/" + pEntry->d_name;
        struct stat st;
        // stat follows symbolic links, so a link to a directory counts as one. An entry that
        // vanished fails stat and is left out.
        if (stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            dirs.push_back(std::move(strPath));
    }
    closedir(pDir);
    return dirs;
}

bool ReadFirstLine(const std::string& strPath, std::string& strLine)
{
    std::ifstream file(strPath);
    if (!file)
        return false;
    // The result is true as soon as the file opens, whatever the line read holds.
    GenericFunctions::SafeGetline(file, strLine);
    return true;
}

// The parse uses base 16 with no end pointer. "04b8" gives 1208, and text that begins with no hex
// digit gives 0.
long ParseHexId(const std::string& strLine) { return strtol(strLine.c_str(), nullptr, 16); }

std::string LastComponent(const std::string& strPath)
{
    const size_t pos = strPath.find_last_of("/\\");
    // A path with no separator comes back whole, and a trailing separator gives an empty string.
    return pos == std::string::npos ? strPath : strPath.substr(pos + 1);
}

std::string DriverName(const std::string& strDir)
{
    return LastComponent(GenericFunctions::DoReadlink(strDir + "/driver"));
}

bool IsRootHubChild(const std::string& strPath)
{
    // A child of ".../devices/usb1" such as ".../usb1/1-1" matches, while a child of
    // ".../devices/1-1" does not.
    static const std::string strPrefix = std::string(USB_DEVICES_DIR) + "/usb";
    return strPath.compare(0, strPrefix.size(), strPrefix) == 0;
}

bool ReadUsbIdentity(const std::string& strDir, bool bAllNeeded, UsbIdentity& identity, const LogText& log)
{
    // The parsed value is logged in decimal, so an idVendor line "04b8" shows as " lVid: 1208".
    const auto readId = [&](const char* strFile, const char* strLabel, long& rValue) {
        std::string strLine;
        if (!ReadFirstLine(strDir + strFile, strLine))
            return false;
        rValue = ParseHexId(strLine);
        log(strLabel + std::to_string(rValue));
        return true;
    };
    const bool bVendor = readId("/idVendor", " lVid: ", identity.lVid);
    // Without bAllNeeded, a missing file leaves its field untouched and the later files are still
    // read.
    if (!bVendor && bAllNeeded)
        return false;
    const bool bProduct = readId("/idProduct", " lPid: ", identity.lPid);
    if (!bProduct && bAllNeeded)
        return false;
    const bool bSerial = ReadFirstLine(strDir + "/serial", identity.strSerial);
    if (bSerial)
        log(" sn: " + identity.strSerial);
    // The result is true only when all three files were read. With bAllNeeded false, the identity
    // may still come back partly filled.
    return bVendor && bProduct && bSerial;
}

std::string FirstInterfaceBoundTo(const std::string& strDevice, const std::string& strDriver, const LogText& log)
{
    for (const std::string& strInterface : SubDirectories(strDevice)) {
        const std::string strInterfaceDriver = DriverName(strInterface);
        // An interface with no driver link is skipped without being logged.
        if (strInterfaceDriver.empty())
            continue;
        log(" drvname: " + strInterfaceDriver);
        if (GenericFunctions::CaseInSensStringCompare(strInterfaceDriver, strDriver))
            return strInterface;
    }
    return std::string();
}

bool ForEachUsbDevice(const LogText& log, const std::function<bool(const std::string& strDevice)>& fnVisit)
{
    for (const std::string& strDevice : SubDirectories(USB_DEVICES_DIR)) {
        log(" dirpathhub: " + strDevice);
        // The first visitor returning true ends the walk, so later directories are neither visited
        // nor logged.
        if (fnVisit(strDevice))
            return true;
    }
    return false;
}

bool ForEachRootHubChild(const std::string& strDevice, const LogText& log,
                         const std::function<bool(const std::string& strChild, const UsbIdentity& identity)>& fnVisit)
{
    for (const std::string& strChild : SubDirectories(strDevice)) {
        log("dirpath: " + strChild);
        if (!IsRootHubChild(strChild))
            continue;
        UsbIdentity identity;
        // A child with a missing identity file never reaches fnVisit, because && skips the call.
        if (ReadUsbIdentity(strChild, true, identity, log) && fnVisit(strChild, identity))
            return true;
    }
    return false;
}
}  // namespace SysfsFiles
