// The Windows log set-up native. Once a file set-up has written its first line, Java's
// further set-ups change nothing until the library is loaded again; until then each one
// replaces the last and writes the DLL's banner, in one step.

#include "JniSupport.h"
#include "LogBanner.h"
#include "LogSetup.h"
#include "com_kv_services_nat_nativef.h"

#include <string>

extern "C" JNIEXPORT void JNICALL Java_com_kv_services_nat_nativef_SetLogType(JNIEnv* env, jclass, jint jLogType,
                                                                              jboolean jEnable, jstring jFolder)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_SetLogType";

    // A folder Java gave but the VM could not hand out (its OutOfMemoryError pending) is no
    // set-up: going on without it would turn logging off until the library is loaded again.
    // A null folder goes on without one, as it always has.
    std::string strFolder;
    if (jFolder != nullptr && !JniSupport::CopyString(env, jFolder, strFolder))
        return;
    SetLogEnableBeforeFirstFileLine(static_cast<unsigned long>(jLogType), JniSupport::IsTrue(jEnable),
                                    jFolder != nullptr ? strFolder.c_str() : nullptr, kNative, LogBannerTexts());
}
