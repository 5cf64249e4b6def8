// The natives of com.kv.config.nat. Each runs one scan at most, hands the records it
// filled to CJFiller and returns one com/kv/config/RetData; nothing but the log settings
// outlives a call. None throws: a scan that fails or finds nothing gives an empty array,
// and only a missing Java class or member gives null, with the JVM's exception pending.

#include "JFiller.h"
#include "Version.h"
#include "com_kv_config_nat.h"
#include "communicationPorts/CPortCom.h"
#include "communicationPorts/CPortEth.h"
#include "communicationPorts/CPortUsb.h"
#include "log/CLog.h"
#include "printerbridge/LogLine.h"

#include <unistd.h>

#include <list>
#include <string>
#include <vector>

namespace
{
// These are JNI class names with slashes. RESULT_CLASS is the object every native returns; the
// other four are the element classes of the arrays.
const char* const RESULT_CLASS = "com/kv/config/RetData";
const char* const USB_DEVICE_CLASS = "com/kv/config/USBDevice";
const char* const ETH_DEVICE_CLASS = "com/kv/config/ETHDevice";
const char* const COM_PORT_CLASS = "com/kv/config/COMPort";
const char* const VIRTUAL_COM_DEVICE_CLASS = "com/kv/config/VirtualCOMDevice";
// Only the virtual COM scan uses this; it is handed as the driver name to
// PortUsb::EnumUSBDevicesVCom.
const char* const VIRTUAL_COM_DRIVER = "zelnix";
// A relative folder, so the log lands in the process's current directory. Init also returns this
// text to Java.
const char* const LOG_FOLDER = "./";
const char* const STARS = "*****************************************";
// This is the only error value handed to CJFiller, so every result carries 0, even when a scan
// found nothing.
constexpr int dwErrorRet = 0;

// Any verbosity above 0 turns on file logging with the enable flag set, so 1 and 5 log alike; 0 or
// less turns logging off.
void SetLogLevel(jint jlogVerbosity)
{
    const bool bOn = jlogVerbosity > 0;
    CCLog::SetLogEnable(bOn ? LogLine::TYPE_FILE : LogLine::TYPE_OFF, bOn, LOG_FOLDER);
}
}  // namespace

extern "C" JNIEXPORT jobject JNICALL Java_com_kv_config_nat_getUSBDevices(JNIEnv* env, jclass)
{
    static const char* const kNative = "Java_com_kv_config_nat_getUSBDevices";
    CCLog::WriteLog(kNative, "Begin");
    // The buffer holds dwNumMaxDevices value-initialized records. Only the first n, the count the
    // scan returns, are logged and handed on.
    std::vector<USBDeviceStruct> records(dwNumMaxDevices);
    const uint32_t n = PortUsb::EnumUSBDevicesPrinters(records.data());
    CCLog::WriteLogP(kNative, "Found %u devices", n);
    for (uint32_t i = 0; i < n; ++i) {
        CCLog::WriteLogP(kNative, "USB Printer %u:", i);
        // The IDs are shown as at least four hex digits, e.g. 0x1A2B becomes " VID=0x1A2B".
        CCLog::WriteLogP(kNative, " VID=0x%04X", records[i].wVID);
        CCLog::WriteLogP(kNative, " PID=0x%04X", records[i].wPID);
        CCLog::WriteLogP(kNative, " SN=%s", records[i].cSerialNumber);
    }
    // The result may be null with a Java exception pending. The End line is still logged, since
    // logging makes no JNI call, and returning null lets the JVM throw it.
    jobject result = CJFiller::CreateRetDataClassUSBDeviceStructArray(env, RESULT_CLASS, USB_DEVICE_CLASS,
                                                                      records.data(), n, dwErrorRet);
    CCLog::WriteLog(kNative, "End");
    return result;
}

// The search time is taken as the unsigned 32 bits Java passes: -1 searches for about
// 49.7 days, while the log shows the number Java gave.
extern "C" JNIEXPORT jobject JNICALL Java_com_kv_config_nat_getETHDevices(JNIEnv* env, jclass, jint jdwSearchTimeout)
{
    static const char* const kNative = "Java_com_kv_config_nat_getETHDevices";
    CCLog::WriteLogP(kNative, "Begin (SearchTimeout=%d)", static_cast<int>(jdwSearchTimeout));
    const uint32_t dwSearchTimeout = static_cast<uint32_t>(jdwSearchTimeout);
    std::vector<ETHDeviceStruct> records(dwNumMaxDevices);
    // The scan gets the time-out already reinterpreted as unsigned.
    const uint32_t n = PortEth::EnumEthDevices(dwSearchTimeout, records.data());
    CCLog::WriteLogP(kNative, "Found %u devices", n);
    for (uint32_t i = 0; i < n; ++i) {
        CCLog::WriteLogP(kNative, "ETH Device %u:", i);
        CCLog::WriteLogP(kNative, " IP=%s PORT:%u", records[i].cIPAddress, records[i].dwIPPort);
        CCLog::WriteLogP(kNative, " NAME=%s", records[i].cDeviceName);
    }
    jobject result = CJFiller::CreateRetDataClassETHDeviceStructArray(env, RESULT_CLASS, ETH_DEVICE_CLASS,
                                                                      records.data(), n, dwErrorRet);
    CCLog::WriteLog(kNative, "End");
    return result;
}

extern "C" JNIEXPORT jobject JNICALL Java_com_kv_config_nat_getCOMPorts(JNIEnv* env, jclass)
{
    static const char* const kNative = "Java_com_kv_config_nat_getCOMPorts";
    CCLog::WriteLog(kNative, "Begin");
    // This scan has no fixed maximum: the records are sized to the list, so every path found is
    // passed on. An empty list gives an array of length 0.
    std::list<std::string> list = PortCom::getComList();
    const uint32_t dwNumPorts = static_cast<uint32_t>(list.size());
    std::vector<COMPortStruct> records(dwNumPorts);
    uint32_t i = 0;
    for (const std::string& strPath : list)
        CopyToField(records[i++].cCOMPort, strPath.c_str());
    CCLog::WriteLogP(kNative, "Found %u COM Ports", dwNumPorts);
    // i is reused from the copy loop and reset here.
    for (i = 0; i < dwNumPorts; ++i) {
        CCLog::WriteLogP(kNative, "COM Port %u:", i);
        CCLog::WriteLogP(kNative, " PATH=%s", records[i].cCOMPort);
    }
    jobject result = CJFiller::CreateRetDataClassCOMPortStructArray(env, RESULT_CLASS, COM_PORT_CLASS, records.data(),
                                                                    dwNumPorts, dwErrorRet);
    CCLog::WriteLog(kNative, "End");
    return result;
}

extern "C" JNIEXPORT jobject JNICALL Java_com_kv_config_nat_getVirtualCOMPorts(JNIEnv* env, jclass)
{
    static const char* const kNative = "Java_com_kv_config_nat_getVirtualCOMPorts";
    CCLog::WriteLog(kNative, "Begin");
    std::vector<VirtualCOMDeviceStruct> records(dwNumMaxDevices);
    // This is the same USB scan code as the printer native, filtered by the driver name.
    const uint32_t n = PortUsb::EnumUSBDevicesVCom(records.data(), VIRTUAL_COM_DRIVER);
    CCLog::WriteLogP(kNative, "Found %u USB VCOM Devices", n);
    for (uint32_t i = 0; i < n; ++i) {
        CCLog::WriteLogP(kNative, "USB VCOM Device %u:", i);
        CCLog::WriteLogP(kNative, " SN=%s", records[i].cSerialNumber);
    }
    jobject result = CJFiller::CreateRetDataClassVirtualCOMDeviceStructArray(
        env, RESULT_CLASS, VIRTUAL_COM_DEVICE_CLASS, records.data(), n, dwErrorRet);
    CCLog::WriteLog(kNative, "End");
    return result;
}

// The version banner is written after the new level is applied. Turning logging off therefore
// writes only the Begin line, under the old settings. Turning it on writes the banner and End but
// not Begin.
extern "C" JNIEXPORT jobject JNICALL Java_com_kv_config_nat_SetLogVerbosity(JNIEnv* env, jclass, jint jlogVerbosity)
{
    static const char* const kNative = "Java_com_kv_config_nat_SetLogVerbosity";
    CCLog::WriteLog(kNative, "Begin");
    SetLogLevel(jlogVerbosity);
    CCLog::WriteLog(kNative, STARS);
    CCLog::WriteLogP(kNative, "            SO Version: %s", PORTSCOUT_VERSION);
    CCLog::WriteLog(kNative, STARS);
    jobject result = CJFiller::CreateGenericReturnErrorClass(env, RESULT_CLASS, dwErrorRet);
    CCLog::WriteLog(kNative, "End");
    return result;
}

// The level is applied first, so the banner and the Begin line are both written under the new
// settings.
extern "C" JNIEXPORT jobject JNICALL Java_com_kv_config_nat_Init(JNIEnv* env, jclass, jint jlogVerbosity)
{
    static const char* const kNative = "Java_com_kv_config_nat_Init";
    SetLogLevel(jlogVerbosity);
    CCLog::WriteLog(kNative, STARS);
    CCLog::WriteLogP(kNative, "            SO Version: %s", PORTSCOUT_VERSION);
    // A user id of 0 means the process runs as root.
    CCLog::WriteLog(kNative, getuid() != 0 ? "            NOT ROOT" : "            ROOT");
    CCLog::WriteLog(kNative, STARS);
    CCLog::WriteLog(kNative, "Begin");
    // The returned text is the log folder, "./" relative to the current directory.
    jobject result = CJFiller::CreateRetDataClassString(env, RESULT_CLASS, LOG_FOLDER, dwErrorRet);
    CCLog::WriteLog(kNative, "End");
    return result;
}

// DeInit changes no state; the log settings stay as the last Init or SetLogVerbosity left them.
extern "C" JNIEXPORT jobject JNICALL Java_com_kv_config_nat_DeInit(JNIEnv* env, jclass)
{
    static const char* const kNative = "Java_com_kv_config_nat_DeInit";
    CCLog::WriteLog(kNative, "Begin");
    jobject result = CJFiller::CreateGenericReturnErrorClass(env, RESULT_CLASS, dwErrorRet);
    CCLog::WriteLog(kNative, "End");
    return result;
}

extern "C" JNIEXPORT jobject JNICALL Java_com_kv_config_nat_getAPIVersion(JNIEnv* env, jclass)
{
    static const char* const kNative = "Java_com_kv_config_nat_getAPIVersion";
    CCLog::WriteLog(kNative, "Begin");
    // This is the same version string the banners log.
    jobject result = CJFiller::CreateRetDataClassString(env, RESULT_CLASS, PORTSCOUT_VERSION, dwErrorRet);
    CCLog::WriteLog(kNative, "End");
    return result;
}
