// The Windows native that names the COM port of a USB printer on the virtual-COM driver.
// Unlike the Linux one it returns the port's name, such as COM7, and tells a miss by null
// alone: it never throws.

#include "CGenericFunctions.h"
#include "CLog.h"
#include "JniSupport.h"
#include "ModifiedUtf8.h"
#include "VComLookup.h"
#include "com_kv_services_nat_nativef.h"

#include <sstream>
#include <string>

extern "C" JNIEXPORT jstring JNICALL Java_com_kv_services_nat_nativef_GetComPortFromUSBSN(JNIEnv* env, jclass,
                                                                                          jstring jSerial)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_GetComPortFromUSBSN";
    CCLog::WriteLog(kNative, "Begin");
    std::string strSerial;
    if (jSerial == nullptr) {
        CCLog::WriteLog(kNative, "ERROR: Serial number is null!");
        return nullptr;
    }
    if (!JniSupport::CopyString(env, jSerial, strSerial))
        return nullptr;  // the VM left its OutOfMemoryError pending
    GenericFunctions::ToUpper(strSerial.data());
    CCLog::WriteLogP(kNative, "Usb SN:%s", strSerial.c_str());

    std::string strPorts;
    if (!VComLookup::GetComPortList(strPorts) || strPorts.empty())
        return nullptr;

    jstring jPort = nullptr;
    std::istringstream ports(strPorts);
    std::string strPort;
    while (std::getline(ports, strPort, '|')) {
        if (strPort.empty())
            continue;
        std::string strPortSerial = VComLookup::GetUsbSerialFromComPort(strPort);
        if (strPortSerial.empty())
            continue;
        GenericFunctions::ToUpper(strPortSerial.data());
        if (strPortSerial == strSerial) {
            CCLog::WriteLogP(kNative, "Com port found: %s", strPort.c_str());
            // The name comes from the registry; the JVM takes only modified UTF-8.
            jPort = env->NewStringUTF(ModifiedUtf8::Sanitize(strPort.c_str()).c_str());
            break;
        }
    }
    CCLog::WriteLog(kNative, "End");
    return jPort;
}
