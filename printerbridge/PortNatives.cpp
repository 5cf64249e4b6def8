// The port natives every transport shares: close a port, discard its pending output or
// input, set its time-outs. The open natives live beside this file, one per transport.

#include "CLog.h"
#include "PortLookup.h"
#include "PortTable.h"

#include <jni.h>

namespace
{
// Logs "Port ID:%d", finds the port and runs the operation on it; "End" follows only
// when the identifier named a port.
template <typename Operation>
void OnPort(const char* strNative, jint jPortId, Operation operation)
{
    CCLog::WriteLogP(strNative, "Port ID:%d", jPortId);
    PortTable::PortCall port = UsePort(strNative, jPortId);
    if (!port)
        return;
    operation(*port);
    CCLog::WriteLog(strNative, "End");
}
}  // namespace

extern "C" JNIEXPORT void JNICALL Java_com_kv_services_nat_nativef_CloseDevice(JNIEnv*, jobject, jint jPortId)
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

extern "C" JNIEXPORT void JNICALL Java_com_kv_services_nat_nativef_ClearPipeTX(JNIEnv*, jobject, jint jPortId)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_ClearPipeTX";
    CCLog::WriteLog(kNative, "Begin");
    OnPort(kNative, jPortId, [](CComPort& port) { port.CleanTX(); });
}

extern "C" JNIEXPORT void JNICALL Java_com_kv_services_nat_nativef_ClearPipeRX(JNIEnv*, jobject, jint jPortId)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_ClearPipeRX";
    CCLog::WriteLog(kNative, "Begin");
    OnPort(kNative, jPortId, [](CComPort& port) { port.CleanRX(); });
}

extern "C" JNIEXPORT void JNICALL Java_com_kv_services_nat_nativef_SetTimeoutTX(JNIEnv*, jobject, jint jPortId,
                                                                                jint jMilliseconds)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_SetTimeoutTX";
    CCLog::WriteLog(kNative, "Begin");
    CCLog::WriteLogP(kNative, "Set TX Timeout: %d", jMilliseconds);
    OnPort(kNative, jPortId, [jMilliseconds](CComPort& port) { port.SetTimeoutTX(jMilliseconds); });
}

extern "C" JNIEXPORT void JNICALL Java_com_kv_services_nat_nativef_SetTimeoutRX(JNIEnv*, jobject, jint jPortId,
                                                                                jint jMilliseconds)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_SetTimeoutRX";
    CCLog::WriteLog(kNative, "Begin");
    CCLog::WriteLogP(kNative, "Set RX Timeout: %d", jMilliseconds);
    OnPort(kNative, jPortId, [jMilliseconds](CComPort& port) { port.SetTimeoutRX(jMilliseconds); });
}
