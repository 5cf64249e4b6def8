// The Windows close native: frees the port's slot, closes the port and lets the object go.
// Unlike the Linux one it logs the identifier it was given.

#include "CLog.h"
#include "PortLookup.h"
#include "com_kv_services_nat_nativef.h"

extern "C" JNIEXPORT void JNICALL Java_com_kv_services_nat_nativef_CloseDevice(JNIEnv*, jclass, jint jPortId)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_CloseDevice";
    CCLog::WriteLog(kNative, "Begin");
    CCLog::WriteLogP(kNative, "Port ID:%d", jPortId);
    if (!ReleasePort(kNative, jPortId))
        return;
    CCLog::WriteLog(kNative, "End");
}
