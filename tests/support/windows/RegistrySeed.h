#pragma once
// Seeds a registry key of the test program's own wine prefix under HKEY_LOCAL_MACHINE for as
// long as the object lives: the key is made when missing and emptied of its values, the test
// sets the values it needs in the order it wants them listed, and at the end the key gets
// back the values it had. Throws std::runtime_error when the registry refuses.

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

class RegistrySeed
{
public:
    explicit RegistrySeed(const std::string& strKey);
    ~RegistrySeed();
    RegistrySeed(const RegistrySeed&) = delete;
    RegistrySeed& operator=(const RegistrySeed&) = delete;

    // A text value (REG_SZ, stored with its terminating zero).
    void Set(const std::string& strName, const std::string& strText);
    // A value whose data is exactly these bytes, with no terminating zero of its own.
    void SetBytes(const std::string& strName, const std::string& strBytes);

private:
    struct SavedValue
    {
        std::string strName;
        DWORD dwType;
        std::string strData;
    };

    void Clear();

    HKEY m_hKey = nullptr;
    std::vector<SavedValue> m_saved;
};
