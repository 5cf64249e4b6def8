#include "AnswerCollector.h"

#include "QueuedPort.h"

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
    std::function<uint32_t()> Source()
    {
        return [this] {
            if (m_next >= m_ticks.size()) {
                ADD_FAILURE() << "the read loop took more ticks than scripted";
                return m_ticks.back();
            }
            return m_ticks[m_next++];
        };
    }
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
        uint32_t dwStart, dwNow;
        unsigned long dwTimeout;
        bool bPassed;
    } const cases[] = {
        {0, 0, 0, false},
        {0, 1, 0, true},
        {100, 1100, 1000, false},
        {100, 1101, 1000, true},
        {4294967290u, 4, 10, false},   // 10 ms across the wrap
        {4294967290u, 5, 10, true},
        {4294967290u, 4294967295u, 10, false},
        {5, 4, ULONG_MAX, false},      // a receive time-out that reads as the largest unsigned long
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeoutPassed(c.dwStart, c.dwNow, c.dwTimeout), c.bPassed)
            << c.dwStart << " -> " << c.dwNow << " with " << c.dwTimeout;
}

TEST(CollectAnswerTest, WaitAcrossTheTickWrapEndsAfterTheTimeOut)
{
    QueuedPort port;
    port.dwTimeoutRX = 10;
    port.reads = {{"a"}, {"b"}, {"c"}};
    // start, then a test before each read: 5 ms, 9 ms, then 12 ms have passed.
    ScriptedClock clock({4294967290u, 4294967295u, 3, 6});
    std::vector<unsigned char> answer;
    EXPECT_EQ(CollectAnswer("Native", port, 100, clock.Source(), answer), AnswerResult::Complete);
    EXPECT_EQ(std::string(answer.begin(), answer.end()), "ab");
    EXPECT_EQ(port.iReads, 2);
    EXPECT_EQ(clock.Used(), 4u);
}

TEST(CollectAnswerTest, ReadsUntilTheExpectedSizeAskingAtMost255AndKeepsEveryByte)
{
    QueuedPort port;
    port.reads = {{Bytes(600, 'x')}};
    std::vector<unsigned char> answer;
    EXPECT_EQ(CollectAnswer("Native", port, 300, [] { return 7u; }, answer), AnswerResult::Complete);
    EXPECT_EQ(answer.size(), 510u);
    EXPECT_EQ(port.iReads, 2);
    EXPECT_EQ(port.dwLargestAsked, 255u);
}

TEST(CollectAnswerTest, ReadsOfNothingDoNotEndTheLoopBeforeTheTimeOut)
{
    QueuedPort port;
    port.dwTimeoutRX = 50;
    port.reads = {{""}, {""}, {"ok"}};
    ScriptedClock clock({0, 10, 20, 30, 60});
    std::vector<unsigned char> answer;
    EXPECT_EQ(CollectAnswer("Native", port, 5, clock.Source(), answer), AnswerResult::Complete);
    EXPECT_EQ(std::string(answer.begin(), answer.end()), "ok");
    EXPECT_EQ(port.iReads, 3);
}

TEST(CollectAnswerTest, ExpectedSizeOfZeroOrLessMakesExactlyOneRead)
{
    for (int iExpected : {0, -5, INT_MIN}) {
        SCOPED_TRACE(iExpected);
        QueuedPort port;
        port.reads = {{"abc"}, {"def"}};
        std::vector<unsigned char> answer;
        EXPECT_EQ(CollectAnswer("Native", port, iExpected, [] { return 1u; }, answer), AnswerResult::Complete);
        EXPECT_EQ(std::string(answer.begin(), answer.end()), "abc");
        EXPECT_EQ(port.iReads, 1);
    }
}

TEST(CollectAnswerTest, FailedReadAfterEarlierBytesReportsTheFailure)
{
    QueuedPort port;
    port.reads = {{"ab"}, {"", true}};
    std::vector<unsigned char> answer;
    EXPECT_EQ(CollectAnswer("Native", port, 5, [] { return 1u; }, answer), AnswerResult::ReadFailed);
    EXPECT_STREQ(port.GetLastError(), "scripted read failure");
}
}  // namespace
