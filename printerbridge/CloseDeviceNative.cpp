// The close native on Linux (Windows: windows/CloseDeviceNative.cpp): frees the port's
// identifier and closes the port. Its two progress lines are in lower case on Linux.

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
