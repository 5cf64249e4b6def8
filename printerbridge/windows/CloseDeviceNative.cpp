// The Windows close native: closes the port, destroys it and frees its slot. Unlike the
// Linux one it logs the identifier it was given.

#include "CLog.h"
#include "PortLookup.h"
#include "PortTable.h"

#include <jni.h>

extern "C" JNIEXPORT void JNICALL Java_com_kv_services_nat_nativef_CloseDevice(JNIEnv*, jobject, jint jPortId)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_CloseDevice";
    CCLog::WriteLog(kNative, "Begin");
    CCLog::WriteLogP(kNative, "Port ID:%d", jPortId);
    // Taking the port out of its slot first means two closes of one identifier can never
    // both reach the same object.
    CComPort* pPort = PortTable::Unregister(jPortId);
    if (pPort == nullptr) {
        LogPortNotAvailable(kNative);
        return;
    }
    pPort->Close();
    delete pPort;
    CCLog::WriteLog(kNative, "End");
}
