// The read loop's answer against a printer that never stops sending, over real TCP on
// 127.0.0.1: the answer takes the expected size, plus what the read that reached it brought
// beyond, and its buffer never grows past that much, the most the answer can hold.

#include "AnswerCollector.h"
#include "CGenericFunctions.h"
#include "LoopbackServer.h"
#include "ports/ComPortEth.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
// Far longer than reading these answers over loopback takes: the read ends by its size.
constexpr int kLivenessMs = 30000;

// Sends the same block over and over on the connection until it goes.
class EndlessPrinter
{
public:
    explicit EndlessPrinter(int iFd) : m_iFd(iFd), m_thread([this] { Run(); }) {}
    ~EndlessPrinter()
    {
        shutdown(m_iFd, SHUT_RDWR);
        m_thread.join();
        close(m_iFd);
    }
    EndlessPrinter(const EndlessPrinter&) = delete;
    EndlessPrinter& operator=(const EndlessPrinter&) = delete;

private:
    void Run() const
    {
        const std::string strBlock(65536, '\x5A');
        while (send(m_iFd, strBlock.data(), strBlock.size(), MSG_NOSIGNAL) > 0) {
        }
    }

    int m_iFd;
    std::thread m_thread;
};

class AnswerCapacityTest : public testing::TestWithParam<const AnswerRules*>
{
};

INSTANTIATE_TEST_SUITE_P(BothSystems, AnswerCapacityTest, testing::Values(&LINUX_ANSWER_RULES, &WINDOWS_ANSWER_RULES),
                         [](const testing::TestParamInfo<const AnswerRules*>& info) {
                             return info.param == &LINUX_ANSWER_RULES ? "Linux" : "Windows";
                         });
}  // namespace

TEST_P(AnswerCapacityTest, AnEndlessPrinterFillsTheAnswerNoFurtherThanTheMostItCanHold)
{
    for (int iExpected : {1100, 100000, 1000000}) {
        SCOPED_TRACE(iExpected);
        LoopbackServer server;
        CComPortEth port;
        ASSERT_TRUE(port.Init("127.0.0.1", server.Port()));
        ASSERT_TRUE(port.Open()) << port.GetLastError();
        const int iFd = server.Accept();
        ASSERT_GE(iFd, 0);
        port.SetTimeoutRX(kLivenessMs);
        std::vector<unsigned char> answer;
        {
            EndlessPrinter printer(iFd);
            EXPECT_EQ(CollectAnswer("Native", port, iExpected, *GetParam(), GenericFunctions::GetTickCount, answer),
                      AnswerResult::Complete);
        }
        port.Close();
        const size_t dwMost = static_cast<size_t>(iExpected) + MAX_READ_CHUNK - 1;
        EXPECT_GE(answer.size(), static_cast<size_t>(iExpected));
        EXPECT_LE(answer.size(), dwMost);
        EXPECT_LE(answer.capacity(), dwMost);
    }
}
