#pragma once
// A USB printer that wine's SetupAPI lists, for the DLL's own search: the device interface of
// the USB printer class is seeded in the registry of the test program's prefix, present and
// under the instance identifier "USB\VID_<vendor>&PID_0101\<serial number>", and the
// driver's pipes "\PIPE01" and "\PIPE00" are files in the prefix's DOS device folder, where
// wine leads the interface's device path. The port writes into the one and reads the other
// from their start, as it does on a pipe: enough for a short write and one answer, not for a
// conversation. Everything goes again with the object. Throws std::runtime_error when the
// registry or the folder refuses.

#include <string>

class SeededUsbPrinter
{
public:
    explicit SeededUsbPrinter(const std::string& strSerialNumber, const std::string& strVendor = "7A5C");
    ~SeededUsbPrinter();
    SeededUsbPrinter(const SeededUsbPrinter&) = delete;
    SeededUsbPrinter& operator=(const SeededUsbPrinter&) = delete;

    // What the port wrote into "\PIPE01".
    std::string Written() const;
    // The printer's answer: "\PIPE00" holds these bytes.
    void Answer(const std::string& strBytes);

private:
    std::string m_strDeviceKey;     // below HKEY_LOCAL_MACHINE
    std::string m_strInterfaceKey;  // below HKEY_LOCAL_MACHINE
    std::string m_strFolder;        // the device path's folder, as a Windows path
};
