#include "JFiller.h"

#include "printerbridge/ModifiedUtf8.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>

namespace
{
const char* const STRING_TYPE = "Ljava/lang/String;";

// An object of cls made by its constructor of the given descriptor; null, with the JVM's
// exception pending, when there is none or it throws.
jobject NewObjectOf(JNIEnv* env, jclass cls, const char* strDescriptor, jint iArgument = 0)
{
    jmethodID constructor = env->GetMethodID(cls, "<init>", strDescriptor);
    if (constructor == nullptr)
        return nullptr;
    jobject obj = env->NewObject(cls, constructor, iArgument);
    if (obj != nullptr && env->ExceptionCheck()) {
        env->DeleteLocalRef(obj);
        return nullptr;
    }
    return obj;
}

// A result object with the error value; its class stays in rResultClass for the caller
// to release. Null (and rResultClass released) when either cannot be had.
jobject NewResult(JNIEnv* env, const char* strClassPath, int iErrorValue, jclass& rResultClass)
{
    rResultClass = env->FindClass(strClassPath);
    if (rResultClass == nullptr)
        return nullptr;
    jobject result = NewObjectOf(env, rResultClass, "(I)V", iErrorValue);
    if (result == nullptr) {
        env->DeleteLocalRef(rResultClass);
        rResultClass = nullptr;
    }
    return result;
}

// The end of a builder that sets something on its result: the class reference goes, and so
// does the result when setting failed.
jobject FinishResult(JNIEnv* env, jobject result, jclass resultClass, bool bOk)
{
    env->DeleteLocalRef(resultClass);
    if (bOk)
        return result;
    env->DeleteLocalRef(result);
    return nullptr;
}

// Record fields come from devices and sysfs: read no further than the field and hand
// over only valid modified UTF-8.
template <size_t N>
jstring NewJavaString(JNIEnv* env, const char (&field)[N])
{
    const std::string strText(field, strnlen(field, N));
    return env->NewStringUTF(ModifiedUtf8::Sanitize(strText.c_str()).c_str());
}

bool SetShort(JNIEnv* env, jclass cls, jobject obj, const char* strName, uint16_t wValue)
{
    jfieldID field = env->GetFieldID(cls, strName, "S");
    if (field == nullptr)
        return false;
    // Java has no unsigned short: the same 16 bits, so 0x8000 and above read as negative.
    env->SetShortField(obj, field, static_cast<jshort>(wValue));
    return true;
}

template <size_t N>
bool SetString(JNIEnv* env, jclass cls, jobject obj, const char* strName, const char (&text)[N])
{
    jfieldID field = env->GetFieldID(cls, strName, STRING_TYPE);
    if (field == nullptr)
        return false;
    jstring jText = NewJavaString(env, text);
    if (jText == nullptr)
        return false;
    env->SetObjectField(obj, field, jText);
    env->DeleteLocalRef(jText);
    return true;
}

// One element object: fSetFields sets the record's fields on it and returns false when a
// field lookup fails.
template <class Record, class SetFields>
jobject NewElement(JNIEnv* env, const char* strClassPath, const Record& record, SetFields fSetFields)
{
    jclass cls = env->FindClass(strClassPath);
    if (cls == nullptr)
        return nullptr;
    jobject obj = NewObjectOf(env, cls, "()V");
    if (obj != nullptr && !fSetFields(env, cls, obj, record)) {
        env->DeleteLocalRef(obj);
        obj = nullptr;
    }
    env->DeleteLocalRef(cls);
    return obj;
}

// What an array of each record type takes: the result's setter and the builder of its
// elements. The array builders differ in nothing else.
template <class Record>
struct ArrayOf
{
    const char* strSetter;
    jobject (*pfnElement)(JNIEnv*, const char*, const Record&);
};
constexpr std::tuple<ArrayOf<USBDeviceStruct>, ArrayOf<VirtualCOMDeviceStruct>, ArrayOf<ETHDeviceStruct>,
                     ArrayOf<COMPortStruct>>
    ARRAYS{{"Set_usbDeviceArray", &CJFiller::CreateUSBDeviceClass},
           {"Set_virtualCOMDeviceArray", &CJFiller::CreateVirtualCOMDeviceClass},
           {"Set_ethDeviceArray", &CJFiller::CreateETHDeviceClass},
           {"Set_comPortArray", &CJFiller::CreateCOMPortClass}};
}  // namespace

jobject CJFiller::CreateGenericReturnErrorClass(JNIEnv* env, const char* strClassPath, int iErrorValue)
{
    jclass resultClass = nullptr;
    jobject result = NewResult(env, strClassPath, iErrorValue, resultClass);
    if (result != nullptr)
        env->DeleteLocalRef(resultClass);
    return result;
}

jobject CJFiller::CreateRetDataClassString(JNIEnv* env, const char* strClassPath, const char* strData1, int iErrorValue)
{
    jclass resultClass = nullptr;
    jobject result = NewResult(env, strClassPath, iErrorValue, resultClass);
    if (result == nullptr)
        return nullptr;
    bool bOk = false;
    jmethodID setter = env->GetMethodID(resultClass, "Set_strData1", "(Ljava/lang/String;)V");
    if (setter != nullptr) {
        jstring jData = env->NewStringUTF(ModifiedUtf8::Sanitize(strData1).c_str());
        if (jData != nullptr) {
            env->CallVoidMethod(result, setter, jData);
            bOk = !env->ExceptionCheck();
            env->DeleteLocalRef(jData);
        }
    }
    return FinishResult(env, result, resultClass, bOk);
}

template <class Record>
jobject CJFiller::CreateRetDataClassArray(JNIEnv* env, const char* strClassPath, const char* strSubClassPath,
                                          const Record* pRecords, uint32_t dwCount, int iErrorValue)
{
    jclass resultClass = nullptr;
    jobject result = NewResult(env, strClassPath, iErrorValue, resultClass);
    if (result == nullptr)
        return nullptr;

    const ArrayOf<Record>& arrayOf = std::get<ArrayOf<Record>>(ARRAYS);
    jclass elementClass = env->FindClass(strSubClassPath);
    jobjectArray array = nullptr;
    if (elementClass != nullptr)
        array = env->NewObjectArray(static_cast<jsize>(dwCount), elementClass, nullptr);
    bool bOk = array != nullptr;
    for (uint32_t i = 0; bOk && i < dwCount; ++i) {
        jobject element = arrayOf.pfnElement(env, strSubClassPath, pRecords[i]);
        if (element == nullptr) {
            bOk = false;
            break;
        }
        env->SetObjectArrayElement(array, static_cast<jsize>(i), element);
        env->DeleteLocalRef(element);
    }
    if (bOk) {
        char strDescriptor[1024];
        snprintf(strDescriptor, sizeof strDescriptor, "([L%s;)V", strSubClassPath);
        jmethodID setter = env->GetMethodID(resultClass, arrayOf.strSetter, strDescriptor);
        if (setter != nullptr) {
            env->CallVoidMethod(result, setter, array);
            bOk = !env->ExceptionCheck();
        } else {
            bOk = false;
        }
    }

    if (array != nullptr)
        env->DeleteLocalRef(array);
    if (elementClass != nullptr)
        env->DeleteLocalRef(elementClass);
    return FinishResult(env, result, resultClass, bOk);
}

// The builders that the header names, one per record type.
template jobject CJFiller::CreateRetDataClassArray(JNIEnv*, const char*, const char*, const USBDeviceStruct*, uint32_t,
                                                   int);
template jobject CJFiller::CreateRetDataClassArray(JNIEnv*, const char*, const char*, const VirtualCOMDeviceStruct*,
                                                   uint32_t, int);
template jobject CJFiller::CreateRetDataClassArray(JNIEnv*, const char*, const char*, const ETHDeviceStruct*, uint32_t,
                                                   int);
template jobject CJFiller::CreateRetDataClassArray(JNIEnv*, const char*, const char*, const COMPortStruct*, uint32_t,
                                                   int);

jobject CJFiller::CreateUSBDeviceClass(JNIEnv* env, const char* strClassPath, const USBDeviceStruct& device)
{
    return NewElement(env, strClassPath, device, [](JNIEnv* e, jclass cls, jobject obj, const USBDeviceStruct& d) {
        return SetShort(e, cls, obj, "VID", d.wVID) && SetShort(e, cls, obj, "PID", d.wPID) &&
               SetString(e, cls, obj, "SerialNumber", d.cSerialNumber);
    });
}

jobject CJFiller::CreateVirtualCOMDeviceClass(JNIEnv* env, const char* strClassPath,
                                              const VirtualCOMDeviceStruct& device)
{
    return NewElement(env, strClassPath, device,
                      [](JNIEnv* e, jclass cls, jobject obj, const VirtualCOMDeviceStruct& d) {
                          return SetString(e, cls, obj, "SerialNumber", d.cSerialNumber);
                      });
}

jobject CJFiller::CreateETHDeviceClass(JNIEnv* env, const char* strClassPath, const ETHDeviceStruct& device)
{
    return NewElement(env, strClassPath, device, [](JNIEnv* e, jclass cls, jobject obj, const ETHDeviceStruct& d) {
        return SetString(e, cls, obj, "IPAddress", d.cIPAddress) && SetString(e, cls, obj, "DeviceName", d.cDeviceName);
    });
}

jobject CJFiller::CreateCOMPortClass(JNIEnv* env, const char* strClassPath, const COMPortStruct& port)
{
    return NewElement(env, strClassPath, port, [](JNIEnv* e, jclass cls, jobject obj, const COMPortStruct& p) {
        return SetString(e, cls, obj, "Port", p.cCOMPort);
    });
}
