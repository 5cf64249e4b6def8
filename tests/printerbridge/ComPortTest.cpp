#include "ComPort.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace
{
// The base class is abstract in use but not in C++: a minimal subclass reaches its defaults.
class BarePort : public CComPort
{
public:
    BarePort() : CComPort(PORT_TYPE_SERIAL) {}
    long TimeoutTX() const { return m_lTimeoutTX; }
    long TimeoutRX() const { return m_lTimeoutRX; }
    long MaxPacketSize() const { return m_lMaxPacketSize; }
    using CComPort::SetLastError;
};

TEST(ComPort, NewPortHasItsTypeAndTheDefaults)
{
    BarePort port;
    EXPECT_EQ(port.GetPortType(), PORT_TYPE_SERIAL);
    EXPECT_STREQ(port.GetLastError(), "");
    EXPECT_EQ(port.TimeoutTX(), 1000);
    EXPECT_EQ(port.TimeoutRX(), 1000);
    EXPECT_EQ(port.MaxPacketSize(), 1000);
    EXPECT_TRUE(std::has_virtual_destructor<CComPort>::value);
}

TEST(ComPort, BaseOperationsReportFailureAndTouchNothing)
{
    BarePort port;
    port.SetLastError("kept");
    unsigned char buffer[4] = {1, 2, 3, 4};
    unsigned long dwErr = 0;

    EXPECT_FALSE(port.InitUSBSN("SN"));
    EXPECT_FALSE(port.Init("0x0e15", "0"));
    EXPECT_FALSE(port.Init("COM1", 9600, 0, 0, 0));
    EXPECT_FALSE(port.Init("HOST", 9100));
    EXPECT_FALSE(port.Open());
    EXPECT_FALSE(port.Close());
    EXPECT_EQ(port.Write(buffer, sizeof buffer, &dwErr), 0u);
    EXPECT_EQ(port.Read(buffer, sizeof buffer, &dwErr), 0u);
    port.CleanTX();
    port.CleanRX();
    port.SetTimeoutTX(5);
    port.SetTimeoutRX(5);
    EXPECT_EQ(port.GetTimeoutRX(), 0u);

    EXPECT_EQ(dwErr, 0u);
    EXPECT_STREQ(port.GetLastError(), "kept");
    EXPECT_EQ(port.TimeoutTX(), 1000);
    EXPECT_EQ(port.TimeoutRX(), 1000);
}

TEST(ComPort, LastErrorIsCutToItsBuffer)
{
    BarePort port;
    const std::string strLong(3000, 'e');
    port.SetLastError("%s", strLong.c_str());
    EXPECT_EQ(std::string(port.GetLastError()), strLong.substr(0, CComPort::LAST_ERROR_SIZE - 1));
}
}  // namespace
