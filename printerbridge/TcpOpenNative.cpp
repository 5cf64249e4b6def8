// The open native of the TCP transport.

#include "CLog.h"
#include "JniSupport.h"
#include "OpenPort.h"
#include "SystemContract.h"
#include "com_kv_services_nat_nativef.h"

#include <string>

extern "C" JNIEXPORT jint JNICALL Java_com_kv_services_nat_nativef_OpenETHERNETDevice(JNIEnv* env, jclass,
                                                                                      jstring jHost, jint jTcpPort)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_OpenETHERNETDevice";
    CCLog::WriteLog(kNative, "Begin");

    std::string strHost;
    // The host is upper-cased before it is logged and passed to Init. A null host returns 0 before
    // any port is made.
    if (!JniSupport::TakeUpperCasedArgument(env, kNative, jHost, "ERROR: Host is null!", "Host is null", strHost))
        return 0;
    CCLog::WriteLogP(kNative, "Open ETHERNET DEVICE IP:%s PORT:%d", strHost.c_str(), jTcpPort);

    // The TCP port number reaches Init unchecked here. Each system's Init refuses one outside 1 to
    // 65535 with TcpPortNumber's text.
    const OpenSteps steps{[&](CComPort& port) { return port.Init(strHost.c_str(), jTcpPort); },
                          "ERROR: Init Port Error", false, "ERROR: Open Port Error"};
    // Which TCP transport class opens is the system factory's choice.
    return OpenPort(env, kNative, PortFactory::NewTcpPort(), steps);
}
