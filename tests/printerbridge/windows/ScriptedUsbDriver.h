#pragma once
// The printer driver's answer to one write of the Windows USB port, as a test scripts it:
// under wine no pipe gives the driver's sign of a printer that is gone (a write that stays
// incomplete with ERROR_ACCESS_DENIED), and no wait on a pipe fails. Every other write goes
// to the pipe through the system's driver, so the port still opens, writes, holds its mark
// and closes through the test's pipes (PipePrinter).

#include "UsbPrinterDriver.h"

class ScriptedUsbDriver : public UsbPrinterDriver
{
public:
    struct Answer
    {
        DWORD dwStartError;
        DWORD dwWait;
    };

    // The iNth write from now on (1 for the next; each chunk's zero-byte probe counts as a
    // write) is not started: the driver answers it so.
    void AnswerWrite(int iNth, Answer answer)
    {
        m_iAnswered = m_iWrites + iNth;
        m_answer = answer;
    }

    DWORD Write(OverlappedTransfer& transfer, const void* pBytes, DWORD dwCount, DWORD dwWaitMs, HANDLE hAbort,
                DWORD& rdwStartError) const override
    {
        if (++m_iWrites != m_iAnswered)
            return UsbPrinterDriver::System().Write(transfer, pBytes, dwCount, dwWaitMs, hAbort, rdwStartError);
        rdwStartError = m_answer.dwStartError;
        return m_answer.dwWait;
    }

private:
    mutable int m_iWrites = 0;
    int m_iAnswered = 0;
    Answer m_answer{};
};
