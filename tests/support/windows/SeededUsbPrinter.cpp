/*
 * Makes wine list a USB printer for the life of the object. The constructor derives one instance
 * identifier and names everything from it: it creates the interface's folder with empty PIPE01 and
 * PIPE00 files, then writes the device key and the class's interface key into the registry.
 * Written reads PIPE01 back and Answer rewrites PIPE00, both through the folder path the
 * constructor keeps. The destructor removes the keys deepest first and then the folder.
 */
#include "SeededUsbPrinter.h"

#include "TempDir.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace
{
// GUID_DEVINTERFACE_USBPRINT
const char kClassGuid[] = "{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
const std::string kClassKey = std::string("SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\") + kClassGuid;

// Creates any missing keys along the path; the caller closes the handle.
HKEY CreateKey(const std::string& strKey)
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &hKey, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create " + strKey);
    return hKey;
}

void SetValue(const std::string& strKey, const char* strName, DWORD dwType, const void* pData, DWORD dwSize)
{
    // Each value opens its key anew, and the handle is closed before a failure throws.
    HKEY hKey = CreateKey(strKey);
    const LONG lStatus = RegSetValueExA(hKey, strName, 0, dwType, static_cast<const BYTE*>(pData), dwSize);
    RegCloseKey(hKey);
    if (lStatus != ERROR_SUCCESS)
        throw std::runtime_error(std::string("cannot set ") + strName + " in " + strKey);
}

void WriteBytes(const std::string& strPath, const std::string& strBytes)
{
    std::ofstream file(strPath, std::ios::binary | std::ios::trunc);
    file << strBytes;
    // A file that could not be opened also fails the flush, so both cases throw.
    if (!file.flush())
        throw std::runtime_error("cannot write " + strPath);
}
}  // namespace

SeededUsbPrinter::SeededUsbPrinter(const std::string& strSerialNumber, const std::string& strVendor)
{
    const char* strPrefix = getenv("WINEPREFIX");
    if (strPrefix == nullptr)
        throw std::runtime_error("a seeded USB printer needs the wine prefix (WINEPREFIX)");

    // The device path that wine gives the interface: its instance identifier in lower case,
    // each backslash a '#', after "\\?\" and before the class.
    const std::string strInstanceId = "USB\\VID_" + strVendor + "&PID_0101\\" + strSerialNumber;
    std::string strPathName = strInstanceId;
    // For serial "ABC1" and vendor "7A5C", "USB\VID_7A5C&PID_0101\ABC1" becomes
    // "usb#vid_7a5c&pid_0101#abc1" and then takes "#" and the class GUID.
    std::replace(strPathName.begin(), strPathName.end(), '\\', '#');
    std::transform(strPathName.begin(), strPathName.end(), strPathName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    strPathName += std::string("#") + kClassGuid;

    std::string strDosDevices = std::string("Z:") + strPrefix + "/dosdevices/";
    // The Unix prefix seen through drive Z: as a Windows path: a prefix of /p gives
    // Z:\p\dosdevices\.
    std::replace(strDosDevices.begin(), strDosDevices.end(), '/', '\\');
    m_strFolder = strDosDevices + strPathName;
    std::filesystem::create_directory(m_strFolder);
    // Both pipes start empty, so nothing left over from an earlier run is read.
    WriteBytes(m_strFolder + "\\PIPE01", "");
    WriteBytes(m_strFolder + "\\PIPE00", "");

    // The device, of the printer class, and its present interface: the interface's "#"
    // reference is linked.
    m_strDeviceKey = "SYSTEM\\CurrentControlSet\\Enum\\" + strInstanceId;
    SetValue(m_strDeviceKey, "ClassGUID", REG_SZ, kClassGuid, sizeof kClassGuid);
    m_strInterfaceKey = kClassKey + "\\##?#" + strPathName;
    SetValue(m_strInterfaceKey, "DeviceInstance", REG_SZ, strInstanceId.c_str(),
             static_cast<DWORD>(strInstanceId.size() + 1));
    const DWORD dwLinked = 1;
    SetValue(m_strInterfaceKey + "\\#\\Control", "Linked", REG_DWORD, &dwLinked, sizeof dwLinked);
}

SeededUsbPrinter::~SeededUsbPrinter()
{
    // RegDeleteKeyA cannot delete a key that still has subkeys, so the interface's keys go from
    // the deepest up.
    for (const char* strSubKey : {"\\#\\Control", "\\#", ""})
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (m_strInterfaceKey + strSubKey).c_str());
    // The device's key, and the key of its vendor and product unless another device has one.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, m_strDeviceKey.c_str());
    // Cutting at the last backslash leaves "...\Enum\USB\VID_7A5C&PID_0101", whose deletion fails
    // while other devices remain below it.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, m_strDeviceKey.substr(0, m_strDeviceKey.rfind('\\')).c_str());
    std::error_code ec;
    // The error_code form reports a failure through ec instead of throwing from the destructor.
    std::filesystem::remove_all(m_strFolder, ec);
}

std::string SeededUsbPrinter::Written() const { return ReadFile(m_strFolder + "\\PIPE01"); }

void SeededUsbPrinter::Answer(const std::string& strBytes) { WriteBytes(m_strFolder + "\\PIPE00", strBytes); }
