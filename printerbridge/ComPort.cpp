/*
 * Base of every printer port: default operations that report failure, the last-error and
 * system-error texts, and the abort gate. Transports report failures through Fail, FailLogging or
 * FailTransfer, which all end in SetReason. SetReason fills the last-error text and raises the
 * transfer's error flag. AbortTransfers raises a flag under the gate's mutex and wakes the
 * transport's wait. TransferAborted then turns each later transfer into a TRANSFER_ABORTED
 * failure.
 */
#include "ComPort.h"

#include "CLog.h"

#include <cstdarg>
#include <cstdio>

// Both timeouts and the packet size start at 1000, both error texts start empty, and no abort has
// come yet.
CComPort::CComPort(long lPortType)
    : m_lPortType(lPortType),
      m_strLastError{},
      m_lTimeoutTX(DEFAULT_TIMEOUT_MS),
      m_lTimeoutRX(DEFAULT_TIMEOUT_MS),
      m_lMaxPacketSize(DEFAULT_MAX_PACKET_SIZE),
      m_strSystemError{},
      m_bAborted(false)
{
}

// The base operations report failure as false or 0 bytes, and leave the error texts and *dwErr
// untouched. GetTimeoutRX reports 0.
bool CComPort::Open() { return false; }
bool CComPort::Close() { return false; }
unsigned long CComPort::Write(const unsigned char*, unsigned long, unsigned long*) { return 0; }
unsigned long CComPort::Read(unsigned char*, unsigned long, unsigned long*) { return 0; }
void CComPort::CleanTX() {}
void CComPort::CleanRX() {}
void CComPort::SetTimeoutTX(int) {}
void CComPort::SetTimeoutRX(int) {}
unsigned long CComPort::GetTimeoutRX() { return 0; }
void CComPort::WakeTransfers() {}
bool CComPort::StreamEnded() { return false; }

void CComPort::ClearLastError()
{
    m_strLastError[0] = '\0';
    m_strSystemError[0] = '\0';
}

void CComPort::SetLastError(const char* pstrFormat, ...)
{
    va_list args;
    va_start(args, pstrFormat);
    // vsnprintf cuts the text to LAST_ERROR_SIZE - 1 characters and always ends it with a NUL.
    vsnprintf(m_strLastError, sizeof m_strLastError, pstrFormat, args);
    va_end(args);
}

const char* CComPort::TakeSystemError(const char* strText)
{
    snprintf(m_strSystemError, sizeof m_strSystemError, "%s", strText);
    return m_strSystemError;
}

bool CComPort::Fail(const char* strOperation, const char* strReason, unsigned long* dwErr)
{
    // A null operation name logs nothing, but the reason still becomes the last-error text.
    if (strOperation != nullptr)
        CCLog::WriteLog(strOperation, strReason);
    SetReason(strReason, dwErr);
    return false;
}

bool CComPort::FailLogging(const char* strOperation, const char* strReason, unsigned long* dwErr,
                           const char* pstrLogFormat, ...)
{
    if (pstrLogFormat != nullptr) {
        // The line buffer is the size of the last-error text, so a long log line is cut at the
        // same length.
        char strLine[LAST_ERROR_SIZE];
        va_list args;
        va_start(args, pstrLogFormat);
        vsnprintf(strLine, sizeof strLine, pstrLogFormat, args);
        va_end(args);
        CCLog::WriteLog(strOperation, strLine);
    }
    SetReason(strReason, dwErr);
    return false;
}

void CComPort::SetReason(const char* strReason, unsigned long* dwErr)
{
    // The reason may be m_strLastError itself. Formatting it into itself would overlap source and
    // destination, so that case is skipped.
    if (strReason != m_strLastError)
        SetLastError("%s", strReason);
    // A transfer's hard failure is signalled by setting its flag to 1.
    if (dwErr != nullptr)
        *dwErr = 1;
}

void CComPort::AbortTransfers()
{
    // The flag is raised and the wait woken under the gate's lock, so ExchangeGuarded and
    // StartGuarded never swap or start a handle halfway through an abort.
    std::lock_guard<std::mutex> lock(m_abortGate);
    m_bAborted = true;
    WakeTransfers();
}

bool CComPort::TransferAborted(const char* strOperation, unsigned long* dwErr)
{
    // An atomic read without the lock. Nothing here clears the flag once it is set.
    if (!m_bAborted)
        return false;
    Fail(strOperation, TRANSFER_ABORTED, dwErr);
    return true;
}

bool CComPort::FailTransfer(const char* strOperation, const char* strReason, unsigned long* dwErr)
{
    // When an abort has come, TransferAborted has already failed the transfer with
    // TRANSFER_ABORTED, so strReason is used only otherwise.
    if (!TransferAborted(strOperation, dwErr))
        Fail(strOperation, strReason, dwErr);
    return false;
}
