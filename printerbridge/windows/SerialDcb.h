#pragma once
// The line settings of the Windows serial transport: the defaults it starts from, and what
// it sets over what the port reports: the baud rate, 8 data bits, no parity, one stop bit
// and the flow control (0 none, 2 XON/XOFF, any other value RTS/CTS). Every other member
// of the DCB keeps the port's own value.

#include <windows.h>

namespace SerialDcb
{
// The system's default settings of the device: its default configuration (the name without
// a trailing colon), or else the entry of the name in the profile's "ports" section (such
// as "9600,n,8,1") through BuildCommDCBA. Only matters when the port's own settings
// cannot be read.
void GetDefaultDcb(const char* strDeviceName, DCB& dcb);

void ApplyLineSettings(DCB& dcb, int iBaudrate, int iFlowControl);
}  // namespace SerialDcb
