// The open native of the TCP transport.

#include "CGenericFunctions.h"
#include "CLog.h"
#include "JniSupport.h"
#include "OpenPort.h"
#include "ports/ComPortEth.h"

#include <jni.h>

#include <memory>
#include <string>

extern "C" JNIEXPORT jint JNICALL Java_com_kv_services_nat_nativef_OpenETHERNETDevice(JNIEnv* env, jobject,
                                                                                      jstring jHost, jint jTcpPort)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_OpenETHERNETDevice";
    CCLog::WriteLog(kNative, "Begin");

    if (jHost == nullptr) {
        CCLog::WriteLog(kNative, "ERROR: Host is null!");
        JniSupport::ThrowNullPointerException(env, "Host is null");
        CCLog::WriteLog(kNative, "Exit For Exception");
        return 0;
    }
    std::string strHost;
    if (!JniSupport::CopyString(env, jHost, strHost)) {
        CCLog::WriteLog(kNative, "Exit For Exception");  // the VM left its OutOfMemoryError pending
        return 0;
    }
    GenericFunctions::ToUpper(strHost.data());
    CCLog::WriteLogP(kNative, "Open ETHERNET DEVICE IP:%s PORT:%d", strHost.c_str(), jTcpPort);

    const OpenSteps steps{[&](CComPort& port) { return port.Init(strHost.c_str(), jTcpPort); },
                          "ERROR: Init Port Error", false, "ERROR: Open Port Error"};
    return OpenPort(env, kNative, std::make_unique<CComPortEth>(), steps);
}
