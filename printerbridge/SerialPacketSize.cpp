/*
 * Turns a baud rate and transmit time-out into the byte count of one serial write, clamping each
 * intermediate value to 32 bits.
 */
#include "SerialPacketSize.h"

#include <algorithm>
#include <cstdint>

namespace SerialPacketSize
{
long Calc(int iBaudrate, long lTimeoutTXMs)
{
    const int64_t llTimeout = std::clamp<int64_t>(lTimeoutTXMs, 0, INT32_MAX);
    const int64_t llBitsInTime = std::clamp<int64_t>(static_cast<int64_t>(iBaudrate) * llTimeout / 1000, 0, INT32_MAX);
    const int64_t llBytesInTime = llBitsInTime / 10;
    // 115200 baud with 200 ms gives 2304 bytes in time, rounded down to 2300 and halved to 1150.
    const int64_t llChunk = (llBytesInTime / 10) * 10 / 2;
    return static_cast<long>(std::max<int64_t>(llChunk, MIN_PACKET_SIZE));
}
}  // namespace SerialPacketSize
