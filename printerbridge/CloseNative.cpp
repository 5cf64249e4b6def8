// The native that closes a port and frees its identifier.

#include "CLog.h"
#include "PortLookup.h"
#include "PortTable.h"
#include "com_kv_services_nat_nativef.h"

extern "C" JNIEXPORT void JNICALL Java_com_kv_services_nat_nativef_CloseDevice(JNIEnv*, jclass, jint jPortId)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_CloseDevice";
    CCLog::WriteLog(kNative, "begin");
    // A transfer running on the port meanwhile is ended, not waited out: a watchdog thread
    // that closes a hung port must get it back.
    if (!PortTable::Release(jPortId)) {
        LogPortNotAvailable(kNative);
        return;
    }
    CCLog::WriteLog(kNative, "end");
}
