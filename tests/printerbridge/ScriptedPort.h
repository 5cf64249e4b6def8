#pragma once
// A test-only transport whose set-up results are chosen by the test, and which counts the
// calls the natives make on it. Its lifetime is reported through a shared counter, so a
// test can tell whether a native destroyed it.

#include "ComPort.h"

#include <memory>

struct PortRecord
{
    int iInitCalls = 0;
    int iOpenCalls = 0;
    int iCloseCalls = 0;
    bool bDestroyed = false;
};

class ScriptedPort : public CComPort
{
public:
    ScriptedPort(std::shared_ptr<PortRecord> pRecord, bool bInitOk = true, bool bOpenOk = true)
        : CComPort(PORT_TYPE_TCP), m_pRecord(std::move(pRecord)), m_bInitOk(bInitOk), m_bOpenOk(bOpenOk)
    {
    }
    ~ScriptedPort() override { m_pRecord->bDestroyed = true; }

    bool Init(const char* strHost, int) override
    {
        ++m_pRecord->iInitCalls;
        ClearLastError();
        if (!m_bInitOk)
            SetLastError("cannot resolve %s", strHost);
        return m_bInitOk;
    }
    bool Open() override
    {
        ++m_pRecord->iOpenCalls;
        ClearLastError();
        if (!m_bOpenOk)
            SetLastError("connection refused");
        return m_bOpenOk;
    }
    bool Close() override
    {
        ++m_pRecord->iCloseCalls;
        return true;
    }

private:
    std::shared_ptr<PortRecord> m_pRecord;
    bool m_bInitOk;
    bool m_bOpenOk;
};
