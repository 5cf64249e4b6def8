// The transfer natives: WriteToDevice sends a Java byte array to an open port,
// ReadFromDevice collects the printer's answer. A failed transfer closes the device but
// leaves the port in its slot until CloseDevice; the next transfer may open it again.

#include "AnswerCollector.h"
#include "CGenericFunctions.h"
#include "CLog.h"
#include "JniSupport.h"
#include "PortLookup.h"
#include "com_kv_services_nat_nativef.h"

#include <algorithm>
#include <vector>

namespace
{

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
        JniSupport::FailNative(env, strNative, "ERROR: Creation Out Buffer!", "ERROR: Creation Out Buffer!");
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

extern "C" JNIEXPORT jint JNICALL Java_com_kv_services_nat_nativef_WriteToDevice(JNIEnv* env, jclass, jint jPortId,
                                                                                 jbyteArray jData)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_WriteToDevice";
    CCLog::WriteLog(kNative, "Begin");
    if (jData == nullptr) {
        JniSupport::FailNullArgument(env, kNative, "ERROR: Buffer to Write is null!", "Buffer to Write is null");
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
    CCLog::WriteLogData(kNative, "Buffer to Write:", pBytes, static_cast<unsigned long>(n), LOG_DATA_SENT);

    unsigned long dwErr = 0;
    CCLog::WriteLogP(kNative, "Port ID:%d", jPortId);
    PortTable::PortCall pPort = UsePort(kNative, jPortId);
    if (!pPort) {
        env->ReleaseByteArrayElements(jData, pElements, JNI_ABORT);
        return 0;
    }
    const unsigned long w = pPort->Write(pBytes, static_cast<unsigned long>(n), &dwErr);
    env->ReleaseByteArrayElements(jData, pElements, JNI_ABORT);

    if (dwErr != 0 || w != static_cast<unsigned long>(n)) {
        // Error1: the transport reported a failure; Error2: it moved another count.
        CCLog::WriteLogP(kNative, "ERROR: Write Error%d(%d/%d)(%s)!", dwErr != 0 ? 1 : 2, static_cast<int>(w), n,
                         pPort->GetLastError());
        CCLog::WriteLogP(kNative, "Write error: %s", pPort->GetSystemError());
        JniSupport::FailNative(env, kNative, nullptr, pPort->GetLastError());
        pPort.CloseAfterFailure();
        return 0;
    }
    CCLog::WriteLog(kNative, "End");
    return static_cast<jint>(w);
}

extern "C" JNIEXPORT jintArray JNICALL Java_com_kv_services_nat_nativef_ReadFromDevice(JNIEnv* env, jclass,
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
        JniSupport::FailNative(env, kNative, nullptr, pPort->GetLastError());
        pPort.CloseAfterFailure();  // the bytes received so far are dropped
        return nullptr;
    case AnswerResult::NoMemory:
        JniSupport::FailNative(env, kNative, "ERROR: Creation Out Buffer!", "ERROR: Creation Out Buffer!");
        return nullptr;
    case AnswerResult::Complete:
        break;
    }

    CCLog::WriteLogP(kNative, "Read %d Bytes", static_cast<int>(answer.size()));
    if (answer.empty()) {
        JniSupport::FailNative(env, kNative, "ERROR: No Read Data!", "ERROR: No Read Data!");
        pPort.CloseAfterFailure();
        return nullptr;
    }
    CCLog::WriteLogData(kNative, "Read Bytes:", answer.data(), answer.size(), LOG_DATA_RECEIVED);

    jintArray jAnswer = ToJavaInts(env, kNative, answer);
    if (jAnswer == nullptr)
        return nullptr;
    CCLog::WriteLog(kNative, "End");
    return jAnswer;
}
