#pragma once
// How the Windows serial transport reaches a port: not under its COM name but through a DOS
// device alias "LinkToSerial<suffix>" (the port name from its fourth character on: COM3
// gives LinkToSerial3) that points at the port's kernel device, as the system's serial map
// "Hardware\Devicemap\Serialcomm\" names it. An alias that exists is used whatever it points
// at; a missing one is defined and never removed, so later opens find it.

#include "SerialPortSystem.h"

#include <string>

namespace SerialDeviceLink
{
// The longest kernel device name the transport keeps.
constexpr size_t MAX_DEVICE_NAME = 254;

// Whether Windows runs on the NT platform at major version 4 or below, where an alias
// points at "\Device\<kernel device name>" rather than at the name itself. False when the
// version cannot be read.
bool GetOsVersionCode(bool& bNt4OrEarlier);

// The kernel device name of the first entry of the serial map whose data is the port name,
// letter case included. False when there is none, the map cannot be read, or the name is
// longer than MAX_DEVICE_NAME.
bool FindSerialDeviceName(const std::string& strPortName, std::string& strDeviceName);

// The alias of the port, such as "LinkToSerial3".
std::string AliasOf(const std::string& strPortName);

// Makes sure the port's alias exists and gives the path to open it, such as
// "\\.\LinkToSerial3". False when the port is not in the serial map, or the alias neither
// exists nor can be defined.
bool DefineSerialLink(const SerialPortSystem& system, const std::string& strPortName, bool bNt4OrEarlier,
                      std::string& strDevicePath);
}  // namespace SerialDeviceLink
