/*
 * Wraps one HKEY opened for reading under HKEY_LOCAL_MACHINE. The constructor stores the handle
 * only when the open succeeds, and each query checks for a null handle first, so a key that could
 * not be opened reads as one with no values. ValueAt copies a value's name and data out of stack
 * buffers into the caller's Value.
 */
#include "RegistryKey.h"

#include <cstring>

RegistryKey::RegistryKey(const char* strPath)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, strPath, 0, KEY_READ, &hKey) == ERROR_SUCCESS)
        m_hKey = hKey;
}

RegistryKey::~RegistryKey()
{
    if (m_hKey != nullptr)
        RegCloseKey(m_hKey);
}

DWORD RegistryKey::ValueCount() const
{
    DWORD dwValues = 0;
    if (m_hKey == nullptr || RegQueryInfoKeyA(m_hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &dwValues,
                                              nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return 0;
    return dwValues;
}

LONG RegistryKey::ValueAt(DWORD dwIndex, Value& value) const
{
    // Cleared first, so a failed read never leaves the previous index's strings behind.
    value = Value{};
    if (m_hKey == nullptr)
        return ERROR_INVALID_HANDLE;
    char strName[VALUE_BUFFER_SIZE];
    BYTE data[VALUE_BUFFER_SIZE];
    DWORD dwNameLength = sizeof strName;
    DWORD dwDataSize = sizeof data;
    const LONG lStatus = RegEnumValueA(m_hKey, dwIndex, strName, &dwNameLength, nullptr, nullptr, data, &dwDataSize);
    if (lStatus != ERROR_SUCCESS)
        return lStatus;
    // strnlen stops each copy at the length the system returned. Data with no terminating zero
    // ends there, and data holding a zero byte ends at that byte.
    value.strName.assign(strName, strnlen(strName, dwNameLength));
    const char* strData = reinterpret_cast<const char*>(data);
    value.strData.assign(strData, strnlen(strData, dwDataSize));
    return ERROR_SUCCESS;
}
