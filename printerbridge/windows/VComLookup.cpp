#include "VComLookup.h"

#include "RegistryKey.h"

#include <string>

namespace
{
const char kSerialMap[] = "Hardware\\Devicemap\\Serialcomm\\";
const char kServiceName[] = "ZrZevERE";
const char kServiceDevices[] = "SYSTEM\\CurrentControlSet\\services\\ZrZevERE\\Enum";

DWORD CountValues(const char* strKey) { return RegistryKey(strKey).ValueCount(); }

// The value at the index, with the key opened for this read alone. False when the key
// cannot be opened or the value cannot be read.
bool ReadValue(const char* strKey, DWORD dwIndex, RegistryKey::Value& value)
{
    const RegistryKey key(strKey);
    return key.IsOpen() && key.ValueAt(dwIndex, value) == ERROR_SUCCESS;
}

bool IsServicePort(const RegistryKey::Value& value) { return value.strName.find(kServiceName) != std::string::npos; }

// The service's ports that the serial map lists before the port's own entry, or -1 when
// the port is none of the service's.
long ServicePortsBefore(const std::string& strPortName)
{
    const DWORD dwValues = CountValues(kSerialMap);
    long lBefore = 0;
    for (DWORD i = 0; i < dwValues; ++i) {
        RegistryKey::Value value;
        if (!ReadValue(kSerialMap, i, value) || !IsServicePort(value))
            continue;
        if (value.strData == strPortName)
            return lBefore;
        ++lBefore;
    }
    return -1;
}

std::string AfterLastBackslash(const std::string& strPath)
{
    const size_t dwSlash = strPath.rfind('\\');
    return dwSlash == std::string::npos ? strPath : strPath.substr(dwSlash + 1);
}
}  // namespace

namespace VComLookup
{
bool GetComPortList(std::string& strList)
{
    strList.clear();
    const DWORD dwValues = CountValues(kSerialMap);
    for (DWORD i = 0; i < dwValues; ++i) {
        const RegistryKey key(kSerialMap);
        if (!key.IsOpen())
            return false;
        RegistryKey::Value value;
        if (key.ValueAt(i, value) != ERROR_SUCCESS)
            continue;  // gone since it was counted, or too long to be a port name
        strList += value.strData;
        strList += '|';
        if (strList.size() > PORT_LIST_SIZE)
            return false;
    }
    if (!strList.empty())
        strList.pop_back();
    return true;
}

std::string GetUsbSerialFromComPort(const std::string& strPortName)
{
    const long lPosition = ServicePortsBefore(strPortName);
    if (lPosition < 0)
        return std::string();
    const std::string strPositionName = std::to_string(lPosition);
    const DWORD dwDevices = CountValues(kServiceDevices);
    for (DWORD i = 0; i < dwDevices; ++i) {
        RegistryKey::Value value;
        if (ReadValue(kServiceDevices, i, value) && value.strName == strPositionName)
            return AfterLastBackslash(value.strData);
    }
    return std::string();
}
}  // namespace VComLookup
