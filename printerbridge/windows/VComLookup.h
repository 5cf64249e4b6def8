#pragma once
// Which COM port belongs to a USB printer that presents itself as a virtual serial port.
// The ports of such printers are made by the virtual-COM driver service "ZrZevERE", and the
// registry alone answers the question: the serial map "Hardware\Devicemap\Serialcomm\"
// pairs kernel device names (value names) with port names (value data), and the service's
// "Enum" key lists its devices under the value names "0", "1" and so on, each an instance
// path ending in the device's USB serial number. The pairing is positional: the service's
// ports, counted from 0 in the serial map's order, belong to the devices listed under those
// numbers.
//
// Reads the registry only, and opens each key anew for every value it reads. Any thread.

#include <string>

namespace VComLookup
{
// The serial map's port names in its order, joined with "|" between them ("" without any).
// False when the map cannot be opened again to read a value, or when the list, with a "|"
// after every name, would be longer than PORT_LIST_SIZE characters.
constexpr size_t PORT_LIST_SIZE = 10240;
bool GetComPortList(std::string& strList);

// The USB serial number of the device behind the port, when the port is one of the
// service's and the service lists a device for its position; "" otherwise.
std::string GetUsbSerialFromComPort(const std::string& strPortName);
}  // namespace VComLookup
