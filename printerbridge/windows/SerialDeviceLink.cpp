/*
 * Turns a COM port name into a device path. The registry's serial map gives the kernel device name
 * whose data equals the port name, and AliasOf builds the alias from the port name's suffix.
 * DefineSerialLink defines that alias through the SerialPortSystem only when the alias is reported
 * as not found. GetOsVersionCode supplies the flag that decides whether the alias target gets a
 * "\Device\" prefix.
 */
#include "SerialDeviceLink.h"

#include "RegistryKey.h"

namespace
{
const char kSerialMap[] = "Hardware\\Devicemap\\Serialcomm\\";
const char kAliasPrefix[] = "LinkToSerial";
constexpr size_t PORT_PREFIX_LENGTH = 3;  // "COM"

// Asks for the extended record first. When that call fails, it retries with the plain record size.
bool ReadVersion(OSVERSIONINFOA& version)
{
    OSVERSIONINFOEXA extended{};
    extended.dwOSVersionInfoSize = sizeof extended;
    if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended))) {
        // Copies only the OSVERSIONINFOA prefix, which both records share.
        version = *reinterpret_cast<OSVERSIONINFOA*>(&extended);
        return true;
    }
    version = OSVERSIONINFOA{};
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) != FALSE;
}
}  // namespace

namespace SerialDeviceLink
{
bool GetOsVersionCode(bool& bNt4OrEarlier)
{
    OSVERSIONINFOA version;
    if (!ReadVersion(version))
        return false;
    // NT at major version 4 gives true. A non-NT platform gives false whatever its version.
    bNt4OrEarlier = version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion <= 4;
    return true;
}

bool FindSerialDeviceName(const std::string& strPortName, std::string& strDeviceName)
{
    const RegistryKey key(kSerialMap);
    if (!key.IsOpen())
        return false;
    RegistryKey::Value value;
    // Only ERROR_NO_MORE_ITEMS or a match ends the loop. An index that fails for another reason is
    // skipped, not treated as fatal.
    for (DWORD i = 0;; ++i) {
        const LONG lStatus = key.ValueAt(i, value);
        if (lStatus == ERROR_NO_MORE_ITEMS)
            return false;
        if (lStatus != ERROR_SUCCESS || value.strData != strPortName)
            continue;
        // Cut, the name would point the alias at another device.
        if (value.strName.size() > MAX_DEVICE_NAME)
            return false;
        strDeviceName = value.strName;
        return true;
    }
}

std::string AliasOf(const std::string& strPortName)
{
    // "COM12" gives "12". A name of three characters or fewer gives "", and so the bare
    // "LinkToSerial".
    const std::string strSuffix = strPortName.size() > PORT_PREFIX_LENGTH ? strPortName.substr(PORT_PREFIX_LENGTH) : "";
    return kAliasPrefix + strSuffix;
}

bool DefineSerialLink(const SerialPortSystem& system, const std::string& strPortName, bool bNt4OrEarlier,
                      std::string& strDevicePath)
{
    std::string strDeviceName;
    if (!FindSerialDeviceName(strPortName, strDeviceName))
        return false;
    const std::string strAlias = AliasOf(strPortName);
    // The alias is defined with a raw target path, so on NT 4 and earlier the "\Device\" prefix is
    // added here.
    const std::string strTarget = bNt4OrEarlier ? "\\Device\\" + strDeviceName : strDeviceName;
    DWORD dwError = 0;
    // An existing alias is used as it is. Only ERROR_FILE_NOT_FOUND leads to defining one, and any
    // other lookup error fails.
    if (!system.DosDeviceExists(strAlias.c_str(), dwError)) {
        if (dwError != ERROR_FILE_NOT_FOUND || !system.DefineDosDeviceName(strAlias.c_str(), strTarget.c_str()))
            return false;
    }
    // The "\\.\" prefix makes the alias open as a device rather than a file.
    strDevicePath = "\\\\.\\" + strAlias;
    return true;
}
}  // namespace SerialDeviceLink
