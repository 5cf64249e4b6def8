// The parts of the network search that need no network: reading one answer into the
// records, and the readiness wait on descriptors of any number.

#include "communicationPorts/CPortEth.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
const std::string TAG = "<ZR><STSMOA><NAME>";

class ParseBufferTest : public ::testing::Test
{
protected:
    // The datagram as the search leaves it: at the start of a cleared 1024-byte buffer.
    bool Parse(const char* strIp, const std::string& strDatagram)
    {
        std::vector<uint8_t> buffer(1024, 0);
        std::copy_n(strDatagram.begin(), std::min<size_t>(strDatagram.size(), 1024), buffer.begin());
        return PortEth::ParseBuffer(records.data(), &dwCount, strIp, buffer.data(), 1024);
    }

    std::vector<ETHDeviceStruct> records = std::vector<ETHDeviceStruct>(dwNumMaxDevices);
    uint32_t dwCount = 0;
};

TEST_F(ParseBufferTest, FillsAddressNameAndPort9100)
{
    ASSERT_TRUE(Parse("10.0.0.7", "junk" + TAG + "[PRN1]"));
    ASSERT_EQ(1u, dwCount);
    EXPECT_STREQ("10.0.0.7", records[0].cIPAddress);
    EXPECT_STREQ("PRN1", records[0].cDeviceName);
    EXPECT_EQ(9100u, records[0].dwIPPort);
}

TEST_F(ParseBufferTest, AddressesCompareAsWholeTexts)
{
    ASSERT_TRUE(Parse("10.0.0.1", TAG + "[A]"));
    EXPECT_FALSE(Parse("10.0.0.1", TAG + "[B]"));
    EXPECT_TRUE(Parse("10.0.0.10", TAG + "[C]"));
    EXPECT_EQ(2u, dwCount);
    EXPECT_STREQ("A", records[0].cDeviceName);
}

TEST_F(ParseBufferTest, TextEndsAtTheFirstZeroByte)
{
    ASSERT_TRUE(Parse("10.0.0.1", TAG + "[P6]" + std::string(1, '\0') + "tail]"));
    EXPECT_STREQ("P6", records[0].cDeviceName);
    EXPECT_FALSE(Parse("10.0.0.2", std::string("x\0", 2) + TAG + "[P7]"));
}

// A buffer filled to the last byte has no terminating zero; the name then ends 1 byte
// short of the buffer (under the sanitizer build a read beyond it would stop the test).
TEST_F(ParseBufferTest, FullBufferIsReadToItsEnd)
{
    const std::string strName(1004, 'n');
    ASSERT_TRUE(Parse("10.0.0.1", TAG + "[" + strName + "]"));
    EXPECT_EQ(strName, records[0].cDeviceName);
}

TEST_F(ParseBufferTest, FullArrayTakesNoMoreAddresses)
{
    for (uint32_t i = 0; i < dwNumMaxDevices; ++i)
        ASSERT_TRUE(Parse(("10.0.1." + std::to_string(i)).c_str(), TAG + "[P]"));
    EXPECT_FALSE(Parse("10.0.2.1", TAG + "[LATE]"));
    EXPECT_EQ(dwNumMaxDevices, dwCount);
}

// The readiness wait on a datagram socket whose descriptor number is below or above the
// 1024 that a select set covers.
struct WaitCase
{
    const char* strName;
    int iDescriptor;  // 0: as the system gives it
    bool bDatagramWaiting;
    int iExpected;
};

const WaitCase kWaitCases[] = {
    {"LowDescriptorWithDatagram", 0, true, 1},
    {"LowDescriptorSilent", 0, false, 0},
    {"Descriptor1500WithDatagram", 1500, true, 1},
    {"Descriptor1500Silent", 1500, false, 0},
};

class SocketfromTimeOutUDPTest : public ::testing::TestWithParam<WaitCase>
{
};

TEST_P(SocketfromTimeOutUDPTest, ReportsReadiness)
{
    const WaitCase& c = GetParam();
    rlimit limit{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &limit));
    if (c.iDescriptor != 0 && limit.rlim_cur <= static_cast<rlim_t>(c.iDescriptor)) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
        ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &limit));
        ASSERT_GT(limit.rlim_cur, static_cast<rlim_t>(c.iDescriptor)) << "descriptor limit too low for this case";
    }
    int pair[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair));
    int reader = pair[0];
    if (c.iDescriptor != 0) {
        ASSERT_EQ(c.iDescriptor, dup2(pair[0], c.iDescriptor));
        close(pair[0]);
        reader = c.iDescriptor;
    }
    if (c.bDatagramWaiting) {
        ASSERT_EQ(1, write(pair[1], "x", 1));
    }
    EXPECT_EQ(c.iExpected, PortEth::SocketfromTimeOutUDP(reader, 0, 10000));
    close(reader);
    close(pair[1]);
}

INSTANTIATE_TEST_SUITE_P(Cases, SocketfromTimeOutUDPTest, ::testing::ValuesIn(kWaitCases),
                         [](const ::testing::TestParamInfo<WaitCase>& info) { return info.param.strName; });

TEST(SocketfromTimeOutUDP, ClosedDescriptorIsAnError)
{
    int pair[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair));
    close(pair[0]);
    close(pair[1]);
    EXPECT_EQ(-1, PortEth::SocketfromTimeOutUDP(pair[0], 0, 10000));
}
}  // namespace
