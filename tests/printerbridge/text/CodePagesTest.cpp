/*
 * Checks that IsCPSupported accepts each of eleven code pages and rejects their neighbours, other
 * common pages and the int32 extremes.
 */
#include "text/CodePages.h"

#include <gtest/gtest.h>

namespace
{
TEST(IsCPSupported, AcceptsExactlyTheElevenRendererCodePages)
{
    for (int32_t iCodePage : {1256, 864, 720, 1098, 862, 1255, 290, 20290, 932, 936, 54936})
        EXPECT_TRUE(IsCPSupported(iCodePage)) << iCodePage;
    for (int32_t iCodePage : {0, -1, 1252, 437, 28596, 1257, 865, 20291, 54937, INT32_MIN, INT32_MAX})
        EXPECT_FALSE(IsCPSupported(iCodePage)) << iCodePage;
}
}  // namespace
