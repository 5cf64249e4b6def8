/*
 * An identifier that names no port is logged under the native's name and answered with an empty
 * call or false.
 */
#include "PortLookup.h"

#include "CLog.h"

void LogPortNotAvailable(const char* strNative) { CCLog::WriteLog(strNative, "PortID not Available"); }

PortTable::PortCall UsePort(const char* strNative, int iPortId)
{
    PortTable::PortCall call = PortTable::Use(iPortId);
    if (!call)
        LogPortNotAvailable(strNative);
    return call;
}

bool ReleasePort(const char* strNative, int iPortId)
{
    if (PortTable::Release(iPortId))
        return true;
    LogPortNotAvailable(strNative);
    return false;
}
