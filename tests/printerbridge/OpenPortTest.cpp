/*
 * Drives OpenPort with ScriptedPort transports and checks how a port's set-up ends. On success the
 * port is registered in PortTable and its slot id is returned. A failed Init or Open leaves a
 * pending java/lang/Exception carrying the port's last error and destroys the port. A full table
 * closes and destroys the new port. SetUp empties the table and turns on file logging into a fresh
 * TempDir, whose data.log the tests read back. Each port's fate is read from its shared
 * PortRecord, which outlives the port.
 */
#include "OpenPort.h"

#include "CLog.h"
#include "FakeJni.h"
#include "LoadHooks.h"
#include "LogTestSupport.h"
#include "PortTable.h"
#include "ScriptedPort.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace
{
// Name handed to OpenPort; every line it logs starts with it in brackets, as "[Native]End" shows.
const char* const kNative = "Native";

// Init resolves "PRINTER" on port 9100; the two strings are the log prefixes for a failed init and
// a failed open, to which the reason is added as "(reason)!".
OpenSteps TcpSteps()
{
    return OpenSteps{[](CComPort& port) { return port.Init("PRINTER", 9100); }, "ERROR: Init Port Error", false,
                     "ERROR: Open Port Error"};
}

class OpenPortTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Empties every table slot, so the first successful open in each test gets id 0.
        printerbridge_load();
        CCLog::SetLogEnable(2, true, m_dir.path().c_str());
    }
    void TearDown() override
    {
        // Logging is switched off and every slot emptied, so neither the log target nor registered
        // ports carry over into the next test.
        CCLog::SetLogEnable(0, false, "");
        for (int i = 0; i < PortTable::SLOT_COUNT; ++i)
            PortTable::Unregister(i);
    }

    // The returned id is the slot on success and 0 on failure, so only the pending exception tells
    // a failure apart from slot 0.
    jint Open(const std::shared_ptr<PortRecord>& pRecord, bool bInitOk = true, bool bOpenOk = true,
              OpenSteps steps = TcpSteps())
    {
        return OpenPort(m_jni.env(), kNative, std::make_unique<ScriptedPort>(pRecord, bInitOk, bOpenOk), steps);
    }

    std::vector<std::string> LogLines() const { return LogLinesAfterSetUp(ReadFile(m_dir / "data.log")); }

    TempDir m_dir;
    FakeJni m_jni;
};

// Ids 0, 1 and 2 come out in order; once slot 1 is freed, the next open reuses 1 and the one after
// takes 3, the lowest free slot each time.
TEST_F(OpenPortTest, SuccessfulOpensGetConsecutiveIdentifiersAndReuseFreedOnes)
{
    std::vector<std::shared_ptr<PortRecord>> records;
    for (int i = 0; i < 3; ++i) {
        records.push_back(std::make_shared<PortRecord>());
        EXPECT_EQ(Open(records.back()), i);
    }
    PortTable::Unregister(1);
    EXPECT_EQ(Open(std::make_shared<PortRecord>()), 1);
    EXPECT_EQ(Open(std::make_shared<PortRecord>()), 3);
    EXPECT_FALSE(m_jni.HasPendingException());
    EXPECT_EQ(records[0]->iOpenCalls, 1);
    EXPECT_EQ(records[0]->iCloseCalls, 0);
    EXPECT_FALSE(records[0]->bDestroyed);

    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[Native]Genereted NEW Port ID:0");
    EXPECT_EQ(lines[1], "[Native]End");
}

// In this test Open is always scripted to fail, so bInitOk true makes Open the failing step;
// iCloseCalls and iOpenCalls are the counts the record must show.
struct FailureCase
{
    const char* strName;
    bool bInitOk;
    bool bCloseAfterFailedInit;
    const char* strReason;
    const char* strErrorLine;
    int iCloseCalls;
    int iOpenCalls;
};

TEST_F(OpenPortTest, FailedStepThrowsTheReasonAndDestroysThePort)
{
    const FailureCase cases[] = {
        {"init fails", false, false, "cannot resolve PRINTER", "ERROR: Init Port Error(cannot resolve PRINTER)!", 0, 0},
        {"init fails, closed first", false, true, "cannot resolve PRINTER",
         "ERROR: Init Port Error(cannot resolve PRINTER)!", 1, 0},
        {"open fails", true, true, "connection refused", "ERROR: Open Port Error(connection refused)!", 0, 1},
    };
    // Each case clears the previous exception and deletes data.log, so the log check sees only
    // this case's two lines.
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.strName);
        m_jni.ClearException();
        std::filesystem::remove(m_dir / "data.log");
        auto pRecord = std::make_shared<PortRecord>();
        OpenSteps steps = TcpSteps();
        steps.bCloseAfterFailedInit = c.bCloseAfterFailedInit;

        EXPECT_EQ(Open(pRecord, c.bInitOk, false, steps), 0);
        EXPECT_TRUE(m_jni.HasPendingException());
        EXPECT_EQ(m_jni.ExceptionClass(), "java/lang/Exception");
        EXPECT_EQ(m_jni.ExceptionMessage(), c.strReason);
        // Example, "init fails, closed first": Init fails, the steps ask for a close after a
        // failed init, so Close runs once and Open never.
        EXPECT_TRUE(pRecord->bDestroyed);
        EXPECT_EQ(pRecord->iCloseCalls, c.iCloseCalls);
        EXPECT_EQ(pRecord->iOpenCalls, c.iOpenCalls);
        EXPECT_EQ(WithoutStamps(SplitCrLf(ReadFile(m_dir / "data.log"))),
                  (std::vector<std::string>{std::string("[Native]") + c.strErrorLine, "[Native]Exit For Exception"}));
        for (int i = 0; i < PortTable::SLOT_COUNT; ++i)
            EXPECT_EQ(PortTable::Lookup(i), nullptr);
    }
}

// After all slots are filled, their pointers are kept to show that the refused open displaced none
// of them.
TEST_F(OpenPortTest, FullTableClosesAndDestroysTheNewPort)
{
    for (int i = 0; i < PortTable::SLOT_COUNT; ++i)
        ASSERT_EQ(Open(std::make_shared<PortRecord>()), i);
    std::vector<CComPort*> before;
    for (int i = 0; i < PortTable::SLOT_COUNT; ++i)
        before.push_back(PortTable::Lookup(i).get());

    auto pRecord = std::make_shared<PortRecord>();
    EXPECT_EQ(Open(pRecord), 0);
    EXPECT_TRUE(m_jni.HasPendingException());
    EXPECT_EQ(m_jni.ExceptionMessage(), PORT_TABLE_FULL_ERROR);
    // The port had opened, so OpenPort closes it once before destroying it, since no slot can take
    // it.
    EXPECT_EQ(pRecord->iCloseCalls, 1);
    EXPECT_TRUE(pRecord->bDestroyed);
    for (int i = 0; i < PortTable::SLOT_COUNT; ++i)
        EXPECT_EQ(PortTable::Lookup(i).get(), before[i]);

    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], std::string("[Native]") + PORT_TABLE_FULL_ERROR);
    EXPECT_EQ(lines.back(), "[Native]Exit For Exception");
}

TEST_F(OpenPortTest, ReasonIsHandedToJavaAsValidModifiedUtf8)
{
    // The reason holds the bytes 0xFF and 0xFE, which are not valid UTF-8; OpenPort passes it to
    // Java after each such byte becomes '?'.
    class BadTextPort : public ScriptedPort
    {
    public:
        using ScriptedPort::ScriptedPort;
        bool Open() override
        {
            SetLastError("serial \xff\xfe unknown");
            return false;
        }
    };
    auto pRecord = std::make_shared<PortRecord>();
    EXPECT_EQ(OpenPort(m_jni.env(), kNative, std::make_unique<BadTextPort>(pRecord), TcpSteps()), 0);
    EXPECT_EQ(m_jni.ExceptionMessage(), "serial ?? unknown");
}
}  // namespace
