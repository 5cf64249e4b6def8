// The Windows virtual-COM lookup and its native under wine, against a serial map and a
// driver service's device list that the test seeds in its own prefix.

#include "VComLookup.h"
#include "FakeJni.h"
#include "LogCapture.h"
#include "RegistrySeed.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <string>
#include <vector>

extern "C" jstring JNICALL Java_com_kv_services_nat_nativef_GetComPortFromUSBSN(JNIEnv*, jobject, jstring);

namespace
{
const char kNative[] = "Java_com_kv_services_nat_nativef_GetComPortFromUSBSN";

// A machine with two ports of its own and two printers on the virtual-COM driver service.
// The registry lists a key's values in an order of its own (wine: by name), which the names
// here follow.
class VComMachine : public testing::Test
{
protected:
    VComMachine()
    {
        m_map.Set("\\Device\\Serial0", "COM2");
        m_map.Set("\\Device\\Serial1", "COM1");
        m_map.Set("\\Device\\ZrZevERE0", "COM7");
        m_map.Set("\\Device\\ZrZevERE1", "COM5");
        m_devices.Set("0", "USB\\VID_7A5C&PID_0200\\SN0007");
        m_devices.Set("1", "USB\\VID_7A5C&PID_0200\\AB12cd");
        m_devices.Set("Count", "2");
    }

    jstring Lookup(const char* strSerial)
    {
        const jstring jPort = Java_com_kv_services_nat_nativef_GetComPortFromUSBSN(
            m_jni.env(), nullptr, strSerial != nullptr ? m_jni.NewString(strSerial) : nullptr);
        EXPECT_FALSE(m_jni.HasPendingException()) << "the lookup never throws";
        EXPECT_EQ(m_jni.OutstandingStringChars(), 0);
        return jPort;
    }

    std::string LookupName(const char* strSerial)
    {
        const jstring jPort = Lookup(strSerial);
        return jPort == nullptr ? "(null)" : FakeJni::StringValue(jPort);
    }

    RegistrySeed m_map{"HARDWARE\\DEVICEMAP\\SERIALCOMM"};
    RegistrySeed m_devices{"SYSTEM\\CurrentControlSet\\services\\ZrZevERE\\Enum"};
    FakeJni m_jni;
};
}  // namespace

TEST_F(VComMachine, ListsThePortsOfTheSerialMapInItsOrder)
{
    std::string strList = "untouched";
    ASSERT_TRUE(VComLookup::GetComPortList(strList));
    EXPECT_EQ(strList, "COM2|COM1|COM7|COM5");

    RegistrySeed empty("HARDWARE\\DEVICEMAP\\SERIALCOMM");
    ASSERT_TRUE(VComLookup::GetComPortList(strList));
    EXPECT_EQ(strList, "");
}

TEST_F(VComMachine, AListLongerThanItsBufferFails)
{
    RegistrySeed map("HARDWARE\\DEVICEMAP\\SERIALCOMM");
    // Ten names of 1023 characters, each with its "|", fill the 10,240 characters exactly.
    for (int i = 0; i < 10; ++i)
        map.Set("\\Device\\Serial" + std::to_string(i), std::string(1023, static_cast<char>('A' + i)));
    std::string strList;
    ASSERT_TRUE(VComLookup::GetComPortList(strList));
    EXPECT_EQ(strList.size(), VComLookup::PORT_LIST_SIZE - 1);

    map.Set("\\Device\\Serial10", "C");
    EXPECT_FALSE(VComLookup::GetComPortList(strList));
}

TEST_F(VComMachine, AValueTooLongToReadIsLeftOut)
{
    m_map.Set("\\Device\\Serial9", std::string(2000, 'X'));
    std::string strList;
    ASSERT_TRUE(VComLookup::GetComPortList(strList));
    EXPECT_EQ(strList, "COM2|COM1|COM7|COM5");
}

TEST_F(VComMachine, PairsTheServicesPortsWithItsDevicesByPosition)
{
    m_map.SetBytes("\\Device\\ZrZevERE2", "COM9");  // stored without a terminating zero
    m_devices.Set("2", "SN0009");                   // an instance path without a backslash
    m_map.Set("\\Device\\Serial5", "COM11");
    m_map.Set("\\Device\\ZrZevERE3", "COM11");  // a port named twice: its service entry counts
    struct Case
    {
        const char* strPort;
        const char* strSerial;
    };
    const Case cases[] = {
        {"COM5", "AB12cd"}, {"COM7", "SN0007"},
        {"COM9", "SN0009"}, {"COM11", ""},  // the service's fourth port, and no device "3"
        {"COM1", ""},                       // not one of the service's ports
        {"COM4", ""},                       // no such port
        {"com5", ""},                       // letter case counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(VComLookup::GetUsbSerialFromComPort(c.strPort), c.strSerial) << c.strPort;
}

TEST_F(VComMachine, TheNativeReturnsThePortOfTheSerialNumberWhateverItsCase)
{
    struct Case
    {
        const char* strRequest;
        const char* strPort;
    };
    for (const Case& c :
         {Case{"SN0007", "COM7"}, Case{"sn0007", "COM7"}, Case{"AB12CD", "COM5"}, Case{"ab12cd", "COM5"}})
        EXPECT_EQ(LookupName(c.strRequest), c.strPort) << c.strRequest;

    LogCapture log;
    EXPECT_EQ(LookupName("sn0007"), "COM7");
    const std::string strNative = kNative;
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{strNative + "|Begin", strNative + "|Usb SN:SN0007",
                                                       strNative + "|Com port found: COM7", strNative + "|End"}));
}

TEST_F(VComMachine, TheNativeTellsAMissByNullAlone)
{
    const std::string strNative = kNative;
    {
        LogCapture log;
        EXPECT_EQ(Lookup("SN9999"), nullptr);
        EXPECT_EQ(log.Entries(),
                  (std::vector<std::string>{strNative + "|Begin", strNative + "|Usb SN:SN9999", strNative + "|End"}));
    }
    {
        RegistrySeed empty("HARDWARE\\DEVICEMAP\\SERIALCOMM");
        LogCapture log;
        EXPECT_EQ(Lookup("SN0007"), nullptr);
        EXPECT_EQ(log.Entries(), (std::vector<std::string>{strNative + "|Begin", strNative + "|Usb SN:SN0007"}))
            << "a machine without serial ports ends the lookup before its end";
    }
    {
        LogCapture log;
        EXPECT_EQ(Lookup(nullptr), nullptr);
        EXPECT_EQ(log.Count(kNative, "ERROR: Serial number is null!"), 1);
    }
}

TEST_F(VComMachine, OutsideTextIsNeitherAFormatNorInvalidForTheJvm)
{
    LogCapture log;
    EXPECT_EQ(Lookup("%s%n%x"), nullptr);
    EXPECT_EQ(log.Count(kNative, "Usb SN:%S%N%X"), 1);

    // A port name in the registry that is no UTF-8 reaches Java as valid modified UTF-8.
    m_map.Set("\\Device\\ZrZevERE2", "COM\xFF\xC3");
    m_devices.Set("2", "USB\\VID_7A5C&PID_0200\\SN00FF");
    EXPECT_EQ(LookupName("SN00FF"), "COM??");
}
