// The transfer natives: WriteToDevice sends a Java byte array to an open port,
// ReadFromDevice collects the printer's answer. A failed transfer closes the device but
// leaves the port in its slot until CloseDevice; the next transfer may open it again.

#include "AnswerCollector.h"
#include "CGenericFunctions.h"
#include "CLog.h"
#include "JniSupport.h"
#include "PortLookup.h"

#include <jni.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
void ThrowAndExit(JNIEnv* env, const char* strNative, const char* strMessage)
{
    JniSupport::ThrowException(env, strMessage);
    CCLog::WriteLog(strNative, "Exit For Exception");
}

// The answer as Java ints 0 to 255, copied in small runs so that no second copy of a
// large answer is needed. Null, with the reason logged and thrown, when the VM cannot
// make the array.
jintArray ToJavaInts(JNIEnv* env, const char* strNative, const std::vector<unsigned char>& answer)
{
    jintArray jAnswer = env->NewIntArray(static_cast<jsize>(answer.size()));
    if (jAnswer == nullptr) {
        // The VM's OutOfMemoryError gives way to the exception the callers know.
        if (env->ExceptionCheck())
            env->ExceptionClear();
        CCLog::WriteLog(strNative, "ERROR: Creation Out Buffer!");
        ThrowAndExit(env, strNative, "ERROR: Creation Out Buffer!");
        return nullptr;
    }
    jint run[256];
    for (size_t dwStart = 0; dwStart < answer.size(); dwStart += sizeof run / sizeof run[0]) {
        const size_t dwCount = std::min(sizeof run / sizeof run[0], answer.size() - dwStart);
        for (size_t i = 0; i < dwCount; ++i)
            run[i] = answer[dwStart + i];
        env->SetIntArrayRegion(jAnswer, static_cast<jsize>(dwStart), static_cast<jsize>(dwCount), run);
    }
    return jAnswer;
}
}  // namespace

extern "C" JNIEXPORT jint JNICALL Java_com_kv_services_nat_nativef_WriteToDevice(JNIEnv* env, jobject, jint jPortId,
                                                                                 jbyteArray jData)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_WriteToDevice";
    CCLog::WriteLog(kNative, "Begin");
    if (jData == nullptr) {
        CCLog::WriteLog(kNative, "ERROR: Buffer to Write is null!");
        JniSupport::ThrowNullPointerException(env, "Buffer to Write is null");
        CCLog::WriteLog(kNative, "Exit For Exception");
        return 0;
    }
    const jsize n = env->GetArrayLength(jData);
    CCLog::WriteLogP(kNative, "Write %d Bytes...", n);
    if (n == 0)
        return 0;

    jbyte* pElements = env->GetByteArrayElements(jData, nullptr);
    if (pElements == nullptr) {
        CCLog::WriteLog(kNative, "Exit For Exception");  // the VM left its OutOfMemoryError pending
        return 0;
    }
    const unsigned char* pBytes = reinterpret_cast<const unsigned char*>(pElements);
    CCLog::WriteLogData(kNative, "Buffer to Write:", pBytes, static_cast<unsigned long>(n), 1);

    unsigned long dwErr = 0;
    CCLog::WriteLogP(kNative, "Port ID:%d", jPortId);
    PortTable::PortCall pPort = UsePort(kNative, jPortId);
    if (!pPort) {
        env->ReleaseByteArrayElements(jData, pElements, JNI_ABORT);
        return 0;
    }
    const unsigned long w = pPort->Write(pBytes, static_cast<unsigned long>(n), &dwErr);
    const int iWriteError = errno;
    env->ReleaseByteArrayElements(jData, pElements, JNI_ABORT);

    if (dwErr != 0 || w != static_cast<unsigned long>(n)) {
        if (dwErr != 0)
            CCLog::WriteLogP(kNative, "ERROR: Write Error1(%d/%d)(%s)!", static_cast<int>(w), n, pPort->GetLastError());
        else
            CCLog::WriteLogP(kNative, "ERROR: Write Error2(%d/%d)(%s)!", static_cast<int>(w), n, pPort->GetLastError());
        char strErrno[256];
        CCLog::WriteLogP(kNative, "Write error: %s", strerror_r(iWriteError, strErrno, sizeof strErrno));
        ThrowAndExit(env, kNative, pPort->GetLastError());
        pPort.CloseAfterFailure();
        return 0;
    }
    CCLog::WriteLog(kNative, "End");
    return static_cast<jint>(w);
}

extern "C" JNIEXPORT jintArray JNICALL Java_com_kv_services_nat_nativef_ReadFromDevice(JNIEnv* env, jobject,
                                                                                       jint jPortId, jint jExpected)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_ReadFromDevice";
    CCLog::WriteLogP(kNative, "Answer Size Expected: %d", jExpected);
    CCLog::WriteLogP(kNative, "Port ID:%d", jPortId);
    PortTable::PortCall pPort = UsePort(kNative, jPortId);
    if (!pPort)
        return nullptr;

    std::vector<unsigned char> answer;
    switch (CollectAnswer(kNative, *pPort, jExpected, GenericFunctions::GetTickCount, answer)) {
    case AnswerResult::ReadFailed:
        ThrowAndExit(env, kNative, pPort->GetLastError());
        pPort.CloseAfterFailure();  // the bytes received so far are dropped
        return nullptr;
    case AnswerResult::NoMemory:
        CCLog::WriteLog(kNative, "ERROR: Creation Out Buffer!");
        ThrowAndExit(env, kNative, "ERROR: Creation Out Buffer!");
        return nullptr;
    case AnswerResult::Complete:
        break;
    }

    CCLog::WriteLogP(kNative, "Read %d Bytes", static_cast<int>(answer.size()));
    if (answer.empty()) {
        CCLog::WriteLog(kNative, "ERROR: No Read Data!");
        ThrowAndExit(env, kNative, "ERROR: No Read Data!");
        pPort.CloseAfterFailure();
        return nullptr;
    }
    CCLog::WriteLogData(kNative, "Read Bytes:", answer.data(), answer.size(), 2);

    jintArray jAnswer = ToJavaInts(env, kNative, answer);
    if (jAnswer == nullptr)
        return nullptr;
    CCLog::WriteLog(kNative, "End");
    return jAnswer;
}
