#pragma once
// The read loop of ReadFromDevice: asks the port for at most 255 bytes at a time and
// appends what arrives until the expected size is reached or, as tested before each read,
// the port's receive time-out has passed since the loop began. A read that ends at the
// end of the data stream (the printer closed the connection) ends the loop too: what
// arrived is the answer. An expected size of 0 or less makes one read, or on Windows, for
// a serial port, reads as long as reads bring bytes. The answer grows as bytes arrive, so
// it may run past the expected size and past 255 bytes, but its buffer never grows past the
// most it can hold: the expected size plus the rest of the read that reached it, within
// what a Java array holds.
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
    Complete,    // the loop ended; the answer holds every byte received (maybe none)
    ReadFailed,  // a Read set its error flag; the reason is the port's last-error text
    NoMemory,    // the answer could not grow
};

constexpr unsigned long MAX_READ_CHUNK = 255;

// Where the systems' read loops differ.
struct AnswerRules
{
    // With an expected size of 0 or less, a serial port reads again after each read that
    // brought bytes.
    bool bSerialReadsOnWhileBytesCome;
    // With an expected size above 0, a read that brought nothing is logged too ("Partial
    // Read 0 Bytes"); with 0 or less it always is.
    bool bLogEmptyReads;
    // A failed read when the expected size is 0 or less is logged as " 1 ERROR: Read
    // Error(%s)!" rather than "ERROR: Read Error(%s)!".
    bool bMarkUnsizedReadError;
};

extern const AnswerRules LINUX_ANSWER_RULES;
extern const AnswerRules WINDOWS_ANSWER_RULES;

// True once more than dwTimeoutMs milliseconds lie between the two ticks.
bool TimeoutPassed(uint32_t dwStartTick, uint32_t dwNowTick, unsigned long dwTimeoutMs);

// Logs "Partial Read %d Bytes" for the reads the rules name, and the error line of a
// failed read, under strNative.
AnswerResult CollectAnswer(const char* strNative, CComPort& port, int iExpected, const AnswerRules& rules,
                           const std::function<uint32_t()>& fnTick, std::vector<unsigned char>& answer);
