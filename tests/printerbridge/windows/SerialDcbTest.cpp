// The Windows serial transport's line settings: what it sets over the port's own DCB for each
// flow control, and the system's defaults it starts from (the default configuration, or the
// profile's "ports" entry, which the test seeds in its own wine prefix).

#include "SerialDcb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// The DCB's word of one-bit and two-bit flags, which follows its baud rate.
DWORD FlagWord(const DCB& dcb)
{
    DWORD dwFlags = 0;
    memcpy(&dwFlags, reinterpret_cast<const char*>(&dcb) + offsetof(DCB, BaudRate) + sizeof dcb.BaudRate,
           sizeof dwFlags);
    return dwFlags;
}

DCB Filled(unsigned char byte)
{
    DCB dcb;
    memset(&dcb, byte, sizeof dcb);
    return dcb;
}

// An entry of the profile's "ports" section for as long as the object lives.
class PortsEntry
{
public:
    PortsEntry(const char* strName, const char* strSettings) : m_strName(strName)
    {
        WriteProfileStringA("ports", strName, strSettings);
    }
    ~PortsEntry() { WriteProfileStringA("ports", m_strName.c_str(), nullptr); }

private:
    std::string m_strName;
};
}  // namespace

TEST(SerialDcb, SetsTheBaudRateEightDataBitsNoParityOneStopBitAndTheFlowControl)
{
    struct Case
    {
        int iFlowControl;
        DWORD dwCleared;
        DWORD dwSet;
        BYTE xon;
        BYTE xoff;
    };
    const Case cases[] = {
        {0, 0x333C, 0x0000, 0, 0},        // none
        {2, 0x202C, 0x1310, 0x11, 0x13},  // XON/XOFF
        {1, 0x1318, 0x2024, 0, 0},        // RTS/CTS
        {7, 0x1318, 0x2024, 0, 0},        // any other value: RTS/CTS
    };
    for (const Case& c : cases) {
        for (unsigned char fill : {0x00, 0xFF}) {
            DCB dcb = Filled(fill);
            const DWORD dwBefore = FlagWord(dcb);
            SerialDcb::ApplyLineSettings(dcb, 9600, c.iFlowControl);
            EXPECT_EQ(FlagWord(dcb), (dwBefore & ~c.dwCleared) | c.dwSet) << c.iFlowControl << " over " << +fill;
            EXPECT_EQ(dcb.BaudRate, 9600u);
            EXPECT_EQ(dcb.ByteSize, 8);
            EXPECT_EQ(dcb.Parity, NOPARITY);
            EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
            EXPECT_EQ(dcb.XonChar, static_cast<char>(c.xon)) << c.iFlowControl;
            EXPECT_EQ(dcb.XoffChar, static_cast<char>(c.xoff)) << c.iFlowControl;
            EXPECT_EQ(dcb.EofChar, static_cast<char>(fill)) << "other members keep the port's values";
            EXPECT_EQ(dcb.XonLim, static_cast<WORD>(fill * 0x101));
        }
    }

    DCB dcb = Filled(0);
    SerialDcb::ApplyLineSettings(dcb, 115200, 0);
    EXPECT_EQ(dcb.BaudRate, 115200u) << "any baud rate is passed on";
}

TEST(SerialDcb, TheDefaultsOfADeviceWithoutADefaultConfigurationComeFromTheProfile)
{
    const char kDevice[] = "\\\\.\\LinkToSerial5";
    const PortsEntry entry(kDevice, "4800,e,7,2");
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    SerialDcb::GetDefaultDcb(kDevice, dcb);
    EXPECT_EQ(dcb.BaudRate, 4800u);
    EXPECT_EQ(dcb.Parity, EVENPARITY);
    EXPECT_EQ(dcb.ByteSize, 7);
    EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
}

TEST(SerialDcb, ADeviceNamedWithATrailingColonTakesItsDefaultConfiguration)
{
    COMMCONFIG config{};
    config.dwProviderSubType = PST_RS232;
    DWORD dwSize = sizeof config;
    ASSERT_TRUE(GetDefaultCommConfigA("COM5", &config, &dwSize)) << "the system gives COM5 a default configuration";
    const PortsEntry entry("COM5:", "4800,e,7,2");
    ASSERT_NE(config.dcb.BaudRate, 4800u) << "the test needs a profile entry that differs";
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    SerialDcb::GetDefaultDcb("COM5:", dcb);
    EXPECT_EQ(dcb.BaudRate, config.dcb.BaudRate);
    EXPECT_EQ(dcb.Parity, config.dcb.Parity);
    EXPECT_EQ(dcb.ByteSize, config.dcb.ByteSize);
}
