#pragma once
// The steps of the transfer natives that every system shares. Each system's WriteToDevice
// and ReadFromDevice (Linux: TransferNatives.cpp beside this file, Windows:
// windows/TransferNatives.cpp) are these steps with the system's own rules: how a finished
// write is judged, how the read loop goes, and whether a failed transfer closes the device.

#include "AnswerCollector.h"
#include "PortTable.h"

#include <jni.h>

#include <functional>

// A system's judgement of a finished Write: the bytes written, the length given and the
// error flag. Returns the native's result: the count, or 0 after throwing.
using WriteVerdict =
    std::function<jint(PortTable::PortCall& port, unsigned long dwWritten, jsize n, unsigned long dwErr)>;

// WriteToDevice up to the verdict: logs "Begin" and "Write %d Bytes...", returns 0 for an
// empty array (and throws NullPointerException for a null one), dumps the bytes under
// "Buffer to Write:", logs "Port ID:%d", finds the port (0 when the identifier names
// none), writes with the error flag cleared and hands the outcome to the verdict.
jint WriteToPort(JNIEnv* env, const char* strNative, jint jPortId, jbyteArray jData, const WriteVerdict& fnVerdict);

// ReadFromDevice from "Answer Size Expected: %d" on: finds the port (null when the
// identifier names none), collects the answer by the rules with the system's tick, and
// returns it as Java ints 0 to 255. A failed read throws the port's last-error text, an
// empty answer "ERROR: No Read Data!", and both close the device when bCloseAfterFailure
// says so; an array the VM cannot make throws "ERROR: Creation Out Buffer!" and leaves the
// port open. Every throw returns null.
jintArray ReadFromPort(JNIEnv* env, const char* strNative, jint jPortId, jint jExpected, const AnswerRules& rules,
                       bool bCloseAfterFailure);
