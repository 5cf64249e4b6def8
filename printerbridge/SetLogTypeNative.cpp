// The log set-up native on Linux (Windows: windows/SetLogTypeNative.cpp). Every call
// replaces the set-up and writes the library's banner.

#include "CLog.h"
#include "JniSupport.h"
#include "LogLine.h"
#include "Version.h"
#include "com_kv_services_nat_nativef.h"

#include <string>

extern "C" JNIEXPORT void JNICALL Java_com_kv_services_nat_nativef_SetLogType(JNIEnv* env, jclass, jint jLogType,
                                                                              jboolean jEnable, jstring jFolder)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_SetLogType";
    static const char* const kStars = "*****************************************";

    std::string strFolder;
    const char* pFolder = "";
    // Only the file log type reads the folder. A folder that cannot be copied reaches SetLogEnable
    // as nullptr, while every other type gets an empty string.
    if (static_cast<unsigned long>(jLogType) == LogLine::TYPE_FILE)
        pFolder = JniSupport::CopyString(env, jFolder, strFolder) ? strFolder.c_str() : nullptr;

    // The set-up is replaced before the banner is written, so the banner goes to the log just
    // configured, including when logging was just disabled or moved to another folder.
    CCLog::SetLogEnable(static_cast<unsigned long>(static_cast<long>(jLogType)), JniSupport::IsTrue(jEnable), pFolder);
    CCLog::WriteLog(kNative, kStars);
    CCLog::WriteLogP(kNative, "            SO Version: %s", PRINTERBRIDGE_VERSION);
    CCLog::WriteLog(kNative, kStars);
}
