/*
 * Runs the steps of an open native in order: set-up, Open, then a table slot. It stops at the
 * first failure, leaving an exception pending and returning 0.
 */
#include "OpenPort.h"

#include "CLog.h"
#include "JniSupport.h"
#include "PortTable.h"

#include <string>

const char* const PORT_TABLE_FULL_ERROR = "ERROR: No free Port ID, 32 ports are open!";

namespace
{
// Logs "<step>(<reason>)!" and throws the reason. The reason may hold outside text (a
// serial number, a host name): it is data, never a format.
void FailOpen(JNIEnv* env, const char* strNative, const char* strStep, const char* strReason)
{
    // For example, step "Open failed" with reason "timeout" logs "Open failed(timeout)!", while
    // only "timeout" is thrown.
    const std::string strLogged = std::string(strStep) + "(" + strReason + ")!";
    JniSupport::FailNative(env, strNative, strLogged.c_str(), strReason);
}
}  // namespace

jint OpenPort(JNIEnv* env, const char* strNative, std::unique_ptr<CComPort> pPort, const OpenSteps& steps)
{
    if (!steps.fnInit(*pPort)) {
        FailOpen(env, strNative, steps.strInitError, pPort->GetLastError());
        if (steps.bCloseAfterFailedInit)
            pPort->Close();
        return 0;
    }
    if (!pPort->Open()) {
        FailOpen(env, strNative, steps.strOpenError, pPort->GetLastError());
        return 0;
    }

    const int iPortId = PortTable::Register(pPort);
    if (iPortId == PortTable::NO_SLOT) {
        // The same text is both logged and thrown, and the port is closed before the function
        // returns.
        JniSupport::FailNative(env, strNative, PORT_TABLE_FULL_ERROR, PORT_TABLE_FULL_ERROR);
        pPort->Close();
        return 0;
    }
    CCLog::WriteLogP(strNative, "Genereted NEW Port ID:%d", iPortId);
    CCLog::WriteLog(strNative, "End");
    return iPortId;
}
