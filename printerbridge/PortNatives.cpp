// The port natives every transport shares: discard a port's pending output or input, set
// its time-outs. The open natives live beside this file, one per transport, and the close
// native, whose log differs between the systems, in CloseDeviceNative.cpp.

#include "CLog.h"
#include "PortLookup.h"
#include "com_kv_services_nat_nativef.h"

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

// strWay is "TX" or "RX".
void SetTimeout(const char* strNative, const char* strWay, jint jPortId, jint jMilliseconds,
                void (CComPort::*pfnSet)(int))
{
    CCLog::WriteLog(strNative, "Begin");
    CCLog::WriteLogP(strNative, "Set %s Timeout: %d", strWay, jMilliseconds);
    OnPort(strNative, jPortId, [&](CComPort& port) { (port.*pfnSet)(jMilliseconds); });
}
}  // namespace

extern "C" JNIEXPORT void JNICALL Java_com_kv_services_nat_nativef_ClearPipeTX(JNIEnv*, jclass, jint jPortId)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_ClearPipeTX";
    CCLog::WriteLog(kNative, "Begin");
    OnPort(kNative, jPortId, [](CComPort& port) { port.CleanTX(); });
}

extern "C" JNIEXPORT void JNICALL Java_com_kv_services_nat_nativef_ClearPipeRX(JNIEnv*, jclass, jint jPortId)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_ClearPipeRX";
    CCLog::WriteLog(kNative, "Begin");
    OnPort(kNative, jPortId, [](CComPort& port) { port.CleanRX(); });
}

extern "C" JNIEXPORT void JNICALL Java_com_kv_services_nat_nativef_SetTimeoutTX(JNIEnv*, jclass, jint jPortId,
                                                                                jint jMilliseconds)
{
    SetTimeout("Java_com_kv_services_nat_nativef_SetTimeoutTX", "TX", jPortId, jMilliseconds, &CComPort::SetTimeoutTX);
}

extern "C" JNIEXPORT void JNICALL Java_com_kv_services_nat_nativef_SetTimeoutRX(JNIEnv*, jclass, jint jPortId,
                                                                                jint jMilliseconds)
{
    SetTimeout("Java_com_kv_services_nat_nativef_SetTimeoutRX", "RX", jPortId, jMilliseconds, &CComPort::SetTimeoutRX);
}
