/*
 * Checks PortTable, which maps integer ids to shared CComPort objects in SLOT_COUNT slots, using
 * ScriptedPort instances whose PortRecord shows whether they were closed or destroyed. Register
 * takes a std::unique_ptr by reference and returns the lowest free slot, or NO_SLOT while leaving
 * the port with the caller. Lookup, Use, Release and Unregister take any int and treat ids outside
 * the table as naming no port. Use returns a PortCall that keeps its port alive. Release empties
 * the slot at once, but it closes and destroys the port only when every such call has ended.
 */
#include "PortTable.h"
#include "LoadHooks.h"

#include "ScriptedPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

namespace
{
class PortTableTest : public testing::Test
{
protected:
    void SetUp() override { printerbridge_load(); }
    // Loading again at the end removes any ports a test left registered, so they do not reach the
    // next test.
    void TearDown() override { printerbridge_load(); }

    // Registers a new port; its record tells what happened to it.
    int RegisterNew(std::shared_ptr<PortRecord> pRecord = std::make_shared<PortRecord>())
    {
        // The port is made as a unique_ptr to the base type, because Register takes exactly that
        // by reference.
        std::unique_ptr<CComPort> pPort = std::make_unique<ScriptedPort>(std::move(pRecord));
        return PortTable::Register(pPort);
    }
};

TEST_F(PortTableTest, LoadHookEmptiesEverySlot)
{
    for (int i = 0; i < 5; ++i)
        RegisterNew();
    printerbridge_load();
    // The range runs from one below the first id to one past the last, so both neighbours of the
    // table are checked too.
    for (int i = -1; i <= PortTable::SLOT_COUNT; ++i) {
        EXPECT_EQ(PortTable::Lookup(i), nullptr) << "id " << i;
        EXPECT_FALSE(PortTable::Use(i)) << "id " << i;
    }
}

TEST_F(PortTableTest, RegistrationTakesTheLowestFreeSlot)
{
    EXPECT_EQ(RegisterNew(), 0);
    EXPECT_EQ(RegisterNew(), 1);
    EXPECT_EQ(RegisterNew(), 2);
    CComPort* p0 = PortTable::Lookup(0).get();
    EXPECT_NE(PortTable::Unregister(1), nullptr);
    EXPECT_EQ(PortTable::Lookup(1), nullptr);
    EXPECT_EQ(RegisterNew(), 1);
    EXPECT_EQ(RegisterNew(), 3);
    EXPECT_EQ(PortTable::Lookup(0).get(), p0);
}

TEST_F(PortTableTest, IdentifiersOutsideTheTableNameNoPort)
{
    for (int i = 0; i < PortTable::SLOT_COUNT; ++i)
        RegisterNew();
    // The list includes INT_MIN and INT_MAX; INT_MIN is written as -2147483647 - 1 because the
    // literal 2147483648 does not fit in int.
    for (int id : {-1, 32, 40, -2147483647 - 1, 2147483647}) {
        EXPECT_EQ(PortTable::Lookup(id), nullptr) << id;
        EXPECT_FALSE(PortTable::Use(id)) << id;
        EXPECT_FALSE(PortTable::Release(id)) << id;
        EXPECT_EQ(PortTable::Unregister(id), nullptr) << id;
    }
    // Unregister hands back the removed port; a second call finds the slot empty and returns null.
    EXPECT_NE(PortTable::Unregister(5), nullptr);
    EXPECT_EQ(PortTable::Unregister(5), nullptr);
}

TEST_F(PortTableTest, FullTableRefusesTheThirtyThirdPortAndLeavesItToTheCaller)
{
    for (int i = 0; i < PortTable::SLOT_COUNT; ++i)
        EXPECT_EQ(RegisterNew(), i);
    auto pRecord = std::make_shared<PortRecord>();
    std::unique_ptr<CComPort> pPort = std::make_unique<ScriptedPort>(pRecord);
    // On refusal, ownership stays in pPort and the port is not destroyed, so disposing of it falls
    // to the caller.
    EXPECT_EQ(PortTable::Register(pPort), PortTable::NO_SLOT);
    EXPECT_NE(pPort, nullptr);
    EXPECT_FALSE(pRecord->bDestroyed);
}

TEST_F(PortTableTest, ReleaseClosesOnceFreesTheSlotAndDestroysThePort)
{
    auto pRecord = std::make_shared<PortRecord>();
    const int id = RegisterNew(pRecord);
    // Nothing else holds the port, so Release closes it once and destroys it at once; a repeated
    // Release neither finds it nor closes it again.
    EXPECT_TRUE(PortTable::Release(id));
    EXPECT_EQ(pRecord->iCloseCalls, 1);
    EXPECT_TRUE(pRecord->bDestroyed);
    EXPECT_EQ(PortTable::Lookup(id), nullptr);
    EXPECT_FALSE(PortTable::Release(id)) << "a second release finds nothing";
    EXPECT_EQ(pRecord->iCloseCalls, 1);
}

TEST_F(PortTableTest, ConcurrentRegistrationsNeverShareASlot)
{
    constexpr int kThreads = 8;
    // kPerThread is rounded up so more registrations are tried than there are slots. For example,
    // with 32 slots each of the 8 threads tries 5, which makes 40 attempts: 32 ids and 8 refusals.
    constexpr int kPerThread = (PortTable::SLOT_COUNT + kThreads) / kThreads;
    std::vector<std::vector<int>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                ids[t].push_back(RegisterNew());
        });
    }
    for (std::thread& th : threads)
        th.join();

    std::vector<int> all;
    for (const std::vector<int>& v : ids)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    // The sorted result must hold every slot exactly once, with one NO_SLOT for each attempt
    // beyond the table's size.
    std::vector<int> expected(kThreads, PortTable::NO_SLOT);
    for (int i = 0; i < PortTable::SLOT_COUNT; ++i)
        expected.push_back(i);
    EXPECT_EQ(all, expected);
}

// The use-after-free of a CloseDevice under a running transfer: the port must outlive
// every call that holds it, and the late call must see its own port, not the next one
// in the same slot.
TEST_F(PortTableTest, PortReleasedDuringACallLivesUntilTheCallEnds)
{
    auto pFirst = std::make_shared<PortRecord>();
    const int id = RegisterNew(pFirst);
    // The call is kept in an optional so the test can end it at a chosen point with reset.
    std::optional<PortTable::PortCall> call(PortTable::Use(id));
    ASSERT_TRUE(*call);
    CComPort* pHeld = &**call;

    // Release runs on another thread because it waits until the running call has ended.
    std::thread closer([id] { EXPECT_TRUE(PortTable::Release(id)); });
    // The slot empties at once, while the release waits for the call.
    while (PortTable::Lookup(id) != nullptr)
        std::this_thread::yield();
    // The same id goes to a new port while the first one is still held by the call.
    auto pSecond = std::make_shared<PortRecord>();
    EXPECT_EQ(RegisterNew(pSecond), id) << "the identifier is free for the next open";
    EXPECT_FALSE(pFirst->bDestroyed);
    EXPECT_EQ(pFirst->iCloseCalls, 0) << "Close waits for the running call";

    // A failure close on a released port does nothing; only the pending Release closes it.
    call->CloseAfterFailure();
    EXPECT_EQ(pFirst->iCloseCalls, 0) << "a released port is closed by the release alone";
    // The call still reaches its own port, not the one now in the same slot.
    EXPECT_EQ(pHeld, &**call);
    // Ending the call lets the waiting Release close and destroy the first port; the second port
    // is untouched.
    call.reset();
    closer.join();
    EXPECT_EQ(pFirst->iCloseCalls, 1);
    EXPECT_TRUE(pFirst->bDestroyed);
    EXPECT_EQ(pSecond->iCloseCalls, 0);
    EXPECT_FALSE(pSecond->bDestroyed);
}
}  // namespace
