/*
 * Checks that a new _SWFONTINFO starts with the bytes of kEmpty, that its margin and flag fields
 * read the expected bytes, and that Empty() writes kEmpty back.
 */
#include "TextTypes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
const uint8_t kEmpty[6] = {255, 255, 255, 255, 0, 0};

TEST(SwFontInfo, NewAndEmptiedRecordsHoldTheEmptyBytes)
{
    _SWFONTINFO info;
    EXPECT_EQ(memcmp(&info, kEmpty, sizeof kEmpty), 0);

    // With these bytes, LeftMargin reads byte 0 and BottomMargin reads byte 3.
    const uint8_t used[6] = {1, 2, 3, 4, 1, 1};
    memcpy(&info, used, sizeof used);
    EXPECT_EQ(info.LeftMargin, 1);
    EXPECT_EQ(info.BottomMargin, 4);
    EXPECT_EQ(info.Justifiable, 1);
    info.Empty();
    EXPECT_EQ(memcmp(&info, kEmpty, sizeof kEmpty), 0);
}
}  // namespace
