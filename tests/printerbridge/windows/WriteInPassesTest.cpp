// How a Windows transport's Write moves a buffer in passes (WindowsWritePasses over the
// shared WriteInPasses): a table of what the passes answer and what the write makes of it.
// (A TCP send never moves nothing, so the empty passes cannot be met on a real socket.)

#include "WindowsWritePasses.h"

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
    std::vector<Pass> passes;                  // what each pass answers, in order
    std::vector<unsigned long> expectedSizes;  // the counts each pass is given
    unsigned long dwExpected;
    bool bError;
};

// Answers as the case says and writes down the count each pass is given.
class ScriptedPasses : public WindowsWritePasses
{
public:
    explicit ScriptedPasses(const std::vector<Pass>& passes) : m_passes(passes) {}

    unsigned long WritePass(const unsigned char*, unsigned long dwCount, unsigned long* dwErr) override
    {
        sizes.push_back(dwCount);
        if (m_next == m_passes.size())
            return dwCount;  // more passes than the case expects: the sizes show it
        const Pass pass = m_passes[m_next++];
        if (pass.bError)
            *dwErr = 1;
        return pass.dwMoved;
    }

    std::vector<unsigned long> sizes;

private:
    const std::vector<Pass>& m_passes;
    size_t m_next = 0;
};
}  // namespace

TEST(WriteInPasses, MovesTheBufferInPassesUntilDoneFailedOrStuck)
{
    const Case cases[] = {
        {"one short pass", 999, {{999, false}}, {999}, 999, false},
        {"passes of at most 1000", 2500, {{1000, false}, {1000, false}, {500, false}}, {1000, 1000, 500}, 2500, false},
        {"a short pass goes on from where it stopped",
         2500,
         {{600, false}, {1000, false}, {900, false}},
         {1000, 1000, 900},
         2500,
         false},
        {"a failing second pass reports the first", 2500, {{1000, false}, {0, true}}, {1000, 1000}, 1000, true},
        {"a failing pass ends the write even when it moved bytes",
         2500,
         {{1000, false}, {400, true}},
         {1000, 1000},
         1000,
         true},
        {"three empty passes in a row end the write",
         2500,
         {{1000, false}, {0, false}, {0, false}, {0, false}},
         {1000, 1000, 1000, 1000},
         1000,
         false},
        {"an empty pass between moving ones is repeated",
         2000,
         {{0, false}, {0, false}, {1000, false}, {0, false}, {1000, false}},
         {1000, 1000, 1000, 1000, 1000},
         2000,
         false},
        {"nothing to write makes one pass of nothing", 0, {}, {0}, 0, false},
    };
    for (const Case& c : cases) {
        const std::string strBytes(c.dwLength, 'x');
        ScriptedPasses passes(c.passes);
        unsigned long dwErr = 0;
        const unsigned long dwMoved = WriteInPasses::Write(
            passes, reinterpret_cast<const unsigned char*>(strBytes.data()), c.dwLength, 1000, &dwErr);
        EXPECT_EQ(dwMoved, c.dwExpected) << c.strWhat;
        EXPECT_EQ(dwErr != 0, c.bError) << c.strWhat;
        EXPECT_EQ(passes.sizes, c.expectedSizes) << c.strWhat;
    }
}
