// The native that closes a port and frees its identifier. Its two progress lines are in
// lower case on Linux.

#include "CLog.h"
#include "PortLookup.h"
#include "com_kv_services_nat_nativef.h"

extern "C" JNIEXPORT void JNICALL Java_com_kv_services_nat_nativef_CloseDevice(JNIEnv*, jclass, jint jPortId)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_CloseDevice";
    CCLog::WriteLog(kNative, "begin");
    if (!ReleasePort(kNative, jPortId))
        return;
    CCLog::WriteLog(kNative, "end");
}
