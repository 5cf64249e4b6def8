// Library start-up and the logging native. The port, transfer and text natives live in
// the files beside this one.

#include "CLog.h"
#include "JniSupport.h"
#include "LoadHooks.h"
#include "LogLine.h"
#include "PortTable.h"
#include "Version.h"
#include "com_kv_services_nat_nativef.h"

#include <string>

// The loader's constructor empties the port table before Java can call any native. The
// JVM's own load hook, JNI_OnLoad, would run only when a JVM loads the library; the
// constructor runs whoever loads it (the tests' programs too) and keeps the library free
// of a JNI load hook. The destructor deliberately does nothing: ports still open at unload
// stay open until the process ends.
extern "C" __attribute__((constructor, visibility("default"))) void printerbridge_load() { PortTable::Clear(); }

extern "C" __attribute__((destructor, visibility("default"))) void printerbridge_unload() {}

extern "C" JNIEXPORT void JNICALL Java_com_kv_services_nat_nativef_SetLogType(JNIEnv* env, jclass, jint jLogType,
                                                                              jboolean jEnable, jstring jFolder)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_SetLogType";
    static const char* const kStars = "*****************************************";

    std::string strFolder;
    const char* pFolder = "";
    if (static_cast<unsigned long>(jLogType) == LogLine::TYPE_FILE)
        pFolder = JniSupport::CopyString(env, jFolder, strFolder) ? strFolder.c_str() : nullptr;

    CCLog::SetLogEnable(static_cast<unsigned long>(static_cast<long>(jLogType)), JniSupport::IsTrue(jEnable), pFolder);
    CCLog::WriteLog(kNative, kStars);
    CCLog::WriteLogP(kNative, "            SO Version: %s", PRINTERBRIDGE_VERSION);
    CCLog::WriteLog(kNative, kStars);
}
