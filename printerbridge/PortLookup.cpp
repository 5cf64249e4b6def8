#include "PortLookup.h"

#include "CLog.h"
#include "PortTable.h"

void LogPortNotAvailable(const char* strNative) { CCLog::WriteLog(strNative, "PortID not Available"); }

CComPort* LookupPort(const char* strNative, int iPortId)
{
    CComPort* pPort = PortTable::Lookup(iPortId);
    if (pPort == nullptr)
        LogPortNotAvailable(strNative);
    return pPort;
}
