/*
 * Tests the read loop that gathers a device's answer from a port: TimeoutPassed is checked against
 * a table of tick pairs, and CollectAnswer is run against a QueuedPort whose scripted reads it
 * takes in order, with a clock source that returns fixed or scripted ticks. The parameterised
 * suite runs each shared expectation once under LINUX_ANSWER_RULES and once under
 * WINDOWS_ANSWER_RULES. A separate table covers where the two rule sets differ: it turns the file
 * log on for each case and compares the "[Native]" lines it reads back.
 */
#include "AnswerCollector.h"

#include "CLog.h"
#include "LogTestSupport.h"
#include "QueuedPort.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace
{
// Hands out the scripted ticks in order; running out is a test failure.
class ScriptedClock
{
public:
    explicit ScriptedClock(std::vector<uint32_t> ticks) : m_ticks(std::move(ticks)) {}
    // The lambda captures this, so the clock must outlive every CollectAnswer call that uses its
    // source.
    std::function<uint32_t()> Source()
    {
        return [this] {
            if (m_next >= m_ticks.size()) {
                ADD_FAILURE() << "the read loop took more ticks than scripted";
                // After the failure is recorded, repeating the last tick makes time stand still
                // for the loop rather than ending the test at once.
                return m_ticks.back();
            }
            return m_ticks[m_next++];
        };
    }
    // The number of ticks handed out, so a test can check how often the loop consulted the clock,
    // the start included.
    size_t Used() const { return m_next; }

private:
    std::vector<uint32_t> m_ticks;
    size_t m_next = 0;
};

std::string Bytes(size_t n, char c) { return std::string(n, c); }

TEST(TimeoutPassedTest, ElapsedTimeIsTheTickDifferenceModulo2To32)
{
    struct Case
    {
        // The port's receive time-out is an unsigned long, wider than the 32-bit tick on 64-bit
        // targets, so the last case mixes both widths.
        uint32_t dwStart, dwNow;
        unsigned long dwTimeout;
        bool bPassed;
    } const cases[] = {
        {0, 0, 0, false},
        {0, 1, 0, true},
        {100, 1100, 1000, false},
        {100, 1101, 1000, true},
        {4294967290u, 4, 10, false},  // 10 ms across the wrap
        {4294967290u, 5, 10, true},
        {4294967290u, 4294967295u, 10, false},
        {5, 4, ULONG_MAX, false},  // a receive time-out that reads as the largest unsigned long
    };
    // The time-out has passed only when the elapsed time is strictly greater: 100 to 1100 is
    // exactly 1000 and is not passed, but 1101 is. Across the wrap, 4294967290 to 4 is 6 + 4 = 10
    // ms, not passed, and to 5 is 11 ms.
    for (const Case& c : cases)
        EXPECT_EQ(TimeoutPassed(c.dwStart, c.dwNow, c.dwTimeout), c.bPassed)
            << c.dwStart << " -> " << c.dwNow << " with " << c.dwTimeout;
}

// What the Linux and the Windows read loops do alike.
class CollectAnswerTest : public testing::TestWithParam<const AnswerRules*>
{
};

// The third argument names the instances "Linux" and "Windows", so a failure shows which rule set
// it ran under.
INSTANTIATE_TEST_SUITE_P(BothSystems, CollectAnswerTest, testing::Values(&LINUX_ANSWER_RULES, &WINDOWS_ANSWER_RULES),
                         [](const testing::TestParamInfo<const AnswerRules*>& info) {
                             return info.param == &LINUX_ANSWER_RULES ? "Linux" : "Windows";
                         });

TEST_P(CollectAnswerTest, WaitAcrossTheTickWrapEndsAfterTheTimeOut)
{
    const AnswerRules& rules = *GetParam();
    QueuedPort port;
    port.dwTimeoutRX = 10;
    port.reads = {{"a"}, {"b"}, {"c"}};
    // start, then a test before each read: 5 ms, 9 ms, then 12 ms have passed.
    ScriptedClock clock({4294967290u, 4294967295u, 3, 6});
    std::vector<unsigned char> answer;
    // A loop ended by the time-out still reports Complete, even though it holds 2 of the 100
    // expected bytes.
    EXPECT_EQ(CollectAnswer("Native", port, 100, rules, clock.Source(), answer), AnswerResult::Complete);
    EXPECT_EQ(std::string(answer.begin(), answer.end()), "ab");
    EXPECT_EQ(port.iReads, 2);
    EXPECT_EQ(clock.Used(), 4u);
}

// One scripted read of 600 bytes serves both calls, because each call takes only as many bytes as
// it asks for.
TEST_P(CollectAnswerTest, ReadsUntilTheExpectedSizeAskingAtMost255AndKeepsEveryByte)
{
    const AnswerRules& rules = *GetParam();
    QueuedPort port;
    port.reads = {{Bytes(600, 'x')}};
    std::vector<unsigned char> answer;
    // The clock always returns 7, so no time passes and only the size ends the loop: 255 bytes are
    // fewer than 300, so it reads again, and at 510 it stops. Bytes past the expected size are
    // kept.
    EXPECT_EQ(CollectAnswer(
                  "Native", port, 300, rules, [] { return 7u; }, answer),
              AnswerResult::Complete);
    EXPECT_EQ(answer.size(), 510u);
    EXPECT_EQ(port.iReads, 2);
    EXPECT_EQ(port.dwLargestAsked, 255u);
}

TEST_P(CollectAnswerTest, ReadsOfNothingDoNotEndTheLoopBeforeTheTimeOut)
{
    const AnswerRules& rules = *GetParam();
    QueuedPort port;
    port.dwTimeoutRX = 50;
    port.reads = {{""}, {""}, {"ok"}};
    // Start at 0, then a test before each read at 10, 20 and 30 ms, which stay within the 50 ms
    // time-out. The empty reads and "ok" (2 of 5 bytes) bring too little to end the loop, and the
    // test at 60 ms ends it: 3 reads and all 5 ticks used.
    ScriptedClock clock({0, 10, 20, 30, 60});
    std::vector<unsigned char> answer;
    EXPECT_EQ(CollectAnswer("Native", port, 5, rules, clock.Source(), answer), AnswerResult::Complete);
    EXPECT_EQ(std::string(answer.begin(), answer.end()), "ok");
    EXPECT_EQ(port.iReads, 3);
}

TEST_P(CollectAnswerTest, ExpectedSizeOfZeroOrLessMakesExactlyOneRead)
{
    const AnswerRules& rules = *GetParam();
    // INT_MIN is included so that a negative size is never negated or widened into a huge byte
    // count.
    for (int iExpected : {0, -5, INT_MIN}) {
        SCOPED_TRACE(iExpected);
        QueuedPort port;
        port.reads = {{"abc"}, {"def"}};
        std::vector<unsigned char> answer;
        EXPECT_EQ(CollectAnswer(
                      "Native", port, iExpected, rules, [] { return 1u; }, answer),
                  AnswerResult::Complete);
        EXPECT_EQ(std::string(answer.begin(), answer.end()), "abc");
        EXPECT_EQ(port.iReads, 1);
    }
}

TEST_P(CollectAnswerTest, FailedReadAfterEarlierBytesReportsTheFailure)
{
    const AnswerRules& rules = *GetParam();
    QueuedPort port;
    // The second step has no bytes and its flag marks the read as failed.
    port.reads = {{"ab"}, {"", true}};
    std::vector<unsigned char> answer;
    EXPECT_EQ(CollectAnswer(
                  "Native", port, 5, rules, [] { return 1u; }, answer),
              AnswerResult::ReadFailed);
    // The port's last error still holds the read's own reason after CollectAnswer returns.
    EXPECT_STREQ(port.GetLastError(), "scripted read failure");
}

// Where the systems' read loops differ: with no expected size a Windows serial port reads
// on while reads bring bytes; Windows logs a read of nothing only when no size is
// expected; Linux marks the error line of a failed read with no expected size.
TEST(CollectAnswerRulesTest, EachSystemReadsAndLogsByItsOwnRules)
{
    const AnswerRules* const pLinux = &LINUX_ANSWER_RULES;
    const AnswerRules* const pWindows = &WINDOWS_ANSWER_RULES;
    const std::deque<ReadStep> quietBetween = {{""}, {"ab"}, {""}, {"cde"}};
    struct Case
    {
        const char* strWhat;
        const AnswerRules* pRules;
        PortType type;
        int iExpected;
        std::deque<ReadStep> reads;
        AnswerResult result;
        std::string strAnswer;
        int iReads;
        std::vector<std::string> lines;
    };
    // In the Windows serial case with no size, the loop keeps reading while reads bring bytes. The
    // third read finds the queue empty, brings nothing, is logged and ends the loop, so there are
    // 3 reads for 4 bytes.
    const Case cases[] = {
        {"Linux serial, no size: one read",
         pLinux,
         PORT_TYPE_SERIAL,
         0,
         {{"abc"}, {"def"}},
         AnswerResult::Complete,
         "abc",
         1,
         {"Partial Read 3 Bytes"}},
        {"Windows serial, no size: reads while bytes come",
         pWindows,
         PORT_TYPE_SERIAL,
         0,
         {{"ab"}, {"cd"}},
         AnswerResult::Complete,
         "abcd",
         3,
         {"Partial Read 2 Bytes", "Partial Read 2 Bytes", "Partial Read 0 Bytes"}},
        {"Windows serial, negative size: a first read of nothing ends it",
         pWindows,
         PORT_TYPE_SERIAL,
         -5,
         {{""}, {"x"}},
         AnswerResult::Complete,
         "",
         1,
         {"Partial Read 0 Bytes"}},
        {"Windows TCP, no size: one read",
         pWindows,
         PORT_TYPE_TCP,
         0,
         {{"ab"}, {"cd"}},
         AnswerResult::Complete,
         "ab",
         1,
         {"Partial Read 2 Bytes"}},
        {"Windows USB, no size: one read",
         pWindows,
         PORT_TYPE_USB,
         0,
         {{"ab"}, {"cd"}},
         AnswerResult::Complete,
         "ab",
         1,
         {"Partial Read 2 Bytes"}},
        {"Linux, sized: reads of nothing are logged",
         pLinux,
         PORT_TYPE_SERIAL,
         5,
         quietBetween,
         AnswerResult::Complete,
         "abcde",
         4,
         {"Partial Read 0 Bytes", "Partial Read 2 Bytes", "Partial Read 0 Bytes", "Partial Read 3 Bytes"}},
        {"Windows, sized: reads of nothing are not",
         pWindows,
         PORT_TYPE_SERIAL,
         5,
         quietBetween,
         AnswerResult::Complete,
         "abcde",
         4,
         {"Partial Read 2 Bytes", "Partial Read 3 Bytes"}},
        {"Linux, no size: the failed read's own line",
         pLinux,
         PORT_TYPE_SERIAL,
         0,
         {{"", true}},
         AnswerResult::ReadFailed,
         "",
         1,
         {" 1 ERROR: Read Error(scripted read failure)!"}},
        {"Windows serial, no size: the usual line, after a read that brought bytes",
         pWindows,
         PORT_TYPE_SERIAL,
         0,
         {{"ab"}, {"", true}},
         AnswerResult::ReadFailed,
         "ab",
         2,
         {"Partial Read 2 Bytes", "ERROR: Read Error(scripted read failure)!"}},
    };
    // Each case gets its own directory and log file, so the lines compared are only that case's
    // lines.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strWhat);
        TempDir dir;
        CCLog::SetLogEnable(2, true, dir.path().c_str());
        QueuedPort port(c.type);
        port.reads = c.reads;
        std::vector<unsigned char> answer;
        EXPECT_EQ(CollectAnswer(
                      "Native", port, c.iExpected, *c.pRules, [] { return 1u; }, answer),
                  c.result);
        // The log is turned off before the file is read, so that no later output is appended to
        // it.
        CCLog::SetLogEnable(0, false, "");
        EXPECT_EQ(std::string(answer.begin(), answer.end()), c.strAnswer);
        EXPECT_EQ(port.iReads, c.iReads);
        std::vector<std::string> lines;
        // Only lines that start with "[Native]" are kept, and that tag's 8 characters are cut off
        // before the comparison.
        for (const std::string& strLine : WithoutStamps(SplitCrLf(ReadFile(dir / "data.log"))))
            if (strLine.rfind("[Native]", 0) == 0)
                lines.push_back(strLine.substr(8));
        EXPECT_EQ(lines, c.lines);
    }
}
}  // namespace
