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
