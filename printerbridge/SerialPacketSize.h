#pragma once
// How many bytes one low-level serial write gets. A line carries about baud / 10 bytes a
// second (start, 8 data and stop bit), and a chunk is sized to take about half of the
// transmit time-out on the wire, in steps of 5 bytes: 5 x (baud x time-out / 100000).
// 9600 baud with a time-out of 1000 ms gives 480 bytes.

namespace SerialPacketSize
{
// Where the formula gives less, every write would hand 0 bytes to the line and fail;
// 5 bytes, the formula's own step, keep a short transmit time-out writing.
constexpr long MIN_PACKET_SIZE = 5;

// A negative time-out counts as 0, and a product too large for 32 bits is cut to the
// largest 32-bit value before the division, so the result is never 0, negative or wrapped.
long Calc(int iBaudrate, long lTimeoutTXMs);
}  // namespace SerialPacketSize
