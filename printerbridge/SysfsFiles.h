#pragma once
// Reading the sysfs tree of USB devices, as both libraries' virtual-COM walks do: listing
// a device's subdirectories, reading its one-line attribute files and naming the kernel
// driver bound to a directory, and the steps of the walk itself. What each walk does with
// a device it finds stays with the walk.
//
// The walk logs what it reads through the caller's logger (each library has its own),
// with the texts both walks write: " dirpathhub: %s", " lVid: %ld", " lPid: %ld",
// " sn: %s", " drvname: %s" and "dirpath: %s".

#include <functional>
#include <string>
#include <vector>

namespace SysfsFiles
{
// Where the kernel lists every USB device and interface.
extern const char* const USB_DEVICES_DIR;

// The full paths of the subdirectories of strDir (symbolic links followed), in the order
// the system lists them. A folder that cannot be listed has none; an entry that vanishes
// before it can be looked at is left out.
std::vector<std::string> SubDirectories(const std::string& strDir);

// The first line of a file; false when the file does not exist or cannot be read.
bool ReadFirstLine(const std::string& strPath, std::string& strLine);

// An id line ("idVendor", "idProduct") read as strtol reads hexadecimal; 0 when it does
// not begin with a number.
long ParseHexId(const std::string& strLine);

// The text after the last "/" or "\".
std::string LastComponent(const std::string& strPath);

// The name of the kernel driver bound to a sysfs directory: the last component of its
// "driver" link, or "" when there is none.
std::string DriverName(const std::string& strDir);

// A device listed again below a root hub ("usb" and the bus number) of USB_DEVICES_DIR.
bool IsRootHubChild(const std::string& strPath);

// Writes one finished log text under the walk's name.
using LogText = std::function<void(const std::string& strText)>;

// What a USB device directory says about itself; 0 and empty for what it does not say.
struct UsbIdentity
{
    long lVid = 0;
    long lPid = 0;
    std::string strSerial;

    bool IsComplete() const { return lVid != 0 && lPid != 0 && !strSerial.empty(); }
};

// Reads "idVendor", "idProduct" and "serial" of a device directory in that order, logging
// each value read. With bAllNeeded the reading stops at the first file that does not exist
// and the result is false; otherwise a missing file leaves its value unset.
bool ReadUsbIdentity(const std::string& strDir, bool bAllNeeded, UsbIdentity& identity, const LogText& log);

// The first interface directory of the device whose driver is strDriver, ignoring case,
// logging the driver of every interface that has one on the way; "" when there is none.
std::string FirstInterfaceBoundTo(const std::string& strDevice, const std::string& strDriver, const LogText& log);

// Visits each entry of USB_DEVICES_DIR that is a directory, in the order the system lists
// them, logging its path first; stops and returns true once fnVisit returns true.
bool ForEachUsbDevice(const LogText& log, const std::function<bool(const std::string& strDevice)>& fnVisit);

// Visits each root-hub child of a device directory whose three identity files exist,
// logging the path of every subdirectory on the way; stops and returns true once fnVisit
// returns true.
bool ForEachRootHubChild(const std::string& strDevice, const LogText& log,
                         const std::function<bool(const std::string& strChild, const UsbIdentity& identity)>& fnVisit);
}  // namespace SysfsFiles
