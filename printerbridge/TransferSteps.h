#pragma once
// The transfer natives, WriteToDevice and ReadFromDevice (TransferNatives.cpp), for every
// system: the steps are the same, and where the systems differ (how a finished write is
// judged and logged, how the read loop goes, whether a failed transfer closes the device)
// each system's build names its table of rules (TRANSFER_RULES, SystemContract.h).

#include "AnswerCollector.h"

#include <jni.h>

// How a failed write is logged before its exception.
enum class WriteFailureLines
{
    // "ERROR: Write Error%d(%d/%d)(%s)!", numbered 1 for a raised flag and 2 for another
    // count, then "Write error: %s" with the system's words for the failure.
    NumberedWithSystemError,
    // "ERROR: Write Error(%d/%d)(%s)!".
    Plain,
};

// Where the systems' transfer natives differ.
struct TransferRules
{
    // A raised error flag fails a write whatever its count; without it a write is judged by
    // its count alone.
    bool bFlagFailsWrite;
    WriteFailureLines writeFailureLines;
    // ReadFromDevice starts with "Begin".
    bool bReadLogsBegin;
    const AnswerRules& answerRules;
    // A failed write or read, and an empty answer, close the device (the port stays in its
    // slot until CloseDevice).
    bool bCloseAfterFailure;
};

extern const TransferRules LINUX_TRANSFER_RULES;
extern const TransferRules WINDOWS_TRANSFER_RULES;

// WriteToDevice: logs "Begin" and "Write %d Bytes...", returns 0 for an empty array (and
// throws NullPointerException for a null one), dumps the bytes under "Buffer to Write:",
// logs "Port ID:%d", finds the port (0 when the identifier names none), writes with the
// error flag cleared and judges the outcome by the rules: the count and "End", or the
// failure's lines, the port's last-error text thrown and 0.
jint WriteToPort(JNIEnv* env, const char* strNative, jint jPortId, jbyteArray jData, const TransferRules& rules);

// ReadFromDevice from "Answer Size Expected: %d" on: finds the port (null when the
// identifier names none), collects the answer by the rules with the system's tick, and
// returns it as Java ints 0 to 255. A failed read throws the port's last-error text, an
// empty answer "ERROR: No Read Data!"; an array the VM cannot make throws "ERROR: Creation
// Out Buffer!" and leaves the port open. Every throw returns null.
jintArray ReadFromPort(JNIEnv* env, const char* strNative, jint jPortId, jint jExpected, const TransferRules& rules);
