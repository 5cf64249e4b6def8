// The write loop that every transport shares, against a scripted transport: where each pass
// starts and how much it is given, when the loop gives up, and what it reports.

#include "WriteInPasses.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
// Tests the write loop that transports share by running WriteInPasses::Write against
// ScriptedPasses, a transport that returns scripted byte counts and error flags and records each
// pass and hook call as text. Each WriteCase gives a length, a chunk size, a script, whether to go
// on after an empty pass and a ShortBuffer mode. It also lists the expected total, final flag and
// exact event list, and the single parameterized test compares all three. Script entries are used
// in order, one per WritePass call, so the events also pin down how many passes the loop makes.
struct Pass
{
    // The count WritePass returns as moved for this pass.
    unsigned long dwMoved;
    // When set, WritePass puts 1 in the caller's flag, so the loop sees a failed pass.
    bool bFlag;
};

// Moves what the script says and writes down every pass and every hook call.
class ScriptedPasses : public WriteInPasses::Passes
{
public:
    // bGoOnAfterEmptyPass is what every OnEmptyPass call answers, so one flag decides whether the
    // loop is allowed to retry after an empty pass.
    ScriptedPasses(std::vector<Pass> script, bool bGoOnAfterEmptyPass)
        : m_script(std::move(script)), m_bGoOn(bGoOnAfterEmptyPass)
    {
    }

    // Records where the pass starts, measured from m_pStart, and how many bytes it was given.
    // m_pStart must therefore be set before Write runs.
    unsigned long WritePass(const unsigned char* pBytes, unsigned long dwCount, unsigned long* dwErr) override
    {
        // The test leaves 7 in the flag, so a loop that does not clear it before each pass fails
        // here.
        EXPECT_EQ(*dwErr, 0u) << "the flag is cleared before each pass";
        // For example, "pass 1000+1000" is a pass starting 1000 bytes in and offered 1000 bytes.
        m_events.push_back("pass " + std::to_string(pBytes - m_pStart) + "+" + std::to_string(dwCount));
        if (m_next >= m_script.size()) {
            ADD_FAILURE() << "more passes than scripted";
            return 0;
        }
        const Pass pass = m_script[m_next++];
        if (pass.bFlag)
            *dwErr = 1;
        return pass.dwMoved;
    }
    // iInRow is the count of empty passes in a row, and " flagged" marks an empty pass whose flag
    // was set.
    bool OnEmptyPass(unsigned long, unsigned long dwErr, int iInRow) override
    {
        m_events.push_back("empty " + std::to_string(iInRow) + (dwErr != 0 ? " flagged" : ""));
        return m_bGoOn;
    }
    void OnGivingUp() override { m_events.push_back("give up"); }
    // Recorded as moved, running total and length, for example "done 600 600/1500".
    void OnPassDone(unsigned long dwMoved, unsigned long dwTotal, unsigned long dwLength) override
    {
        m_events.push_back("done " + std::to_string(dwMoved) + " " + std::to_string(dwTotal) + "/" +
                           std::to_string(dwLength));
    }

    // The start of the buffer handed to Write, used only to turn pass pointers into offsets.
    const unsigned char* m_pStart = nullptr;
    std::vector<std::string> m_events;

private:
    std::vector<Pass> m_script;
    // The index of the next script entry; it only grows.
    size_t m_next = 0;
    bool m_bGoOn;
};

struct WriteCase
{
    const char* strName;
    unsigned long dwLength;
    unsigned long dwChunk;
    std::vector<Pass> script;
    bool bGoOnAfterEmptyPass;
    unsigned long dwExpectedTotal;
    unsigned long dwExpectedFlag;
    std::vector<std::string> expectedEvents;
    // The cases that leave this field out use InPasses; only the last three cases use OneCall.
    WriteInPasses::ShortBuffer shortBuffer = WriteInPasses::ShortBuffer::InPasses;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.strName; }

class WriteInPassesTest : public testing::TestWithParam<WriteCase>
{
};

TEST_P(WriteInPassesTest, PassesAndResult)
{
    const WriteCase& c = GetParam();
    // The buffer is one byte longer than the length, so a zero-length case still has a non-null
    // start to measure offsets from.
    const std::vector<unsigned char> buffer(c.dwLength + 1, 0x55);
    ScriptedPasses passes(c.script, c.bGoOnAfterEmptyPass);
    passes.m_pStart = buffer.data();
    unsigned long dwErr = 7;  // whatever the caller left there
    EXPECT_EQ(WriteInPasses::Write(passes, buffer.data(), c.dwLength, c.dwChunk, &dwErr, c.shortBuffer),
              c.dwExpectedTotal);
    // The flag must end up reflecting the last pass, not the 7 the caller left.
    EXPECT_EQ(dwErr, c.dwExpectedFlag);
    EXPECT_EQ(passes.m_events, c.expectedEvents);
}

// In ShortPassMovesOnByWhatItMoved, length 1500 and chunk 1000 give a first pass of 1000. It moves
// 600, so the next pass starts at 600 and is offered the 900 that remain. In the give-up cases,
// the third empty pass in a row is followed by "give up" with no "done", and the total stays at
// what had moved.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteInPassesTest,
    testing::Values(
        WriteCase{"WholeChunksThenTheRest",
                  2500,
                  1000,
                  {{1000, false}, {1000, false}, {500, false}},
                  true,
                  2500,
                  0,
                  {"pass 0+1000", "done 1000 1000/2500", "pass 1000+1000", "done 1000 2000/2500", "pass 2000+500",
                   "done 500 2500/2500"}},
        WriteCase{"ShortPassMovesOnByWhatItMoved",
                  1500,
                  1000,
                  {{600, false}, {900, false}},
                  true,
                  1500,
                  0,
                  {"pass 0+1000", "done 600 600/1500", "pass 600+900", "done 900 1500/1500"}},
        WriteCase{"ThreeFailedPassesInARowGiveUpWithTheFlagSet",
                  2500,
                  1000,
                  {{1000, false}, {0, true}, {0, true}, {0, true}},
                  true,
                  1000,
                  1,
                  {"pass 0+1000", "done 1000 1000/2500", "pass 1000+1000", "empty 1 flagged", "done 0 1000/2500",
                   "pass 1000+1000", "empty 2 flagged", "done 0 1000/2500", "pass 1000+1000", "empty 3 flagged",
                   "give up"}},
        WriteCase{"FailedPassIsRepeatedFromTheSamePlaceAndAGoodOneEndsClear",
                  10,
                  1000,
                  {{0, true}, {0, true}, {10, false}},
                  true,
                  10,
                  0,
                  {"pass 0+10", "empty 1 flagged", "done 0 0/10", "pass 0+10", "empty 2 flagged", "done 0 0/10",
                   "pass 0+10", "done 10 10/10"}},
        WriteCase{"AGoodPassStartsTheCountAgain",
                  3,
                  1,
                  {{0, true}, {0, true}, {1, false}, {0, true}, {0, true}, {1, false}, {1, false}},
                  true,
                  3,
                  0,
                  {"pass 0+1", "empty 1 flagged", "done 0 0/3", "pass 0+1", "empty 2 flagged", "done 0 0/3", "pass 0+1",
                   "done 1 1/3", "pass 1+1", "empty 1 flagged", "done 0 1/3", "pass 1+1", "empty 2 flagged",
                   "done 0 1/3", "pass 1+1", "done 1 2/3", "pass 2+1", "done 1 3/3"}},
        WriteCase{"WriteOfNothingMakesOnePassOfNothing", 0, 1000, {{0, false}}, true, 0, 0, {"pass 0+0", "done 0 0/0"}},
        WriteCase{"PassesThatTakeNothingWithoutTheFlagGiveUpClear",
                  10,
                  1000,
                  {{0, false}, {0, false}, {0, false}},
                  true,
                  0,
                  0,
                  {"pass 0+10", "empty 1", "done 0 0/10", "pass 0+10", "empty 2", "done 0 0/10", "pass 0+10", "empty 3",
                   "give up"}},
        WriteCase{"ChunkOfNothingCannotLoopForEver",
                  10,
                  0,
                  {{0, false}, {0, false}, {0, false}},
                  true,
                  0,
                  0,
                  {"pass 0+0", "empty 1", "done 0 0/10", "pass 0+0", "empty 2", "done 0 0/10", "pass 0+0", "empty 3",
                   "give up"}},
        WriteCase{"TransportThatStopsAtTheFirstEmptyPass",
                  2500,
                  1000,
                  {{1000, false}, {0, true}},
                  false,
                  1000,
                  1,
                  {"pass 0+1000", "done 1000 1000/2500", "pass 1000+1000", "empty 1 flagged"}},
        WriteCase{"ShortBufferInOneCallIsNeitherRepeatedNorReported",
                  10,
                  1000,
                  {{0, true}},
                  true,
                  0,
                  1,
                  {"pass 0+10"},
                  WriteInPasses::ShortBuffer::OneCall},
        WriteCase{"ShortBufferInOneCallEndsWithAShortPass",
                  10,
                  1000,
                  {{4, false}},
                  true,
                  4,
                  0,
                  {"pass 0+10"},
                  WriteInPasses::ShortBuffer::OneCall},
        WriteCase{"BufferOfAWholeChunkGoesInPassesAlsoWithOneCall",
                  1000,
                  1000,
                  {{0, false}, {1000, false}},
                  true,
                  1000,
                  0,
                  {"pass 0+1000", "empty 1", "done 0 0/1000", "pass 0+1000", "done 1000 1000/1000"},
                  WriteInPasses::ShortBuffer::OneCall}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.strName); });
}  // namespace
