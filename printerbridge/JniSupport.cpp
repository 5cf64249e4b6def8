#include "JniSupport.h"

#include "ModifiedUtf8.h"

namespace JniSupport
{
void ThrowException(JNIEnv* env, const char* strMessage)
{
    jclass cls = env->FindClass("java/lang/Exception");
    if (cls == nullptr)
        return;  // FindClass left its own error pending
    env->ThrowNew(cls, ModifiedUtf8::Sanitize(strMessage).c_str());
    env->DeleteLocalRef(cls);
}

bool CopyString(JNIEnv* env, jstring jString, std::string& strOut)
{
    strOut.clear();
    if (jString == nullptr)
        return false;
    const char* strChars = env->GetStringUTFChars(jString, nullptr);
    if (strChars == nullptr)
        return false;
    strOut = strChars;
    env->ReleaseStringUTFChars(jString, strChars);
    return true;
}
}  // namespace JniSupport
