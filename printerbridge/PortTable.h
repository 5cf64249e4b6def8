#pragma once
// The process-wide table of open ports. A port identifier handed to Java is the index of
// the port's slot. All operations are guarded by one lock, so two threads that open ports
// at the same time never take the same slot; using a port found here is the caller's
// matter (a port must not be used by two calls at once).

#include "ComPort.h"

namespace PortTable
{
constexpr int SLOT_COUNT = 32;
constexpr int NO_SLOT = -1;

// Empties every slot without touching the ports that were in them.
void Clear();
// Puts the port into the free slot with the lowest index; NO_SLOT when all are taken.
int Register(CComPort* pPort);
// The port in the slot, or nullptr for an empty slot or an identifier outside 0 to 31.
CComPort* Lookup(int iPortId);
// Empties the slot and hands back what it held (nullptr when it was empty or out of range).
CComPort* Unregister(int iPortId);
}  // namespace PortTable
