#include "PortTable.h"

#include <mutex>

namespace
{
CComPort* m_pComPortPointers[PortTable::SLOT_COUNT];
std::mutex g_tableLock;

bool IsValidId(int iPortId) { return iPortId >= 0 && iPortId < PortTable::SLOT_COUNT; }
}  // namespace

namespace PortTable
{
void Clear()
{
    std::lock_guard<std::mutex> lock(g_tableLock);
    for (CComPort*& pSlot : m_pComPortPointers)
        pSlot = nullptr;
}

int Register(CComPort* pPort)
{
    std::lock_guard<std::mutex> lock(g_tableLock);
    for (int i = 0; i < SLOT_COUNT; ++i) {
        if (m_pComPortPointers[i] == nullptr) {
            m_pComPortPointers[i] = pPort;
            return i;
        }
    }
    return NO_SLOT;
}

CComPort* Lookup(int iPortId)
{
    if (!IsValidId(iPortId))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_tableLock);
    return m_pComPortPointers[iPortId];
}

CComPort* Unregister(int iPortId)
{
    if (!IsValidId(iPortId))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_tableLock);
    CComPort* pPort = m_pComPortPointers[iPortId];
    m_pComPortPointers[iPortId] = nullptr;
    return pPort;
}
}  // namespace PortTable
