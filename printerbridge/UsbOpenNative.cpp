// The natives of the USB transport: opening a printer by its USB serial number, and
// finding the tty of a printer that presents itself as a virtual COM port.

#include "CGenericFunctions.h"
#include "CLog.h"
#include "JniSupport.h"
#include "ModifiedUtf8.h"
#include "OpenPort.h"
#include "ports/ComPortUsb.h"

#include <jni.h>

#include <memory>
#include <string>

namespace
{
const char* const kVComDriver = "kestavvcom";

// The serial number as an upper-cased copy of the Java string. False, with an exception
// pending and "Exit For Exception" logged, when there is none.
bool TakeSerialNumber(JNIEnv* env, const char* strNative, jstring jSerial, std::string& strSerial)
{
    if (jSerial == nullptr) {
        CCLog::WriteLog(strNative, "ERROR: Serial number is null!");
        JniSupport::ThrowNullPointerException(env, "Serial number is null");
        CCLog::WriteLog(strNative, "Exit For Exception");
        return false;
    }
    if (!JniSupport::CopyString(env, jSerial, strSerial)) {
        CCLog::WriteLog(strNative, "Exit For Exception");  // the VM left its OutOfMemoryError pending
        return false;
    }
    GenericFunctions::ToUpper(strSerial.data());
    return true;
}
}  // namespace

extern "C" JNIEXPORT jint JNICALL Java_com_kv_services_nat_nativef_OpenUSBPrinterFromSN(JNIEnv* env, jobject,
                                                                                       jstring jSerial)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_OpenUSBPrinterFromSN";
    CCLog::WriteLog(kNative, "Begin");
    std::string strSerial;
    if (!TakeSerialNumber(env, kNative, jSerial, strSerial))
        return 0;
    CCLog::WriteLogP(kNative, "Open USB DEVICE USB SN:%s", strSerial.c_str());

    const OpenSteps steps{[&](CComPort& port) { return port.InitUSBSN(strSerial.c_str()); },
                          "ERROR: Device not found", true, "ERROR: Open Device Error"};
    return OpenPort(env, kNative, std::make_unique<CComPortUsb>(), steps);
}

extern "C" JNIEXPORT jstring JNICALL Java_com_kv_services_nat_nativef_GetComPortFromUSBSN(JNIEnv* env, jobject,
                                                                                         jstring jSerial)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_GetComPortFromUSBSN";
    CCLog::WriteLog(kNative, "Begin");
    std::string strSerial;
    if (!TakeSerialNumber(env, kNative, jSerial, strSerial))
        return nullptr;
    CCLog::WriteLogP(kNative, "Searching USB DEVICE USB SN:%s", strSerial.c_str());

    char strDevPath[CComPortUsb::TEXT_SIZE] = "";
    if (CComPortUsb::FindDevFromVComSN(kVComDriver, strSerial.c_str(), strDevPath)) {
        CCLog::WriteLogP(kNative, "Dev found=%s", strDevPath);
        // The tty name comes from sysfs; the JVM takes only modified UTF-8.
        return env->NewStringUTF(ModifiedUtf8::Sanitize(strDevPath).c_str());
    }
    CCLog::WriteLog(kNative, "ERROR: Device not found!");
    JniSupport::ThrowException(env, "Device not found!");
    CCLog::WriteLog(kNative, "Exit For Exception");
    return nullptr;
}
