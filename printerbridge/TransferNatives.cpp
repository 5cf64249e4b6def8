// The transfer natives: WriteToDevice sends a Java byte array to an open port,
// ReadFromDevice collects the printer's answer, each by the rules of the system the library
// is built for (TRANSFER_RULES).

#include "SystemContract.h"
#include "TransferSteps.h"
#include "com_kv_services_nat_nativef.h"

extern "C" JNIEXPORT jint JNICALL Java_com_kv_services_nat_nativef_WriteToDevice(JNIEnv* env, jclass, jint jPortId,
                                                                                 jbyteArray jData)
{
    return WriteToPort(env, "Java_com_kv_services_nat_nativef_WriteToDevice", jPortId, jData, TRANSFER_RULES);
}

extern "C" JNIEXPORT jintArray JNICALL Java_com_kv_services_nat_nativef_ReadFromDevice(JNIEnv* env, jclass,
                                                                                       jint jPortId, jint jExpected)
{
    return ReadFromPort(env, "Java_com_kv_services_nat_nativef_ReadFromDevice", jPortId, jExpected, TRANSFER_RULES);
}
