#pragma once
// One Java thread's view of the printer natives: its own fake JNI environment, and calls
// that hand back what Java would see (the result, and the message of a thrown exception).
// Each thread that calls natives needs a NativeCaller of its own.

#include "FakeJni.h"
#include "com_kv_services_nat_nativef.h"

#include <string>

class NativeCaller
{
public:
    // Message of the exception the last call threw; "" when it threw none.
    const std::string& Error() const { return m_strError; }

    jint OpenTcp(const std::string& strHost, int iTcpPort)
    {
        return Done(
            Java_com_kv_services_nat_nativef_OpenETHERNETDevice(env(), nullptr, m_jni.NewString(strHost), iTcpPort));
    }
    jint OpenSerial(const std::string& strPort, int iBaudrate, int iFlowControl = 0, jboolean jVirtual = JNI_FALSE)
    {
        return Done(Java_com_kv_services_nat_nativef_OpenRS232Device(env(), nullptr, m_jni.NewString(strPort),
                                                                     iBaudrate, nullptr, iFlowControl, jVirtual));
    }
    jint OpenSerialWithSettings(const std::string& strPort, int iBaudrate, int iFlowControl, jboolean jVirtual,
                                int iSettings)
    {
        return Done(Java_com_kv_services_nat_nativef_OpenRS232DeviceWithSettings(
            env(), nullptr, m_jni.NewString(strPort), iBaudrate, nullptr, iFlowControl, jVirtual, iSettings));
    }
    jint OpenUsb(const std::string& strSerial)
    {
        return Done(Java_com_kv_services_nat_nativef_OpenUSBPrinterFromSN(env(), nullptr, m_jni.NewString(strSerial)));
    }
    void Close(jint id) { Java_com_kv_services_nat_nativef_CloseDevice(env(), nullptr, id); }
    void ClearPipes(jint id)
    {
        Java_com_kv_services_nat_nativef_ClearPipeTX(env(), nullptr, id);
        Java_com_kv_services_nat_nativef_ClearPipeRX(env(), nullptr, id);
    }
    void SetTimeouts(jint id, jint jTransmitMs, jint jReceiveMs)
    {
        Java_com_kv_services_nat_nativef_SetTimeoutTX(env(), nullptr, id, jTransmitMs);
        Java_com_kv_services_nat_nativef_SetTimeoutRX(env(), nullptr, id, jReceiveMs);
    }
    jint Write(jint id, const std::string& strBytes)
    {
        return Done(Java_com_kv_services_nat_nativef_WriteToDevice(env(), nullptr, id, m_jni.NewByteArray(strBytes)));
    }
    // The answer's bytes; "" when the native returned null.
    std::string Read(jint id, jint jExpected)
    {
        jintArray jAnswer = Done(Java_com_kv_services_nat_nativef_ReadFromDevice(env(), nullptr, id, jExpected));
        std::string strAnswer;
        if (jAnswer != nullptr)
            for (jint v : FakeJni::IntArrayValues(jAnswer))
                strAnswer.push_back(static_cast<char>(v));
        return strAnswer;
    }

private:
    JNIEnv* env() { return m_jni.env(); }

    template <typename T>
    T Done(T result)
    {
        m_strError = m_jni.HasPendingException() ? m_jni.ExceptionMessage() : "";
        m_jni.ClearException();
        return result;
    }

    FakeJni m_jni;
    std::string m_strError;
};
