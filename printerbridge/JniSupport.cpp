/*
 * JNI glue for the natives' failures and String arguments. Fail logs the reason, throws the named
 * Java exception, then logs the exit line. BeginWithSerialNumber calls TakeUpperCasedArgument,
 * which calls TakeStringArgument, which calls CopyString. Each step returns false as soon as a
 * failure has been reported or an exception is pending.
 */
#include "JniSupport.h"

#include "CGenericFunctions.h"
#include "CLog.h"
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
    // ThrowNew expects modified UTF-8, so the message is sanitized first. The class reference is
    // freed after the exception is raised.
    env->ThrowNew(cls, ModifiedUtf8::Sanitize(strMessage).c_str());
    env->DeleteLocalRef(cls);
}

void Fail(JNIEnv* env, const char* strNative, const char* strLogged, const char* strClass, const char* strMessage)
{
    if (strLogged != nullptr)
        CCLog::WriteLog(strNative, strLogged);
    Throw(env, strClass, strMessage);
    // Logged even when FindClass failed and the VM's own error is pending instead.
    CCLog::WriteLog(strNative, "Exit For Exception");
}
}  // namespace

void FailNative(JNIEnv* env, const char* strNative, const char* strLogged, const char* strMessage)
{
    Fail(env, strNative, strLogged, "java/lang/Exception", strMessage);
}

void FailNullArgument(JNIEnv* env, const char* strNative, const char* strLogged, const char* strMessage)
{
    Fail(env, strNative, strLogged, "java/lang/NullPointerException", strMessage);
}

bool TakeStringArgument(JNIEnv* env, const char* strNative, jstring jString, const char* strNullLogged,
                        const char* strNullMessage, std::string& strOut)
{
    if (jString == nullptr) {
        FailNullArgument(env, strNative, strNullLogged, strNullMessage);
        return false;
    }
    if (!CopyString(env, jString, strOut)) {
        CCLog::WriteLog(strNative, "Exit For Exception");  // the VM left its OutOfMemoryError pending
        return false;
    }
    return true;
}

bool TakeUpperCasedArgument(JNIEnv* env, const char* strNative, jstring jString, const char* strNullLogged,
                            const char* strNullMessage, std::string& strOut)
{
    if (!TakeStringArgument(env, strNative, jString, strNullLogged, strNullMessage, strOut))
        return false;
    // The copy is upper-cased in place through data().
    GenericFunctions::ToUpper(strOut.data());
    return true;
}

bool BeginWithSerialNumber(JNIEnv* env, const char* strNative, jstring jSerial, std::string& strSerial)
{
    CCLog::WriteLog(strNative, "Begin");
    return TakeUpperCasedArgument(env, strNative, jSerial, "ERROR: Serial number is null!", "Serial number is null",
                                  strSerial);
}

bool CopyString(JNIEnv* env, jstring jString, std::string& strOut)
{
    // Cleared first, so every false return leaves strOut empty.
    strOut.clear();
    if (jString == nullptr)
        return false;
    const char* strChars = env->GetStringUTFChars(jString, nullptr);
    if (strChars == nullptr)
        return false;
    // The characters are copied before they are given back, because they are no longer valid after
    // ReleaseStringUTFChars.
    strOut = strChars;
    env->ReleaseStringUTFChars(jString, strChars);
    return true;
}
}  // namespace JniSupport
