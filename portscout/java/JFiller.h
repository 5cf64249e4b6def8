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

    static jobject CreateRetDataClassUSBDeviceStructArray(JNIEnv* env, const char* strClassPath,
                                                          const char* strSubClassPath,
                                                          const USBDeviceStruct* pUSBDevicesArray, uint32_t dwNumDevice,
                                                          int iErrorValue);
    static jobject CreateRetDataClassVirtualCOMDeviceStructArray(JNIEnv* env, const char* strClassPath,
                                                                 const char* strSubClassPath,
                                                                 const VirtualCOMDeviceStruct* pUSBDevicesArray,
                                                                 uint32_t dwNumDevice, int iErrorValue);
    static jobject CreateRetDataClassETHDeviceStructArray(JNIEnv* env, const char* strClassPath,
                                                          const char* strSubClassPath,
                                                          const ETHDeviceStruct* pETHDevicesArray, uint32_t dwNumDevice,
                                                          int iErrorValue);
    static jobject CreateRetDataClassCOMPortStructArray(JNIEnv* env, const char* strClassPath,
                                                        const char* strSubClassPath,
                                                        const COMPortStruct* pCOMPortsArray, uint32_t dwNumPorts,
                                                        int iErrorValue);

    static jobject CreateUSBDeviceClass(JNIEnv* env, const char* strClassPath, const USBDeviceStruct& device);
    static jobject CreateVirtualCOMDeviceClass(JNIEnv* env, const char* strClassPath,
                                               const VirtualCOMDeviceStruct& device);
    static jobject CreateETHDeviceClass(JNIEnv* env, const char* strClassPath, const ETHDeviceStruct& device);
    static jobject CreateCOMPortClass(JNIEnv* env, const char* strClassPath, const COMPortStruct& port);
};
