#pragma once
// An emulated sysfs and /dev for one test case, through umockdev: the test program runs
// under umockdev-wrapper, and everything the code under test reads below /sys and /dev
// comes from the testbed's own folder.
//
// Besides plain sysfs trees (.umockdev descriptions) the testbed offers two kinds of
// device that answer ioctls:
// - USB devices whose usbfs node answers what libusb asks when it opens a device and reads
//   a string descriptor (capabilities, control URBs submitted and reaped);
// - serial8250 tty nodes that answer the serial-information query (TIOCGSERIAL) with a
//   port type of the test's choice.
// The ioctl handler runs on umockdev's own thread; its tables are filled before the code
// under test runs and guarded by a lock.

#include <umockdev.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class Testbed
{
public:
    struct UsbDevice
    {
        uint16_t wVid = 0;
        uint16_t wPid = 0;
        std::vector<uint8_t> interfaceClasses;  // first alternate setting of each interface
        std::optional<std::u16string> serial;   // none: the descriptor names no serial string
        bool bOpenable = true;
    };

    Testbed();
    ~Testbed();
    Testbed(const Testbed&) = delete;
    Testbed& operator=(const Testbed&) = delete;

    // Adds the devices of a .umockdev description; fails the test on a parse error.
    void Add(const std::string& strDescription);

    // A USB device on bus 1 below the root hub "usb1", with device and configuration
    // descriptors in sysfs and a usbfs node. Returns its sysfs path below /sys.
    std::string AddUsbDevice(const UsbDevice& device);

    // A tty of the serial8250 platform driver whose node reports iPortType (0: no UART).
    // An unopenable port gets a node that open() refuses.
    void AddSerial8250Port(const std::string& strName, int iPortType, bool bOpenable = true);

    // Where the testbed keeps its sys/ and dev/ folders.
    std::string Root() const { return m_strRoot; }

    // The names in a folder in the order the system lists them ("." and ".." left out).
    static std::vector<std::string> ListDir(const std::string& strPath);

private:
    static gboolean HandleIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    bool HandleUsb(UMockdevIoctlClient* client, unsigned long request);
    bool HandleTty(UMockdevIoctlClient* client, unsigned long request);
    void Attach(const std::string& strDevNode);
    void MakeUnopenable(const std::string& strDevNode);

    UMockdevTestbed* m_bed;
    UMockdevIoctlBase* m_handler;
    std::string m_strRoot;
    int m_iNextDevNum = 2;
    bool m_bSerial8250Added = false;

    std::mutex m_lock;
    std::map<std::string, std::u16string> m_serials;              // usbfs node -> serial string
    std::map<std::string, int> m_portTypes;                       // tty node -> port type
    std::map<UMockdevIoctlClient*, UMockdevIoctlData*> m_urbs;    // submitted, not yet reaped
};
