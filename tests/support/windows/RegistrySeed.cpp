/*
 * Holds a key below HKEY_LOCAL_MACHINE for a test. The constructor opens or creates the key,
 * copies its values into m_saved and empties it, and Set and SetBytes write what the test needs.
 * The destructor empties the key again, writes the saved values back in their enumerated order and
 * closes it.
 */
#include "RegistrySeed.h"

#include <stdexcept>

namespace
{
void Check(LONG lStatus, const std::string& strWhat)
{
    if (lStatus != ERROR_SUCCESS)
        throw std::runtime_error(strWhat + ": registry error " + std::to_string(lStatus));
}
}  // namespace

RegistrySeed::RegistrySeed(const std::string& strKey)
{
    // The keys below HARDWARE live only as long as the system runs, and so must new ones.
    const DWORD dwOptions = strKey.rfind("HARDWARE\\", 0) == 0 ? REG_OPTION_VOLATILE : REG_OPTION_NON_VOLATILE;
    Check(RegCreateKeyExA(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, nullptr, dwOptions, KEY_ALL_ACCESS, nullptr, &m_hKey,
                          nullptr),
          strKey);
    // Values are read by rising index until RegEnumValueA reports anything but success, the end of
    // the list included.
    for (DWORD i = 0;; ++i) {
        char strName[16384];
        BYTE data[65536];
        DWORD dwNameLength = sizeof strName;
        DWORD dwDataSize = sizeof data;
        DWORD dwType = 0;
        if (RegEnumValueA(m_hKey, i, strName, &dwNameLength, nullptr, &dwType, data, &dwDataSize) != ERROR_SUCCESS)
            break;
        m_saved.push_back(
            {std::string(strName, dwNameLength), dwType, std::string(reinterpret_cast<const char*>(data), dwDataSize)});
    }
    Clear();
}

RegistrySeed::~RegistrySeed()
{
    Clear();
    for (const SavedValue& value : m_saved)
        RegSetValueExA(m_hKey, value.strName.c_str(), 0, value.dwType,
                       reinterpret_cast<const BYTE*>(value.strData.data()), static_cast<DWORD>(value.strData.size()));
    RegCloseKey(m_hKey);
}

void RegistrySeed::Set(const std::string& strName, const std::string& strText)
{
    // The size counts the terminating zero: "abc" is stored as four bytes.
    Check(RegSetValueExA(m_hKey, strName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(strText.c_str()),
                         static_cast<DWORD>(strText.size() + 1)),
          strName);
}

void RegistrySeed::SetBytes(const std::string& strName, const std::string& strBytes)
{
    Check(RegSetValueExA(m_hKey, strName.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(strBytes.data()),
                         static_cast<DWORD>(strBytes.size())),
          strName);
}

void RegistrySeed::Clear()
{
    // Index 0 is read each time because deleting a value moves the next one up: with a, b and c, a
    // goes, then b, then c, and the failed enumeration ends the loop.
    for (;;) {
        char strName[16384];
        DWORD dwNameLength = sizeof strName;
        if (RegEnumValueA(m_hKey, 0, strName, &dwNameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            RegDeleteValueA(m_hKey, strName) != ERROR_SUCCESS)
            return;
    }
}
