// A test-only JNI library that hands records straight to the result builder, for records
// whose scan has no native of its own yet.

#include "DeviceRecords.h"
#include "java/JFiller.h"

#include <jni.h>

#include <string>
#include <vector>

namespace
{
// Copies element i of a Java array of byte arrays into a string of the same length, byte for byte,
// and drops the local reference so that a long loop does not fill the JNI local reference table.
std::string Bytes(JNIEnv* env, jobjectArray jArray, jsize i)
{
    auto jBytes = static_cast<jbyteArray>(env->GetObjectArrayElement(jArray, i));
    // For an empty array the string has size 0, and &text[0] is still valid for a copy of zero
    // bytes.
    std::string text(static_cast<size_t>(env->GetArrayLength(jBytes)), '\0');
    env->GetByteArrayRegion(jBytes, 0, static_cast<jsize>(text.size()), reinterpret_cast<jbyte*>(&text[0]));
    env->DeleteLocalRef(jBytes);
    return text;
}
}  // namespace

// Builds one record per element of jAddresses, so jNames needs at least as many elements. Each
// record gets port 9100, as a parsed search answer does. The records go straight to CJFiller,
// which builds the Java result.
extern "C" JNIEXPORT jobject JNICALL Java_com_kv_config_FillerProbe_ethDevices(JNIEnv* env, jclass,
                                                                             jobjectArray jAddresses,
                                                                             jobjectArray jNames)
{
    const jsize n = env->GetArrayLength(jAddresses);
    std::vector<ETHDeviceStruct> records(static_cast<size_t>(n));
    for (jsize i = 0; i < n; ++i) {
        CopyToField(records[i].cIPAddress, Bytes(env, jAddresses, i).c_str());
        CopyToField(records[i].cDeviceName, Bytes(env, jNames, i).c_str());
        records[i].dwIPPort = 9100;
    }
    return CJFiller::CreateRetDataClassETHDeviceStructArray(env, "com/kv/config/RetData", "com/kv/config/ETHDevice",
                                                            records.data(), static_cast<uint32_t>(n), 0);
}
