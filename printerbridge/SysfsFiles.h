#pragma once
// Reading the sysfs tree of USB devices, as both libraries' virtual-COM walks do: listing
// a device's subdirectories, reading its one-line attribute files and naming the kernel
// driver bound to a directory. What each walk looks for stays with the walk.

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
}  // namespace SysfsFiles
