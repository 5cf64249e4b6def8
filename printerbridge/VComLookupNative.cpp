// The virtual-COM lookup native on Linux (Windows: windows/VComLookupNative.cpp): finds the
// tty of a USB printer presenting itself as a virtual COM port, as sysfs tells it
// (CComPortUsb::FindDevFromVComSN).

#include "CLog.h"
#include "JniSupport.h"
#include "ModifiedUtf8.h"
#include "com_kv_services_nat_nativef.h"
#include "ports/ComPortUsb.h"

#include <string>

namespace
{
const char* const kVComDriver = "kestavvcom";
}  // namespace

extern "C" JNIEXPORT jstring JNICALL Java_com_kv_services_nat_nativef_GetComPortFromUSBSN(JNIEnv* env, jclass,
                                                                                          jstring jSerial)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_GetComPortFromUSBSN";
    std::string strSerial;
    if (!JniSupport::BeginWithSerialNumber(env, kNative, jSerial, strSerial))
        return nullptr;
    CCLog::WriteLogP(kNative, "Searching USB DEVICE USB SN:%s", strSerial.c_str());

    char strDevPath[CComPortUsb::TEXT_SIZE] = "";
    if (CComPortUsb::FindDevFromVComSN(kVComDriver, strSerial.c_str(), strDevPath)) {
        CCLog::WriteLogP(kNative, "Dev found=%s", strDevPath);
        // The tty name comes from sysfs; the JVM takes only modified UTF-8.
        return env->NewStringUTF(ModifiedUtf8::Sanitize(strDevPath).c_str());
    }
    JniSupport::FailNative(env, kNative, "ERROR: Device not found!", "Device not found!");
    return nullptr;
}
