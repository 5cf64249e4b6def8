#pragma once
// A registry key opened for reading under HKEY_LOCAL_MACHINE, closed when the object goes
// away, and its values read one index at a time. The Windows transports and the virtual-COM
// lookup only ever read the registry.
//
// Value names and data are read into buffers of 1024 bytes, as the system's own serial map
// and driver lists need no more. Data is taken as text whatever its registry type, and only
// as far as the system says it reaches: data stored without a terminating zero never reads
// past its end.

#include <windows.h>

#include <string>

class RegistryKey
{
public:
    static constexpr DWORD VALUE_BUFFER_SIZE = 1024;

    struct Value
    {
        std::string strName;
        std::string strData;
    };

    explicit RegistryKey(const char* strPath);
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    bool IsOpen() const { return m_hKey != nullptr; }
    // The number of values; 0 when the key is not open or cannot be asked.
    DWORD ValueCount() const;
    // The value at the index: ERROR_SUCCESS, ERROR_NO_MORE_ITEMS past the last one, or the
    // system's error for this index (a name or data longer than the buffers, for one).
    LONG ValueAt(DWORD dwIndex, Value& value) const;

private:
    HKEY m_hKey = nullptr;
};
