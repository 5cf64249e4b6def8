#pragma once
// The tail that every open native shares: prepare the new port, open it, give it a slot
// and hand Java the slot's index, or turn the failing step into a Java exception that
// carries the port's last-error text.

#include "ComPort.h"

#include <jni.h>

#include <functional>
#include <memory>

struct OpenSteps
{
    // Calls the transport's set-up operation (InitUSBSN or one of the Init overloads).
    std::function<bool(CComPort&)> fnInit;
    // Logged as "<text>(<last error>)!" when the set-up operation fails.
    const char* strInitError;
    // Whether a failed set-up is followed by Close before the port is destroyed.
    bool bCloseAfterFailedInit;
    // Logged as "<text>(<last error>)!" when Open fails.
    const char* strOpenError;
};

// Message of the exception thrown when all 32 slots are taken.
extern const char* const PORT_TABLE_FULL_ERROR;

// Returns the new port identifier, or 0 with a java/lang/Exception pending. The port is
// destroyed on every failure, so a failed open never reaches the table.
jint OpenPort(JNIEnv* env, const char* strNative, std::unique_ptr<CComPort> pPort, const OpenSteps& steps);
