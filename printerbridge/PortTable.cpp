#include "PortTable.h"

#include <array>
#include <atomic>
#include <new>

namespace PortTable
{
// A port as the table and the calls share it.
struct Entry
{
    explicit Entry(std::unique_ptr<CComPort> pOwned) : pPort(std::move(pOwned)) {}

    std::unique_ptr<CComPort> pPort;
    // Held by the one call that uses the port.
    std::mutex callLock;
    // Set by Release before it ends the running transfer: a call that got the port before
    // it left its slot must not start anything once it has the call lock.
    std::atomic<bool> bReleased{false};
};

namespace
{
struct Slots
{
    std::mutex lock;
    std::array<std::shared_ptr<Entry>, SLOT_COUNT> entries;
};

// Never destroyed: the library's unload leaves ports that are still open alone, so no
// destructor may close or free them at exit. Built in static storage rather than on the
// heap, so that nothing of the table itself is left behind when the library is unloaded.
Slots& TheSlots()
{
    alignas(Slots) static unsigned char storage[sizeof(Slots)];
    static Slots* pSlots = new (storage) Slots;
    return *pSlots;
}

bool IsValidId(int iPortId) { return iPortId >= 0 && iPortId < SLOT_COUNT; }

std::shared_ptr<Entry> EntryOf(int iPortId)
{
    if (!IsValidId(iPortId))
        return nullptr;
    Slots& slots = TheSlots();
    std::lock_guard<std::mutex> lock(slots.lock);
    return slots.entries[iPortId];
}

// Empties the slot; with bRelease the port is marked released in the same step, so that no
// call can find it in its slot and then miss the mark.
std::shared_ptr<Entry> TakeEntry(int iPortId, bool bRelease)
{
    if (!IsValidId(iPortId))
        return nullptr;
    Slots& slots = TheSlots();
    std::lock_guard<std::mutex> lock(slots.lock);
    std::shared_ptr<Entry> pEntry = std::move(slots.entries[iPortId]);
    slots.entries[iPortId] = nullptr;
    if (pEntry != nullptr && bRelease)
        pEntry->bReleased = true;
    return pEntry;
}

std::shared_ptr<CComPort> PortOf(const std::shared_ptr<Entry>& pEntry)
{
    // Shares the entry's ownership: the port stays alive as long as the pointer does.
    return pEntry ? std::shared_ptr<CComPort>(pEntry, pEntry->pPort.get()) : nullptr;
}
}  // namespace

PortCall::PortCall(std::shared_ptr<Entry> pEntry, std::unique_lock<std::mutex> lock)
    : m_pEntry(std::move(pEntry)), m_lock(std::move(lock))
{
}

CComPort& PortCall::Port() const { return *m_pEntry->pPort; }

void PortCall::CloseAfterFailure()
{
    if (!m_pEntry->bReleased)
        Port().Close();
}

void Clear()
{
    Slots& slots = TheSlots();
    std::lock_guard<std::mutex> lock(slots.lock);
    for (std::shared_ptr<Entry>& pEntry : slots.entries)
        pEntry = nullptr;
}

int Register(std::unique_ptr<CComPort>& pPort)
{
    Slots& slots = TheSlots();
    std::lock_guard<std::mutex> lock(slots.lock);
    for (int i = 0; i < SLOT_COUNT; ++i) {
        if (slots.entries[i] == nullptr) {
            slots.entries[i] = std::make_shared<Entry>(std::move(pPort));
            return i;
        }
    }
    return NO_SLOT;
}

PortCall Use(int iPortId)
{
    std::shared_ptr<Entry> pEntry = EntryOf(iPortId);
    if (pEntry == nullptr)
        return PortCall();
    std::unique_lock<std::mutex> lock(pEntry->callLock);
    if (pEntry->bReleased)
        return PortCall();
    return PortCall(std::move(pEntry), std::move(lock));
}

bool Release(int iPortId)
{
    std::shared_ptr<Entry> pEntry = TakeEntry(iPortId, true);
    if (pEntry == nullptr)
        return false;
    pEntry->pPort->AbortTransfers();
    std::lock_guard<std::mutex> lock(pEntry->callLock);
    pEntry->pPort->Close();
    return true;
}

std::shared_ptr<CComPort> Lookup(int iPortId) { return PortOf(EntryOf(iPortId)); }

std::shared_ptr<CComPort> Unregister(int iPortId) { return PortOf(TakeEntry(iPortId, false)); }
}  // namespace PortTable
