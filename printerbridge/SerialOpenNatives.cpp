// The two natives that open an RS-232 port. Whether the port name is upper-cased first is
// the system's rule (PortFactory): Linux passes it as Java gave it, and its transport maps
// DOS-style names itself.

#include "CLog.h"
#include "JniSupport.h"
#include "OpenPort.h"
#include "SystemContract.h"
#include "com_kv_services_nat_nativef.h"

#include <string>

namespace
{
// The arguments of both serial open natives. The plain open passes 0 as jSettings and false as
// bLogSettings, so its log line carries no settings word.
struct SerialOpenRequest
{
    jstring jPort;
    jint jBaudrate;
    jint jFlowControl;
    jboolean jVirtualPort;
    jint jSettings;
    bool bLogSettings;  // whether the request line shows the settings word
};

// The body of both natives. It takes the port name, logs the request and hands Init's arguments to
// OpenPort with a new port from the system's factory. It returns 0, with no port made, when the
// name cannot be taken.
jint OpenRs232(JNIEnv* env, const char* strNative, const SerialOpenRequest& request)
{
    CCLog::WriteLog(strNative, "Begin");

    std::string strPort;
    // Both helpers take the same arguments, so PortFactory's flag picks one and the call below
    // serves either rule.
    const auto fnTake =
        PortFactory::UPPER_CASE_SERIAL_PORT_NAMES ? JniSupport::TakeUpperCasedArgument : JniSupport::TakeStringArgument;
    if (!fnTake(env, strNative, request.jPort, "ERROR: Port name is null!", "Port name is null", strPort))
        return 0;
    // The JNI boolean is turned into 1 or 0 once, so the log line and Init see the same flag
    // value.
    const CComPort::VirtualPortFlag wVirtualPort = JniSupport::IsTrue(request.jVirtualPort) ? 1 : 0;

    if (request.bLogSettings)
        CCLog::WriteLogP(strNative, "Open RS232 DEVICE Port:%s Baudrate:%d Flow:%d IsVirtualPort:%d ComSettings:0x%08X",
                         strPort.c_str(), request.jBaudrate, request.jFlowControl, wVirtualPort,
                         static_cast<unsigned>(request.jSettings));
    else
        CCLog::WriteLogP(strNative, "Open RS232 DEVICE Port:%s Baudrate:%d Flow:%d IsVirtualPort:%d", strPort.c_str(),
                         request.jBaudrate, request.jFlowControl, wVirtualPort);

    // The lambda captures strPort and request by reference. It is only valid while OpenPort runs,
    // which finishes before this function returns. The settings word reaches Init even for the
    // plain open, where it is 0.
    const OpenSteps steps{[&](CComPort& port) {
                              return port.Init(strPort.c_str(), request.jBaudrate, request.jFlowControl, wVirtualPort,
                                               request.jSettings);
                          },
                          "ERROR: Init Port Error", false, "ERROR: Open Port Error"};
    return OpenPort(env, strNative, PortFactory::NewSerialPort(), steps);
}
}  // namespace

// The unnamed jobject argument is not read.
extern "C" JNIEXPORT jint JNICALL Java_com_kv_services_nat_nativef_OpenRS232Device(JNIEnv* env, jclass, jstring jPort,
                                                                                   jint jBaudrate, jobject,
                                                                                   jint jFlowControl,
                                                                                   jboolean jVirtualPort)
{
    return OpenRs232(env, "Java_com_kv_services_nat_nativef_OpenRS232Device",
                     SerialOpenRequest{jPort, jBaudrate, jFlowControl, jVirtualPort, 0, false});
}

// This native behaves like OpenRS232Device, but its settings word is passed to Init and logged as
// eight hex digits.
extern "C" JNIEXPORT jint JNICALL Java_com_kv_services_nat_nativef_OpenRS232DeviceWithSettings(
    JNIEnv* env, jclass, jstring jPort, jint jBaudrate, jobject, jint jFlowControl, jboolean jVirtualPort,
    jint jSettings)
{
    return OpenRs232(env, "Java_com_kv_services_nat_nativef_OpenRS232DeviceWithSettings",
                     SerialOpenRequest{jPort, jBaudrate, jFlowControl, jVirtualPort, jSettings, true});
}
