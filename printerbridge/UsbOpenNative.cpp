// The native that opens a USB printer by its serial number.

#include "CLog.h"
#include "JniSupport.h"
#include "OpenPort.h"
#include "SystemContract.h"
#include "com_kv_services_nat_nativef.h"

#include <string>

extern "C" JNIEXPORT jint JNICALL Java_com_kv_services_nat_nativef_OpenUSBPrinterFromSN(JNIEnv* env, jclass,
                                                                                        jstring jSerial)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_OpenUSBPrinterFromSN";
    std::string strSerial;
    if (!JniSupport::BeginWithSerialNumber(env, kNative, jSerial, strSerial))
        return 0;
    CCLog::WriteLogP(kNative, "Open USB DEVICE USB SN:%s", strSerial.c_str());

    const OpenSteps steps{[&](CComPort& port) { return port.InitUSBSN(strSerial.c_str()); }, "ERROR: Device not found",
                          PortFactory::CLOSE_AFTER_FAILED_USB_INIT, "ERROR: Open Device Error"};
    return OpenPort(env, kNative, PortFactory::NewUsbPort(), steps);
}
