// The transports that the open natives make on Linux (Windows: windows/PortFactory.cpp),
// and the natives' rules where Linux differs.
#include "SystemContract.h"

#include "ComPortEth.h"
#include "ComPortRs232.h"
#include "ComPortUsb.h"
#include "TransferSteps.h"

namespace PortFactory
{
std::unique_ptr<CComPort> NewUsbPort() { return std::make_unique<CComPortUsb>(); }
std::unique_ptr<CComPort> NewSerialPort() { return std::make_unique<CComPortRs232>(); }
std::unique_ptr<CComPort> NewTcpPort() { return std::make_unique<CComPortEth>(); }

// Device paths are case-sensitive; the serial transport maps DOS-style names itself.
const bool UPPER_CASE_SERIAL_PORT_NAMES = false;
// A failed InitUSBSN may leave libusb initialised, which Close gives back.
const bool CLOSE_AFTER_FAILED_USB_INIT = true;
}  // namespace PortFactory

const TransferRules& TRANSFER_RULES = LINUX_TRANSFER_RULES;
