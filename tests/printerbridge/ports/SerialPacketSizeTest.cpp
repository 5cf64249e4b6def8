/*
 * Checks SerialPacketSize::Calc, the write chunk for a baud rate and transmit time-out, against a
 * table in three groups. These are ordinary values, the floor of 5 for results that would be zero
 * or negative, and products too large for 32 bits.
 */
#include "SerialPacketSize.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
struct ChunkCase
{
    int iBaudrate;
    long lTimeoutMs;
    long lChunk;
};

void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.iBaudrate << " baud " << c.lTimeoutMs << " ms"; }

class SerialPacketSizeTest : public testing::TestWithParam<ChunkCase>
{
};

TEST_P(SerialPacketSizeTest, ChunkFollowsBaudrateAndTransmitTimeout)
{
    const ChunkCase& c = GetParam();
    EXPECT_EQ(SerialPacketSize::Calc(c.iBaudrate, c.lTimeoutMs), c.lChunk)
        << c.iBaudrate << " baud, " << c.lTimeoutMs << " ms";
}

INSTANTIATE_TEST_SUITE_P(WorkedValues, SerialPacketSizeTest,
                         testing::Values(ChunkCase{1200, 1000, 60}, ChunkCase{1200, 84, 5}, ChunkCase{2400, 3000, 360},
                                         ChunkCase{9600, 1000, 480}, ChunkCase{9600, 100, 45},
                                         ChunkCase{19200, 500, 480}, ChunkCase{38400, 200, 380},
                                         ChunkCase{57600, 50, 140}, ChunkCase{115200, 1000, 5760}));

// Below 100000 for baud x time-out the formula gives 0, with which no write could ever
// succeed; negative time-outs would give negative chunks.
INSTANTIATE_TEST_SUITE_P(SmallestChunk, SerialPacketSizeTest,
                         testing::Values(ChunkCase{9600, 10, 5}, ChunkCase{1200, 83, 5}, ChunkCase{115200, 0, 5},
                                         ChunkCase{9600, -1, 5}, ChunkCase{9600, INT_MIN, 5}, ChunkCase{-1, 1000, 5}));

// 115200 x INT_MAX / 1000 does not fit 32 bits: it is cut to INT_MAX, never wrapped.
INSTANTIATE_TEST_SUITE_P(HugeTimeouts, SerialPacketSizeTest,
                         testing::Values(ChunkCase{115200, INT_MAX, INT_MAX / 100 * 10 / 2},
                                         ChunkCase{115200, LONG_MAX, INT_MAX / 100 * 10 / 2},
                                         ChunkCase{1200, INT_MAX, INT_MAX / 100 * 10 / 2},
                                         ChunkCase{1200, 1000000000, 60000000}));
}  // namespace
