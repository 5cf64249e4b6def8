#include "ComPort.h"

#include "CLog.h"

#include <cstdarg>
#include <cstdio>

CComPort::CComPort(long lPortType)
    : m_lPortType(lPortType),
      m_strLastError{},
      m_lTimeoutTX(DEFAULT_TIMEOUT_MS),
      m_lTimeoutRX(DEFAULT_TIMEOUT_MS),
      m_lMaxPacketSize(DEFAULT_MAX_PACKET_SIZE)
{
}

bool CComPort::InitUSBSN(const char*) { return false; }
bool CComPort::Init(const char*, const char*) { return false; }
bool CComPort::Init(const char*, int, int, short, int) { return false; }
bool CComPort::Init(const char*, int) { return false; }
bool CComPort::Open() { return false; }
bool CComPort::Close() { return false; }
unsigned long CComPort::Write(const unsigned char*, unsigned long, unsigned long*) { return 0; }
unsigned long CComPort::Read(unsigned char*, unsigned long, unsigned long*) { return 0; }
void CComPort::CleanTX() {}
void CComPort::CleanRX() {}
void CComPort::SetTimeoutTX(int) {}
void CComPort::SetTimeoutRX(int) {}
unsigned long CComPort::GetTimeoutRX() { return 0; }
void CComPort::AbortTransfers() {}
bool CComPort::StreamEnded() { return false; }

void CComPort::SetLastError(const char* pstrFormat, ...)
{
    va_list args;
    va_start(args, pstrFormat);
    vsnprintf(m_strLastError, sizeof m_strLastError, pstrFormat, args);
    va_end(args);
}

unsigned long CComPort::FailAborted(const char* strOperation, unsigned long* dwErr)
{
    CCLog::WriteLog(strOperation, TRANSFER_ABORTED);
    SetLastError("%s", TRANSFER_ABORTED);
    *dwErr = 1;
    return 0;
}
