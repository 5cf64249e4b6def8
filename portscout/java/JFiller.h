#pragma once
// Turns the scanners' records into the Java result objects: one com/kv/config/RetData per
// call, holding an error value and either a text or an array of element objects.
//
// Every builder returns a local reference, or null when a class or member it looks up is
// missing or the virtual machine fails to make an object. On null the JVM's exception is
// left pending for the calling native to hand back, and after a failed JNI call a builder
// makes no JNI call but releases. Texts from devices and sysfs reach Java as valid
// modified UTF-8. Element and string references are released as soon as they are stored,
// so arrays of any length stay within the native's local-reference room.

#include "DeviceRecords.h"

#include <jni.h>

#include <cstdint>

class CJFiller
{
public:
    static jobject CreateGenericReturnErrorClass(JNIEnv* env, const char* strClassPath, int iErrorValue);
    static jobject CreateRetDataClassString(JNIEnv* env, const char* strClassPath, const char* strData1,
                                            int iErrorValue);

    // A result object holding an array of one element object per record. The record type
    // alone picks the element builder below and the result's setter that takes the array
    // (JFiller.cpp); the four record types have a builder each, under its own name.
    template <class Record>
    static jobject CreateRetDataClassArray(JNIEnv* env, const char* strClassPath, const char* strSubClassPath,
                                           const Record* pRecords, uint32_t dwCount, int iErrorValue);
    static constexpr auto CreateRetDataClassUSBDeviceStructArray = &CreateRetDataClassArray<USBDeviceStruct>;
    static constexpr auto CreateRetDataClassVirtualCOMDeviceStructArray =
        &CreateRetDataClassArray<VirtualCOMDeviceStruct>;
    static constexpr auto CreateRetDataClassETHDeviceStructArray = &CreateRetDataClassArray<ETHDeviceStruct>;
    static constexpr auto CreateRetDataClassCOMPortStructArray = &CreateRetDataClassArray<COMPortStruct>;

    static jobject CreateUSBDeviceClass(JNIEnv* env, const char* strClassPath, const USBDeviceStruct& device);
    static jobject CreateVirtualCOMDeviceClass(JNIEnv* env, const char* strClassPath,
                                               const VirtualCOMDeviceStruct& device);
    static jobject CreateETHDeviceClass(JNIEnv* env, const char* strClassPath, const ETHDeviceStruct& device);
    static jobject CreateCOMPortClass(JNIEnv* env, const char* strClassPath, const COMPortStruct& port);
};
