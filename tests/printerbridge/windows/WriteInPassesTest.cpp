// How a Windows transport's Write moves a buffer in passes: a table of what the passes
// answer and what the write makes of it. (A TCP send never moves nothing, so the empty
// passes cannot be met on a real socket.)

#include "WriteInPasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Pass
{
    unsigned long dwMoved;
    bool bError;
};

struct Case
{
    const char* strWhat;
    unsigned long dwLength;
    std::vector<Pass> passes;                 // what each pass answers, in order
    std::vector<unsigned long> expectedSizes;  // the counts each pass is given
    unsigned long dwExpected;
    bool bError;
};
}  // namespace

TEST(WriteInPasses, MovesTheBufferInPassesUntilDoneFailedOrStuck)
{
    const Case cases[] = {
        {"one short pass", 999, {{999, false}}, {999}, 999, false},
        {"passes of at most 1000", 2500, {{1000, false}, {1000, false}, {500, false}}, {1000, 1000, 500}, 2500, false},
        {"a short pass goes on from where it stopped", 2500, {{600, false}, {1000, false}, {900, false}},
         {1000, 1000, 900}, 2500, false},
        {"a failing second pass reports the first", 2500, {{1000, false}, {0, true}}, {1000, 1000}, 1000, true},
        {"three empty passes in a row end the write", 2500, {{1000, false}, {0, false}, {0, false}, {0, false}},
         {1000, 1000, 1000, 1000}, 1000, false},
        {"an empty pass between moving ones is repeated", 2000,
         {{0, false}, {0, false}, {1000, false}, {0, false}, {1000, false}}, {1000, 1000, 1000, 1000, 1000}, 2000,
         false},
        {"nothing to write makes no pass", 0, {}, {}, 0, false},
    };
    for (const Case& c : cases) {
        const std::string strBytes(c.dwLength, 'x');
        std::vector<unsigned long> sizes;
        size_t dwNext = 0;
        unsigned long dwErr = 0;
        const unsigned long dwMoved = WriteInPasses(
            reinterpret_cast<const unsigned char*>(strBytes.data()), c.dwLength, 1000, &dwErr,
            [&](const unsigned char*, unsigned long dwCount, unsigned long* dwPassErr) -> unsigned long {
                sizes.push_back(dwCount);
                if (dwNext == c.passes.size())
                    return dwCount;  // more passes than the case expects: the sizes show it
                const Pass pass = c.passes[dwNext++];
                if (pass.bError)
                    *dwPassErr = 1;
                return pass.dwMoved;
            });
        EXPECT_EQ(dwMoved, c.dwExpected) << c.strWhat;
        EXPECT_EQ(dwErr != 0, c.bError) << c.strWhat;
        EXPECT_EQ(sizes, c.expectedSizes) << c.strWhat;
    }
}
