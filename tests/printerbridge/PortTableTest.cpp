#include "LoadHooks.h"
#include "PortTable.h"

#include "ScriptedPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>


namespace
{
class PortTableTest : public testing::Test
{
protected:
    void SetUp() override { printerbridge_load(); }
    void TearDown() override { printerbridge_load(); }

    ScriptedPort* NewPort()
    {
        m_ports.push_back(std::make_unique<ScriptedPort>(std::make_shared<PortRecord>()));
        return m_ports.back().get();
    }

    std::vector<std::unique_ptr<ScriptedPort>> m_ports;
};

TEST_F(PortTableTest, LoadHookEmptiesEverySlot)
{
    for (int i = 0; i < 5; ++i)
        PortTable::Register(NewPort());
    printerbridge_load();
    for (int i = -1; i <= PortTable::SLOT_COUNT; ++i)
        EXPECT_EQ(PortTable::Lookup(i), nullptr) << "id " << i;
}

TEST_F(PortTableTest, RegistrationTakesTheLowestFreeSlot)
{
    ScriptedPort* p0 = NewPort();
    ScriptedPort* p1 = NewPort();
    EXPECT_EQ(PortTable::Register(p0), 0);
    EXPECT_EQ(PortTable::Register(p1), 1);
    EXPECT_EQ(PortTable::Register(NewPort()), 2);
    EXPECT_EQ(PortTable::Unregister(1), p1);
    EXPECT_EQ(PortTable::Lookup(1), nullptr);
    EXPECT_EQ(PortTable::Register(NewPort()), 1);
    EXPECT_EQ(PortTable::Register(NewPort()), 3);
    EXPECT_EQ(PortTable::Lookup(0), p0);
}

TEST_F(PortTableTest, IdentifiersOutsideTheTableNameNoPort)
{
    for (int i = 0; i < PortTable::SLOT_COUNT; ++i)
        PortTable::Register(NewPort());
    for (int id : {-1, 32, 40, -2147483647 - 1, 2147483647}) {
        EXPECT_EQ(PortTable::Lookup(id), nullptr) << id;
        EXPECT_EQ(PortTable::Unregister(id), nullptr) << id;
    }
    EXPECT_EQ(PortTable::Unregister(5), m_ports[5].get());
    EXPECT_EQ(PortTable::Unregister(5), nullptr);
}

TEST_F(PortTableTest, FullTableRefusesTheThirtyThirdPort)
{
    for (int i = 0; i < PortTable::SLOT_COUNT; ++i)
        EXPECT_EQ(PortTable::Register(NewPort()), i);
    EXPECT_EQ(PortTable::Register(NewPort()), PortTable::NO_SLOT);
}

TEST_F(PortTableTest, ConcurrentRegistrationsNeverShareASlot)
{
    constexpr int kThreads = 8;
    std::vector<ScriptedPort*> ports;
    for (int i = 0; i < PortTable::SLOT_COUNT + kThreads; ++i)
        ports.push_back(NewPort());
    std::vector<std::vector<int>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (size_t i = t; i < ports.size(); i += kThreads)
                ids[t].push_back(PortTable::Register(ports[i]));
        });
    }
    for (std::thread& th : threads)
        th.join();

    std::vector<int> all;
    for (const std::vector<int>& v : ids)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    std::vector<int> expected(kThreads, PortTable::NO_SLOT);
    for (int i = 0; i < PortTable::SLOT_COUNT; ++i)
        expected.push_back(i);
    EXPECT_EQ(all, expected);
}
}  // namespace
