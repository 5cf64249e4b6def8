#pragma once
// Which transport an open native makes, and the open rules in which the systems differ.
// Each system's build defines these with its own transports (Linux: ports/PortFactory.cpp,
// Windows: windows/PortFactory.cpp), so that the natives never name one.

#include "ComPort.h"

#include <memory>

namespace PortFactory
{
std::unique_ptr<CComPort> NewUsbPort();
std::unique_ptr<CComPort> NewSerialPort();
std::unique_ptr<CComPort> NewTcpPort();

// Whether the serial open natives upper-case the port name before they log and use it.
extern const bool UPPER_CASE_SERIAL_PORT_NAMES;
// Whether a USB port whose InitUSBSN failed is closed before it is destroyed.
extern const bool CLOSE_AFTER_FAILED_USB_INIT;
}  // namespace PortFactory
