#include "PortFactory.h"

#include "ComPortEth.h"
#include "ComPortRs232.h"
#include "ComPortUsb.h"

namespace PortFactory
{
std::unique_ptr<CComPort> NewUsbPort() { return std::make_unique<CComPortUsb>(); }
std::unique_ptr<CComPort> NewSerialPort() { return std::make_unique<CComPortRs232>(); }
std::unique_ptr<CComPort> NewTcpPort() { return std::make_unique<CComPortEth>(); }
}  // namespace PortFactory
