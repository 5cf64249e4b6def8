// The Linux transfer natives (Windows: windows/TransferNatives.cpp): WriteToDevice sends a Java byte array to an open port,
// ReadFromDevice collects the printer's answer. A failed transfer closes the device but
// leaves the port in its slot until CloseDevice; the next transfer may open it again.

#include "CLog.h"
#include "JniSupport.h"
#include "TransferSteps.h"
#include "com_kv_services_nat_nativef.h"

extern "C" JNIEXPORT jint JNICALL Java_com_kv_services_nat_nativef_WriteToDevice(JNIEnv* env, jclass, jint jPortId,
                                                                                 jbyteArray jData)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_WriteToDevice";
    // A write fails when the transport raised the flag or moved another count.
    return WriteToPort(env, kNative, jPortId, jData,
                       [env](PortTable::PortCall& port, unsigned long w, jsize n, unsigned long dwErr) -> jint {
                           if (dwErr != 0 || w != static_cast<unsigned long>(n)) {
                               // Error1: the transport reported a failure; Error2: it moved another count.
                               CCLog::WriteLogP(kNative, "ERROR: Write Error%d(%d/%d)(%s)!", dwErr != 0 ? 1 : 2,
                                                static_cast<int>(w), n, port->GetLastError());
                               CCLog::WriteLogP(kNative, "Write error: %s", port->GetSystemError());
                               JniSupport::FailNative(env, kNative, nullptr, port->GetLastError());
                               port.CloseAfterFailure();
                               return 0;
                           }
                           CCLog::WriteLog(kNative, "End");
                           return static_cast<jint>(w);
                       });
}

extern "C" JNIEXPORT jintArray JNICALL Java_com_kv_services_nat_nativef_ReadFromDevice(JNIEnv* env, jclass,
                                                                                       jint jPortId, jint jExpected)
{
    return ReadFromPort(env, "Java_com_kv_services_nat_nativef_ReadFromDevice", jPortId, jExpected, LINUX_ANSWER_RULES,
                        true);
}
