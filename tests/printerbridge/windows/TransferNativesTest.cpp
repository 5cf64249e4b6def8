// The Windows transfer natives' own rules against a scripted port (QueuedPort): a write
// judged by its count alone, failures that never close the port, the read loop of a
// serial port with no expected size, and the paths no real transport takes on cue; the
// clear and time-out natives' lines. The TCP natives against printers are in
// TcpNativesTest.cpp.

#include "FakeJni.h"
#include "LogCapture.h"
#include "PortTable.h"
#include "QueuedPort.h"
#include "com_kv_services_nat_nativef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The function names that open each log line of the write and read natives; LinesOf keeps only the
// lines that begin with one of them followed by "|".
const std::string kWrite = "Java_com_kv_services_nat_nativef_WriteToDevice";
const std::string kRead = "Java_com_kv_services_nat_nativef_ReadFromDevice";

// Every test starts with a table that holds just one scripted serial port, at identifier 0, which
// the fixture's helpers use.
class WindowsTransferNatives : public testing::Test
{
protected:
    void SetUp() override
    {
        PortTable::Clear();
        // The table takes ownership through this unique_ptr, so the fixture keeps only the raw
        // pointer, and that pointer is usable only while the table still holds the port.
        std::unique_ptr<CComPort> pPort(m_pPort);
        m_iPortId = PortTable::Register(pPort);
        // Clear runs first, so the port must land in the lowest slot; the tests below also pass 0
        // to the time-out and clear natives directly.
        ASSERT_EQ(m_iPortId, 0);
    }
    void TearDown() override
    {
        PortTable::Clear();
        // Checks that every array the natives borrowed from the fake VM has been given back once
        // the test ends.
        EXPECT_EQ(m_jni.OutstandingArrayElements(), 0);
    }

    jint Write(const std::string& strBytes)
    {
        return Java_com_kv_services_nat_nativef_WriteToDevice(m_jni.env(), nullptr, m_iPortId,
                                                              m_jni.NewByteArray(strBytes));
    }

    // The answer as text, or "(null)" for a null array.
    std::string Read(jint jExpected)
    {
        // The native returns a jintArray; AnswerText turns it into text, or into "(null)" when no
        // array came back.
        return FakeJni::AnswerText(
            Java_com_kv_services_nat_nativef_ReadFromDevice(m_jni.env(), nullptr, m_iPortId, jExpected));
    }

    // The lines of one native, "function|" taken off.
    std::vector<std::string> LinesOf(const LogCapture& log, const std::string& strNative) const
    {
        std::vector<std::string> lines;
        // rfind with position 0 is a starts-with test; for example,
        // "Java_com_kv_services_nat_nativef_WriteToDevice|Begin" becomes "Begin".
        for (const std::string& strEntry : log.Entries())
            if (strEntry.rfind(strNative + "|", 0) == 0)
                lines.push_back(strEntry.substr(strNative.size() + 1));
        return lines;
    }

    FakeJni m_jni;
    QueuedPort* m_pPort = new QueuedPort(PORT_TYPE_SERIAL);  // the table owns it
    int m_iPortId = -1;
};
}  // namespace

TEST_F(WindowsTransferNatives, AWriteIsJudgedByItsCountAloneAndAFailureLeavesThePortOpen)
{
    struct Case
    {
        const char* strWhat;
        unsigned long dwShortBy;
        bool bFlag;
        jint jResult;
        std::vector<std::string> lines;
    };
    // Results and lines are the same with and without the port's flag, so the native decides only
    // by comparing the count written with the count asked for.
    const Case cases[] = {
        {"every byte written", 0, false, 5, {"Begin", "Write 5 Bytes...", "Port ID:0", "End"}},
        {"every byte written, with the flag", 0, true, 5, {"Begin", "Write 5 Bytes...", "Port ID:0", "End"}},
        {"two bytes short",
         2,
         false,
         0,
         {"Begin", "Write 5 Bytes...", "Port ID:0", "ERROR: Write Error(3/5)(printer gone)!", "Exit For Exception"}},
        {"two bytes short, with the flag",
         2,
         true,
         0,
         {"Begin", "Write 5 Bytes...", "Port ID:0", "ERROR: Write Error(3/5)(printer gone)!", "Exit For Exception"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strWhat);
        // Falling short by 2 on "hello" writes 3 of 5 bytes, which the expected line shows as
        // "Write Error(3/5)", followed by the port's own error text.
        m_pPort->dwWriteShortBy = c.dwShortBy;
        m_pPort->bWriteRaisesFlag = c.bFlag;
        m_pPort->strWriteError = "printer gone";
        LogCapture log;
        EXPECT_EQ(Write("hello"), c.jResult);
        EXPECT_EQ(LinesOf(log, kWrite), c.lines);
        // An exception is pending exactly when the result is 0; clearing it keeps the next case
        // from seeing it.
        EXPECT_EQ(m_jni.HasPendingException(), c.jResult == 0);
        if (m_jni.HasPendingException()) {
            EXPECT_EQ(m_jni.ExceptionClass(), "java/lang/Exception");
            EXPECT_EQ(m_jni.ExceptionMessage(), "printer gone");
            m_jni.ClearException();
        }
        // In every case, a failed write neither closes the port nor removes it from the table.
        EXPECT_EQ(m_pPort->iCloseCalls, 0);
        EXPECT_NE(PortTable::Lookup(m_iPortId), nullptr);
    }
}

TEST_F(WindowsTransferNatives, AnEmptyWriteAndAnUnknownPortReturnNothingWithoutAnException)
{
    LogCapture log;
    // An empty write logs only its first two lines and stops before any port look-up; identifier
    // 40 finds no port, so it logs "PortID not Available", returns 0 and raises nothing.
    EXPECT_EQ(Write(""), 0);
    m_iPortId = 40;
    EXPECT_EQ(Write("ab"), 0);
    const std::vector<std::string> expected = {
        "Begin", "Write 0 Bytes...", "Begin", "Write 2 Bytes...", "Port ID:40", "PortID not Available",
    };
    EXPECT_EQ(LinesOf(log, kWrite), expected);
    EXPECT_FALSE(m_jni.HasPendingException());
}

TEST_F(WindowsTransferNatives, ASerialPortWithNoExpectedSizeReadsWhileReadsBringBytes)
{
    // Two 20-byte bursts, and then the empty queue answers with nothing; that third, empty read
    // ends the loop. This gives three reads, three partial lines and a total of 40.
    m_pPort->reads = {{"first burst of 20 by"}, {"the second burst...."}};
    LogCapture log;
    EXPECT_EQ(Read(0), "first burst of 20 bythe second burst....");
    EXPECT_EQ(m_pPort->iReads, 3);
    const std::vector<std::string> expected = {
        "Begin",
        "Answer Size Expected: 0",
        "Port ID:0",
        "Partial Read 20 Bytes",
        "Partial Read 20 Bytes",
        "Partial Read 0 Bytes",
        "Read 40 Bytes",
        "End",
    };
    EXPECT_EQ(LinesOf(log, kRead), expected);
}

TEST_F(WindowsTransferNatives, ASizedReadLogsOnlyReadsThatBringBytesAndEndsAtTheTimeOutWithAShortAnswer)
{
    // Only 4 of the 10 bytes ever arrive, so the reads continue until the 50 ms time-out. The
    // first read brings nothing and is not logged.
    m_pPort->dwTimeoutRX = 50;
    m_pPort->reads = {{""}, {"abcd"}};
    LogCapture log;
    EXPECT_EQ(Read(10), "abcd");
    EXPECT_FALSE(m_jni.HasPendingException());
    EXPECT_GT(m_pPort->iReads, 2) << "reads of nothing go on until the time-out";
    const std::vector<std::string> expected = {
        "Begin", "Answer Size Expected: 10", "Port ID:0", "Partial Read 4 Bytes", "Read 4 Bytes", "End",
    };
    EXPECT_EQ(LinesOf(log, kRead), expected);
}

TEST_F(WindowsTransferNatives, AFailedOrEmptyReadThrowsAndLeavesThePortOpen)
{
    struct Case
    {
        const char* strWhat;
        jint jExpected;
        std::deque<ReadStep> reads;
        std::string strMessage;
        std::vector<std::string> lines;
    };
    // The step {"", true} is a failing read. The third case expects -1 with no scripted reads: it
    // logs one empty partial read, like a read with no size, and then throws for the lack of data.
    const Case cases[] = {
        {"a sized read fails",
         5,
         {{"ab"}, {"", true}},
         "scripted read failure",
         {"Begin", "Answer Size Expected: 5", "Port ID:0", "Partial Read 2 Bytes",
          "ERROR: Read Error(scripted read failure)!", "Exit For Exception"}},
        {"a read with no size fails, with the same line",
         0,
         {{"", true}},
         "scripted read failure",
         {"Begin", "Answer Size Expected: 0", "Port ID:0", "ERROR: Read Error(scripted read failure)!",
          "Exit For Exception"}},
        {"nothing arrives",
         -1,
         {},
         "ERROR: No Read Data!",
         {"Begin", "Answer Size Expected: -1", "Port ID:0", "Partial Read 0 Bytes", "Read 0 Bytes",
          "ERROR: No Read Data!", "Exit For Exception"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strWhat);
        m_pPort->reads = c.reads;
        LogCapture log;
        EXPECT_EQ(Read(c.jExpected), "(null)");
        EXPECT_EQ(LinesOf(log, kRead), c.lines);
        ASSERT_TRUE(m_jni.HasPendingException());
        EXPECT_EQ(m_jni.ExceptionMessage(), c.strMessage);
        m_jni.ClearException();
        // After either a failure or an empty answer, the port stays open.
        EXPECT_EQ(m_pPort->iCloseCalls, 0);
    }
}

TEST_F(WindowsTransferNatives, AnArrayTheVmCannotMakeIsTheNativesOwnException)
{
    m_pPort->reads = {{"ok"}};
    // When the fake VM cannot create the answer array, the native throws its own
    // java/lang/Exception, and its last two lines show it leaving through the exception path.
    m_jni.FailNewIntArray(true);
    LogCapture log;
    EXPECT_EQ(Read(2), "(null)");
    ASSERT_TRUE(m_jni.HasPendingException());
    EXPECT_EQ(m_jni.ExceptionClass(), "java/lang/Exception");
    EXPECT_EQ(m_jni.ExceptionMessage(), "ERROR: Creation Out Buffer!");
    const std::vector<std::string> lines = LinesOf(log, kRead);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"ERROR: Creation Out Buffer!", "Exit For Exception"}));
    EXPECT_EQ(m_pPort->iCloseCalls, 0);
}

// The clear and time-out natives are the shared ones, with the lines of every system.
TEST_F(WindowsTransferNatives, TheClearAndTimeOutNativesReachThePortOrLogThatThereIsNone)
{
    // A port that is found gets an "End" line; a missing one (40, -1) ends at "PortID not
    // Available" instead, which is the same pattern the transfer natives follow.
    LogCapture log;
    Java_com_kv_services_nat_nativef_SetTimeoutRX(m_jni.env(), nullptr, 0, 250);
    EXPECT_EQ(LinesOf(log, "Java_com_kv_services_nat_nativef_SetTimeoutRX"),
              (std::vector<std::string>{"Begin", "Set RX Timeout: 250", "Port ID:0", "End"}));
    Java_com_kv_services_nat_nativef_SetTimeoutTX(m_jni.env(), nullptr, 40, 100);
    EXPECT_EQ(LinesOf(log, "Java_com_kv_services_nat_nativef_SetTimeoutTX"),
              (std::vector<std::string>{"Begin", "Set TX Timeout: 100", "Port ID:40", "PortID not Available"}));
    Java_com_kv_services_nat_nativef_ClearPipeTX(m_jni.env(), nullptr, 0);
    Java_com_kv_services_nat_nativef_ClearPipeRX(m_jni.env(), nullptr, -1);
    EXPECT_EQ(LinesOf(log, "Java_com_kv_services_nat_nativef_ClearPipeTX"),
              (std::vector<std::string>{"Begin", "Port ID:0", "End"}));
    EXPECT_EQ(LinesOf(log, "Java_com_kv_services_nat_nativef_ClearPipeRX"),
              (std::vector<std::string>{"Begin", "Port ID:-1", "PortID not Available"}));
}
