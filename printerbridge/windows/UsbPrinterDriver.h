#pragma once
// What the Windows USB transport's writes take from the printer driver: a write started on
// the write pipe, the thread's error code right after the start, and what the wait for it
// gives. The driver tells a printer that is gone only this way (the write stays incomplete
// with ERROR_ACCESS_DENIED), and a wait on the pipe may fail outright. The system's driver
// answers through the pipe itself; a test hands in its own answers where the machine cannot
// give them (no pipe under wine answers so).

#include "OverlappedTransfer.h"

#include <windows.h>

class UsbPrinterDriver
{
public:
    virtual ~UsbPrinterDriver() = default;

    // Starts writing dwCount bytes (0 for the probe) and waits for the write or for hAbort
    // (OverlappedTransfer::Wait); rdwStartError gets the error code right after the start.
    virtual DWORD Write(OverlappedTransfer& transfer, const void* pBytes, DWORD dwCount, DWORD dwWaitMs, HANDLE hAbort,
                        DWORD& rdwStartError) const = 0;

    // The driver that serves the pipes.
    static const UsbPrinterDriver& System();
};
