#pragma once
// How the natives find the port Java names: an identifier outside 0 to 31, or one whose
// slot is empty, is no error: it is logged and the native returns a neutral value
// without an exception.

#include "PortTable.h"

// Logs "PortID not Available" under the native's name.
void LogPortNotAvailable(const char* strNative);

// The port in the identifier's slot for this call (waiting while another call uses it), or
// an empty PortCall after LogPortNotAvailable.
PortTable::PortCall UsePort(const char* strNative, int iPortId);

// CloseDevice's step on every system: empties the identifier's slot and closes the port
// (PortTable::Release: a transfer running on the port meanwhile is ended, not waited out,
// for a watchdog thread that closes a hung port must get it back). False, after
// LogPortNotAvailable, when the identifier named no port.
bool ReleasePort(const char* strNative, int iPortId);
