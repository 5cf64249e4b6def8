// The DLL's entry point (Linux: the load hooks in printerbridge.cpp). The JVM gives the
// library no load hook of its own, so attaching to a process empties the port table before
// Java can call any native. Nothing else is done
// for any reason: ports still open when the DLL detaches stay open, and their in-use marks
// last until the process ends.

#include "PortTable.h"

#include <windows.h>

// The loader finds the entry point by its name; nothing else calls it.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID);

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
        PortTable::Clear();
    return TRUE;
}
