// The Windows transfer natives. Unlike Linux, a failed transfer never closes the port: it
// stays registered and as its transport left it. A write is judged by its count alone, and
// the read loop follows the Windows rules (WINDOWS_ANSWER_RULES) on the system's tick.

#include "CLog.h"
#include "JniSupport.h"
#include "TransferSteps.h"
#include "com_kv_services_nat_nativef.h"

extern "C" JNIEXPORT jint JNICALL Java_com_kv_services_nat_nativef_WriteToDevice(JNIEnv* env, jclass, jint jPortId,
                                                                                 jbyteArray jData)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_WriteToDevice";
    // Every byte written is a success, whatever the transport did with the flag.
    return WriteToPort(env, kNative, jPortId, jData,
                       [env](PortTable::PortCall& port, unsigned long w, jsize n, unsigned long) -> jint {
                           if (w != static_cast<unsigned long>(n)) {
                               CCLog::WriteLogP(kNative, "ERROR: Write Error(%d/%d)(%s)!", static_cast<int>(w), n,
                                                port->GetLastError());
                               JniSupport::FailNative(env, kNative, nullptr, port->GetLastError());
                               return 0;
                           }
                           CCLog::WriteLog(kNative, "End");
                           return static_cast<jint>(w);
                       });
}

extern "C" JNIEXPORT jintArray JNICALL Java_com_kv_services_nat_nativef_ReadFromDevice(JNIEnv* env, jclass,
                                                                                       jint jPortId, jint jExpected)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_ReadFromDevice";
    CCLog::WriteLog(kNative, "Begin");
    return ReadFromPort(env, kNative, jPortId, jExpected, WINDOWS_ANSWER_RULES, false);
}
