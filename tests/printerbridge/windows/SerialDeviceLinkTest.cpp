// How the Windows serial transport reaches a port: its kernel device from the serial map,
// which the test seeds in its own wine prefix, and the DOS alias, through scripted DOS
// device names (wine keeps none longer than 4 characters).

#include "SerialDeviceLink.h"
#include "RegistrySeed.h"
#include "ScriptedSerialSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
const char kSerialMap[] = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
using Definition = std::pair<std::string, std::string>;

// A serial map as a machine with a few ports lists it.
class SerialMap : public testing::Test
{
protected:
    SerialMap()
    {
        m_map.Set("\\Device\\Serial0", "COM1");
        m_map.Set("\\Device\\Serial2", "COM3");
        m_map.Set("\\Device\\Serial3", "COM3");
        m_map.Set("\\Device\\ZrZevERESerial0", "COM12");
        m_map.SetBytes("\\Device\\Unterminated", "COM7");
        m_map.Set(std::string(SerialDeviceLink::MAX_DEVICE_NAME + 1, 'D'), "COM8");
        m_map.Set(std::string(SerialDeviceLink::MAX_DEVICE_NAME, 'E'), "COM9");
    }

    RegistrySeed m_map{kSerialMap};
};
}  // namespace

TEST_F(SerialMap, GivesTheKernelDeviceOfThePortsFirstEntry)
{
    struct Case
    {
        const char* strPort;
        std::string strDevice;  // "": not found
    };
    const Case cases[] = {
        {"COM3", "\\Device\\Serial2"},
        {"COM12", "\\Device\\ZrZevERESerial0"},
        {"COM7", "\\Device\\Unterminated"},  // data stored without a terminating zero
        {"COM9", std::string(SerialDeviceLink::MAX_DEVICE_NAME, 'E')},
        {"COM8", ""},  // a kernel device name too long to keep
        {"com3", ""},  // letter case counts
        {"COM4", ""},
        {"COM", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string strDevice;
        EXPECT_EQ(SerialDeviceLink::FindSerialDeviceName(c.strPort, strDevice), !c.strDevice.empty()) << c.strPort;
        EXPECT_EQ(strDevice, c.strDevice) << c.strPort;
    }
}

TEST_F(SerialMap, WithoutEntriesNoPortIsFound)
{
    RegistrySeed empty(kSerialMap);
    std::string strDevice;
    EXPECT_FALSE(SerialDeviceLink::FindSerialDeviceName("COM3", strDevice));
}

TEST(SerialAlias, IsThePortNameFromItsFourthCharacterOn)
{
    EXPECT_EQ(SerialDeviceLink::AliasOf("COM3"), "LinkToSerial3");
    EXPECT_EQ(SerialDeviceLink::AliasOf("COM12"), "LinkToSerial12");
    EXPECT_EQ(SerialDeviceLink::AliasOf("COM"), "LinkToSerial");
    EXPECT_EQ(SerialDeviceLink::AliasOf("CO"), "LinkToSerial");
    EXPECT_EQ(SerialDeviceLink::AliasOf(""), "LinkToSerial");
}

TEST_F(SerialMap, TheAliasIsUsedWhenItExistsAndDefinedWhenItIsMissing)
{
    m_map.Set("Serial9", "COM19");  // as Windows NT 4.0 names its kernel devices
    enum class Alias
    {
        Exists,
        Missing,
        Undefinable,  // missing, and the definition fails
        Unqueryable,  // the query fails otherwise than with "not found"
    };
    struct Case
    {
        const char* strWhy;
        const char* strPort;
        Alias alias;
        bool bNt4OrEarlier;
        const char* strAlias;   // the path is "\\.\" and the alias; nullptr: the link fails
        const char* strTarget;  // what a definition points the alias at; nullptr: none made
    };
    const Case cases[] = {
        {"a missing alias is defined", "COM3", Alias::Missing, false, "LinkToSerial3", "\\Device\\Serial2"},
        {"a two-digit port", "COM12", Alias::Missing, false, "LinkToSerial12", "\\Device\\ZrZevERESerial0"},
        {"an alias that exists is used as it is", "COM3", Alias::Exists, false, "LinkToSerial3", nullptr},
        {"Windows NT 4.0: below \\Device", "COM19", Alias::Missing, true, "LinkToSerial19", "\\Device\\Serial9"},
        {"an alias that cannot be defined", "COM3", Alias::Undefinable, false, nullptr, nullptr},
        {"a query that fails otherwise", "COM3", Alias::Unqueryable, false, nullptr, nullptr},
        {"a port the serial map does not list", "COM4", Alias::Missing, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        ScriptedSerialSystem system;
        if (c.alias == Alias::Exists)
            system.AddAlias(SerialDeviceLink::AliasOf(c.strPort));
        system.SetQueryError(c.alias == Alias::Unqueryable ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        system.SetDefinable(c.alias != Alias::Undefinable);
        std::string strPath = "untouched";
        EXPECT_EQ(SerialDeviceLink::DefineSerialLink(system, c.strPort, c.bNt4OrEarlier, strPath),
                  c.strAlias != nullptr)
            << c.strWhy;
        EXPECT_EQ(strPath, c.strAlias != nullptr ? std::string("\\\\.\\") + c.strAlias : "untouched") << c.strWhy;
        const std::vector<Definition> defined =
            c.strTarget != nullptr ? std::vector<Definition>{{c.strAlias, c.strTarget}} : std::vector<Definition>{};
        EXPECT_EQ(system.Defined(), defined) << c.strWhy;
    }
}

TEST(WindowsVersion, WineRunsAsAWindowsLaterThanNt4)
{
    bool bNt4OrEarlier = true;
    ASSERT_TRUE(SerialDeviceLink::GetOsVersionCode(bNt4OrEarlier));
    EXPECT_FALSE(bNt4OrEarlier);
}
