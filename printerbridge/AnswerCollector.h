#pragma once
// The read loop of ReadFromDevice: asks the port for at most 255 bytes at a time and
// appends what arrives until the expected size is reached or, as tested before each read,
// the port's receive time-out has passed since the loop began. An expected size of 0 or
// less makes exactly one read. A read that ends at the end of the data stream (the printer
// closed the connection) ends the loop too: what arrived is the answer. The answer grows as bytes arrive, so it may run past the
// expected size and past 255 bytes.
//
// Elapsed time is the difference of two 32-bit millisecond ticks taken modulo 2^32, so a
// wrap of the tick during a wait does no harm. The tick source is a parameter so that the
// wrap can be tested.

#include "ComPort.h"

#include <cstdint>
#include <functional>
#include <vector>

enum class AnswerResult
{
    Complete,   // the loop ended; the answer holds every byte received (maybe none)
    ReadFailed, // a Read set its error flag; the reason is the port's last-error text
    NoMemory,   // the answer could not grow
};

constexpr unsigned long MAX_READ_CHUNK = 255;

// True once more than dwTimeoutMs milliseconds lie between the two ticks.
bool TimeoutPassed(uint32_t dwStartTick, uint32_t dwNowTick, unsigned long dwTimeoutMs);

// Logs "Partial Read %d Bytes" for each read, and the error line of a failed read, under
// strNative.
AnswerResult CollectAnswer(const char* strNative, CComPort& port, int iExpected,
                           const std::function<uint32_t()>& fnTick, std::vector<unsigned char>& answer);
