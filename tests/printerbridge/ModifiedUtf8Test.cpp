#include "ModifiedUtf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Case
{
    const char* strIn;
    const char* strOut;
};

TEST(ModifiedUtf8, KeepsWellFormedBmpTextAndReplacesTheRest)
{
    const std::vector<Case> cases = {
        {"", ""},
        {"ERROR: Device not found!", "ERROR: Device not found!"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},        // two-byte sequence
        {"\xe2\x82\xac 5", "\xe2\x82\xac 5"},  // euro sign, three bytes
        {"SN\xff\xfe", "SN??"},                // bytes that never start a sequence
        {"\xc3", "?"},                         // sequence cut by the end
        {"\xc3(", "?("},                       // lead byte without continuation
        {"\x80x", "?x"},                       // stray continuation byte
        {"\xc0\x80", "??"},                    // overlong NUL
        {"\xe0\x80\xaf", "???"},               // overlong three-byte form
        {"\xed\xa0\x80", "???"},               // encoded surrogate
        {"\xf0\x9f\x98\x80!", "?\?\?\?!"},     // outside the BMP
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModifiedUtf8::Sanitize(c.strIn), c.strOut) << "input: " << c.strIn;
}
}  // namespace
