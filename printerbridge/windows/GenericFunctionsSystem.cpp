// What GenericFunctions asks of Windows (Linux: GenericFunctionsSystem.cpp beside
// printerbridge/'s CMakeLists.txt).
#include "CGenericFunctions.h"

#include <windows.h>

// The system's own tick: milliseconds since the system started, which wraps after 49.7 days
// like the Linux tick, so elapsed times are taken the same way.
uint32_t GenericFunctions::GetTickCount() { return ::GetTickCount(); }
