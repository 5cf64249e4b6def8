#include "JniSupport.h"

#include "ModifiedUtf8.h"

namespace JniSupport
{
namespace
{
void Throw(JNIEnv* env, const char* strClass, const char* strMessage)
{
    jclass cls = env->FindClass(strClass);
    if (cls == nullptr)
        return;  // FindClass left its own error pending
    env->ThrowNew(cls, ModifiedUtf8::Sanitize(strMessage).c_str());
    env->DeleteLocalRef(cls);
}
}  // namespace

void ThrowException(JNIEnv* env, const char* strMessage) { Throw(env, "java/lang/Exception", strMessage); }

void ThrowNullPointerException(JNIEnv* env, const char* strMessage)
{
    Throw(env, "java/lang/NullPointerException", strMessage);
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
