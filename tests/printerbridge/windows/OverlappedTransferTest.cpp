// One overlapped transfer at a time on a named pipe under wine: a transfer given up after
// its wait is cancelled and settled before its caller goes on, so it neither takes bytes that
// arrive later nor writes into a buffer its caller has dropped.

#include "OverlappedTransfer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A byte pipe whose server end answers into the client end that the test reads.
class AnswerPipe : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string strName = "\\\\.\\pipe\\printerbridge-transfer-" + std::to_string(GetCurrentProcessId());
        m_hServer =
            CreateNamedPipeA(strName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 0, 0, nullptr);
        m_hClient = CreateFileA(strName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(m_hServer, INVALID_HANDLE_VALUE);
        ASSERT_NE(m_hClient, INVALID_HANDLE_VALUE);
    }

    void TearDown() override
    {
        CloseHandle(m_hClient);
        CloseHandle(m_hServer);
    }

    void Answer(const std::string& strBytes)
    {
        DWORD dwSent = 0;
        ASSERT_TRUE(WriteFile(m_hServer, strBytes.data(), static_cast<DWORD>(strBytes.size()), &dwSent, nullptr));
    }

    HANDLE m_hServer = INVALID_HANDLE_VALUE;
    HANDLE m_hClient = INVALID_HANDLE_VALUE;
};
}  // namespace

TEST_F(AnswerPipe, AReadGivenUpAfterItsWaitTakesNothingThatArrivesLater)
{
    char dropped[16] = "untouched";
    {
        OverlappedTransfer transfer(m_hClient);
        EXPECT_EQ(transfer.StartRead(dropped, sizeof dropped), static_cast<DWORD>(ERROR_IO_PENDING));
        EXPECT_EQ(transfer.Wait(20), static_cast<DWORD>(WAIT_TIMEOUT));
    }
    Answer("late");
    EXPECT_STREQ(dropped, "untouched");

    OverlappedTransfer transfer(m_hClient);
    char buffer[16] = {};
    transfer.StartRead(buffer, sizeof buffer);
    ASSERT_EQ(transfer.Wait(1000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD dwRead = 0;
    ASSERT_TRUE(transfer.Result(dwRead));
    EXPECT_EQ(std::string(buffer, dwRead), "late");
}

TEST_F(AnswerPipe, ACancelledReadHasEndedWhenCancelReturns)
{
    OverlappedTransfer transfer(m_hClient);
    char buffer[16] = {};
    transfer.StartRead(buffer, sizeof buffer);
    transfer.Cancel();
    DWORD dwRead = 1;
    EXPECT_FALSE(transfer.Result(dwRead));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(dwRead, 0u);
}

TEST_F(AnswerPipe, AReadOnABrokenPipeFailsAtItsStart)
{
    CloseHandle(m_hServer);
    m_hServer = INVALID_HANDLE_VALUE;
    OverlappedTransfer transfer(m_hClient);
    char buffer[16] = {};
    EXPECT_EQ(transfer.StartRead(buffer, sizeof buffer), static_cast<DWORD>(ERROR_BROKEN_PIPE));
}
