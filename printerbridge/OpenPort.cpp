#include "OpenPort.h"

#include "CLog.h"
#include "JniSupport.h"
#include "PortTable.h"

const char* const PORT_TABLE_FULL_ERROR = "ERROR: No free Port ID, 32 ports are open!";

namespace
{
void FailOpen(JNIEnv* env, const char* strNative, const char* strStep, const char* strReason)
{
    CCLog::WriteLogP(strNative, "%s(%s)!", strStep, strReason);
    JniSupport::ThrowException(env, strReason);
    CCLog::WriteLog(strNative, "Exit For Exception");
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
        CCLog::WriteLog(strNative, PORT_TABLE_FULL_ERROR);
        JniSupport::ThrowException(env, PORT_TABLE_FULL_ERROR);
        CCLog::WriteLog(strNative, "Exit For Exception");
        pPort->Close();
        return 0;
    }
    CCLog::WriteLogP(strNative, "Genereted NEW Port ID:%d", iPortId);
    CCLog::WriteLog(strNative, "End");
    return iPortId;
}
