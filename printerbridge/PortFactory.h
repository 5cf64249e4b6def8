#pragma once
// Which transport an open native makes. Each system's build defines these with its own
// transports (Linux: ports/PortFactory.cpp), so that the natives never name one.

#include "ComPort.h"

#include <memory>

namespace PortFactory
{
std::unique_ptr<CComPort> NewUsbPort();
std::unique_ptr<CComPort> NewSerialPort();
std::unique_ptr<CComPort> NewTcpPort();
}  // namespace PortFactory
