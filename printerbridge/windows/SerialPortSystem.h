#pragma once
// What the Windows serial transport asks of the system beyond opening, setting and moving
// bytes through the port: the DOS device names through which it opens a port, and the
// modem lines it tests before a write. The system's own answers come from Win32; a test
// hands in its own where the machine cannot give them (wine keeps no DOS device names
// longer than 4 characters, and a pseudo-terminal has no modem lines).

#include <windows.h>

class SerialPortSystem
{
public:
    virtual ~SerialPortSystem() = default;

    // QueryDosDeviceA: true when the name is defined; otherwise false with the system's
    // error code (ERROR_FILE_NOT_FOUND when it is not).
    virtual bool DosDeviceExists(const char* strName, DWORD& dwError) const = 0;
    // DefineDosDeviceA with DDD_RAW_TARGET_PATH: the name points at the kernel device.
    virtual bool DefineDosDeviceName(const char* strName, const char* strTarget) const = 0;
    // GetCommModemStatus: the MS_*_ON bits of the port's modem lines.
    virtual bool ModemStatus(HANDLE hComm, DWORD& dwStatus) const = 0;

    // The machine's own DOS device names and modem lines.
    static const SerialPortSystem& System();
};
