// The Windows serial transport's DOS device names and modem lines, straight from Win32.

#include "SerialPortSystem.h"

namespace
{
// Gives QueryDosDeviceA room for the target list it writes; only whether the call succeeds is
// used.
constexpr DWORD TARGET_BUFFER_SIZE = 1024;

class WindowsSerialPortSystem : public SerialPortSystem
{
public:
    bool DosDeviceExists(const char* strName, DWORD& dwError) const override
    {
        char strTargets[TARGET_BUFFER_SIZE];
        // A nonzero return means the name is defined. On failure, for example a target list longer
        // than the buffer, the code from GetLastError is handed back.
        if (QueryDosDeviceA(strName, strTargets, sizeof strTargets) != 0) {
            dwError = 0;
            return true;
        }
        dwError = GetLastError();
        return false;
    }

    bool DefineDosDeviceName(const char* strName, const char* strTarget) const override
    {
        // With DDD_RAW_TARGET_PATH, strTarget is taken as an NT path as it stands.
        return DefineDosDeviceA(DDD_RAW_TARGET_PATH, strName, strTarget) != FALSE;
    }

    bool ModemStatus(HANDLE hComm, DWORD& dwStatus) const override
    {
        // dwStatus is cleared first, so a failed call leaves 0 there.
        dwStatus = 0;
        return GetCommModemStatus(hComm, &dwStatus) != FALSE;
    }
};
}  // namespace

const SerialPortSystem& SerialPortSystem::System()
{
    // Built on the first call and shared by every caller; it holds no state.
    static const WindowsSerialPortSystem system;
    return system;
}
