#pragma once
// Waiting until the bytes written to a serial line have left it, within a bound. tcdrain()
// alone has no time limit: with RTS/CTS flow control and CTS held low by the printer it
// would block the calling Java thread for good.

namespace SerialDrain
{
enum class Result
{
    Drained,   // the output queue is empty and tcdrain() saw the rest out
    Failed,    // tcdrain() failed (errno tells why)
    TimedOut,  // bytes were still queued when the bound had passed
    Woken,     // the wake-up descriptor became readable first
};

// The bound for iQueued bytes: the time they need on the line at iBaudrate (ten bits a byte:
// start bit, eight data bits, stop bit), rounded up, plus lExtraMs (negative counts as 0).
long BoundMs(int iQueued, int iBaudrate, long lExtraMs);

// Waits until the output queue of iFd is empty, within BoundMs of what it holds now and
// lTransmitTimeoutMs, then lets tcdrain() see out what the UART itself holds. A driver that
// cannot tell how many bytes are queued (TIOCOUTQ fails) gets a plain tcdrain(). iWakeFd
// (-1: none) ends the wait early when it becomes readable.
Result Drain(int iFd, int iBaudrate, long lTransmitTimeoutMs, int iWakeFd);
}  // namespace SerialDrain
