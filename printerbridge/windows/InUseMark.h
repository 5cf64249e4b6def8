#pragma once
// The machine-wide mark that an open Windows port holds on its device, so that no second
// port opens it, in this process or any other. The mark is a named mutex in the "Global\"
// namespace: its existence says "in use"; it is never owned or waited on, so nothing ever
// blocks on it, and it disappears with the last handle (also when a process ends without
// closing its ports).
//
// A port takes its mark as the first step of opening its device and drops it when it closes
// the device or when the opening fails after the mark was taken. Both log under the
// transport's own function names. Not thread-safe for one port, like the port itself.

#include <windows.h>

enum class InUseMarkKind
{
    Usb,     // "Global\COMM_PU_<serial number>"
    Serial,  // "Global\COMM_PC_<port name>"
    Tcp,     // "Global\COMM_PE_<host>_<TCP port>"
};

// Takes the mark for the device unless rhMutex holds one already. False when another holder
// has it: then rhMutex is null again. When the system gives no handle at all, the port goes
// on without a mark (true, rhMutex null) and its next opening tries again.
bool TakeInUseMark(HANDLE& rhMutex, InUseMarkKind kind, const char* strDevice, int iTcpPort = 0);

// Drops the mark if rhMutex holds one, logging "Mutex Deleted" under strFunction.
void DropInUseMark(HANDLE& rhMutex, const char* strFunction);
