// The transports that the open natives make on Windows, and the natives' rules where
// Windows differs.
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

// Windows names its serial ports without regard to case (COM3, com3): upper-cased, every
// spelling of a port takes the same in-use mark.
const bool UPPER_CASE_SERIAL_PORT_NAMES = true;
// A USB port whose InitUSBSN failed has opened nothing, and holds no mark.
const bool CLOSE_AFTER_FAILED_USB_INIT = false;
}  // namespace PortFactory

const TransferRules& TRANSFER_RULES = WINDOWS_TRANSFER_RULES;
