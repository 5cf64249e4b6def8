#include "TransferSteps.h"

#include "CGenericFunctions.h"
#include "CLog.h"
#include "JniSupport.h"
#include "PortLookup.h"

#include <algorithm>
#include <vector>

namespace
{
const char CREATION_OUT_BUFFER[] = "ERROR: Creation Out Buffer!";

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
        JniSupport::FailNative(env, strNative, CREATION_OUT_BUFFER, CREATION_OUT_BUFFER);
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

// Linux: a raised flag fails a write, and every failure closes the device. Windows: a write
// is judged by its count alone, and a failed transfer leaves the port as its transport left
// it.
const TransferRules LINUX_TRANSFER_RULES{true, WriteFailureLines::NumberedWithSystemError, false, LINUX_ANSWER_RULES,
                                         true};
const TransferRules WINDOWS_TRANSFER_RULES{false, WriteFailureLines::Plain, true, WINDOWS_ANSWER_RULES, false};

jint WriteToPort(JNIEnv* env, const char* strNative, jint jPortId, jbyteArray jData, const TransferRules& rules)
{
    CCLog::WriteLog(strNative, "Begin");
    if (jData == nullptr) {
        JniSupport::FailNullArgument(env, strNative, "ERROR: Buffer to Write is null!", "Buffer to Write is null");
        return 0;
    }
    const jsize n = env->GetArrayLength(jData);
    CCLog::WriteLogP(strNative, "Write %d Bytes...", n);
    if (n == 0)
        return 0;

    jbyte* pElements = env->GetByteArrayElements(jData, nullptr);
    if (pElements == nullptr) {
        CCLog::WriteLog(strNative, "Exit For Exception");  // the VM left its OutOfMemoryError pending
        return 0;
    }
    const unsigned char* pBytes = reinterpret_cast<const unsigned char*>(pElements);
    CCLog::WriteLogData(strNative, "Buffer to Write:", pBytes, static_cast<unsigned long>(n), LOG_DATA_SENT);

    unsigned long dwErr = 0;
    CCLog::WriteLogP(strNative, "Port ID:%d", jPortId);
    PortTable::PortCall port = UsePort(strNative, jPortId);
    if (!port) {
        env->ReleaseByteArrayElements(jData, pElements, JNI_ABORT);
        return 0;
    }
    const unsigned long dwWritten = port->Write(pBytes, static_cast<unsigned long>(n), &dwErr);
    env->ReleaseByteArrayElements(jData, pElements, JNI_ABORT);
    const bool bFlagged = rules.bFlagFailsWrite && dwErr != 0;
    if (!bFlagged && dwWritten == static_cast<unsigned long>(n)) {
        CCLog::WriteLog(strNative, "End");
        return static_cast<jint>(dwWritten);
    }
    if (rules.writeFailureLines == WriteFailureLines::NumberedWithSystemError) {
        // Error1: the transport reported a failure; Error2: it moved another count.
        CCLog::WriteLogP(strNative, "ERROR: Write Error%d(%d/%d)(%s)!", bFlagged ? 1 : 2, static_cast<int>(dwWritten),
                         n, port->GetLastError());
        CCLog::WriteLogP(strNative, "Write error: %s", port->GetSystemError());
    } else {
        CCLog::WriteLogP(strNative, "ERROR: Write Error(%d/%d)(%s)!", static_cast<int>(dwWritten), n,
                         port->GetLastError());
    }
    JniSupport::FailNative(env, strNative, nullptr, port->GetLastError());
    if (rules.bCloseAfterFailure)
        port.CloseAfterFailure();
    return 0;
}

jintArray ReadFromPort(JNIEnv* env, const char* strNative, jint jPortId, jint jExpected, const TransferRules& rules)
{
    if (rules.bReadLogsBegin)
        CCLog::WriteLog(strNative, "Begin");
    CCLog::WriteLogP(strNative, "Answer Size Expected: %d", jExpected);
    CCLog::WriteLogP(strNative, "Port ID:%d", jPortId);
    PortTable::PortCall port = UsePort(strNative, jPortId);
    if (!port)
        return nullptr;

    std::vector<unsigned char> answer;
    switch (CollectAnswer(strNative, *port, jExpected, rules.answerRules, GenericFunctions::GetTickCount, answer)) {
    case AnswerResult::ReadFailed:
        JniSupport::FailNative(env, strNative, nullptr, port->GetLastError());
        if (rules.bCloseAfterFailure)
            port.CloseAfterFailure();  // the bytes received so far are dropped
        return nullptr;
    case AnswerResult::NoMemory:
        JniSupport::FailNative(env, strNative, CREATION_OUT_BUFFER, CREATION_OUT_BUFFER);
        return nullptr;
    case AnswerResult::Complete:
        break;
    }

    CCLog::WriteLogP(strNative, "Read %d Bytes", static_cast<int>(answer.size()));
    if (answer.empty()) {
        JniSupport::FailNative(env, strNative, "ERROR: No Read Data!", "ERROR: No Read Data!");
        if (rules.bCloseAfterFailure)
            port.CloseAfterFailure();
        return nullptr;
    }
    CCLog::WriteLogData(strNative, "Read Bytes:", answer.data(), answer.size(), LOG_DATA_RECEIVED);

    jintArray jAnswer = ToJavaInts(env, strNative, answer);
    if (jAnswer == nullptr)
        return nullptr;
    CCLog::WriteLog(strNative, "End");
    return jAnswer;
}
