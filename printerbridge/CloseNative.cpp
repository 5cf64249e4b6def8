// The native that closes a port and frees its identifier.

#include "CLog.h"
#include "PortLookup.h"
#include "PortTable.h"
#include "com_kv_services_nat_nativef.h"

extern "C" JNIEXPORT void JNICALL Java_com_kv_services_nat_nativef_CloseDevice(JNIEnv*, jclass, jint jPortId)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_CloseDevice";
    CCLog::WriteLog(kNative, "begin");
    // Taking the port out of its slot first means two closes of one identifier can never
    // both reach the same object.
    CComPort* pPort = PortTable::Unregister(jPortId);
    if (pPort == nullptr) {
        LogPortNotAvailable(kNative);
        return;
    }
    pPort->Close();
    delete pPort;
    CCLog::WriteLog(kNative, "end");
}
