// The Windows close native: frees the port's slot, closes the port and lets the object go.
// Unlike the Linux one it logs the identifier it was given.

#include "CLog.h"
#include "PortLookup.h"
#include "PortTable.h"

#include <jni.h>

extern "C" JNIEXPORT void JNICALL Java_com_kv_services_nat_nativef_CloseDevice(JNIEnv*, jobject, jint jPortId)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_CloseDevice";
    CCLog::WriteLog(kNative, "Begin");
    CCLog::WriteLogP(kNative, "Port ID:%d", jPortId);
    // The slot is freed first, so two closes of one identifier can never both reach the
    // same port; the port goes once no call uses it any more.
    if (!PortTable::Release(jPortId)) {
        LogPortNotAvailable(kNative);
        return;
    }
    CCLog::WriteLog(kNative, "End");
}
