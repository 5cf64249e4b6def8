#pragma once
// The process-wide table of open ports. A port identifier handed to Java is the index of
// the port's slot.
//
// Ownership: the table and every native call that uses a port share the port object, so
// the object lives until the last of them lets go. A CloseDevice on one thread therefore
// never frees a port under a transfer that runs on another, and a transfer that ends late
// can only ever touch its own port, never the one a later open put into the same slot.
//
// Calls on one port are serialized by the port's call lock (PortCall holds it); calls on
// different ports never wait for each other, and the slots themselves are locked only for
// the moment a slot is read or changed, so two opens never take the same slot.
//
// This file is shared by every system's build: it knows ports only through CComPort.

#include "ComPort.h"

#include <memory>
#include <mutex>

namespace PortTable
{
constexpr int SLOT_COUNT = 32;
constexpr int NO_SLOT = -1;

struct Entry;

// One native call's use of a port: holds a share of the port and the port's call lock for
// as long as it lives. Empty when the identifier named no port.
class PortCall
{
public:
    PortCall() = default;
    PortCall(std::shared_ptr<Entry> pEntry, std::unique_lock<std::mutex> lock);
    PortCall(PortCall&&) noexcept = default;
    PortCall& operator=(PortCall&&) = delete;

    explicit operator bool() const { return m_pEntry != nullptr; }
    CComPort* operator->() const { return &Port(); }
    CComPort& operator*() const { return Port(); }

    // What a transfer native does after a failed transfer: closes the device, unless
    // CloseDevice has released the port meanwhile; Release closes it then, once this call
    // has let go, and the failed transfer does not make Java wait for a second close.
    void CloseAfterFailure();

private:
    CComPort& Port() const;

    // Declared in this order so that the call lock goes before the share: Release may be
    // waiting for the lock, and the port must still be alive when it gets it.
    std::shared_ptr<Entry> m_pEntry;
    std::unique_lock<std::mutex> m_lock;
};

// Empties every slot. The load hook runs it before Java can call a native, when the table
// is empty anyway.
void Clear();
// Takes the port into the free slot with the lowest index and returns that index; the
// table owns the port from then on. NO_SLOT, with the port left to the caller, when all
// slots are taken.
int Register(std::unique_ptr<CComPort>& pPort);
// The port in the slot, for one native call; waits while another call uses the port. Empty
// for an empty slot, an identifier outside 0 to 31, or a port released while waiting.
PortCall Use(int iPortId);
// CloseDevice: empties the slot at once (the identifier is free for the next open), ends a
// transfer that runs on the port as soon as its transport allows (CComPort::AbortTransfers),
// waits for the call that uses the port to return and then closes it. The port object goes
// when the last call holding it lets go. False when the identifier named no port.
bool Release(int iPortId);

// For tests: a share of the port in the slot, without its call lock (nullptr when empty),
// and a slot emptied without closing its port.
std::shared_ptr<CComPort> Lookup(int iPortId);
std::shared_ptr<CComPort> Unregister(int iPortId);
}  // namespace PortTable
