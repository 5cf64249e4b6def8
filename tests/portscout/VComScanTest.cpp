/*
 * Tests PortUsb::EnumUSBDevicesVCom, which walks the USB entries of an emulated sysfs and lists
 * devices with an interface bound to the given driver. Each test builds a Testbed from .umockdev
 * descriptions, often opens a ScanLog after the tree is complete, runs Scan with a
 * dwNumMaxDevices-record buffer, and checks the stored serials and the lines logged under the
 * scan's name. The logs trace the walk: each bus entry logs its path and identity, then driver
 * names up to a match, then a save or a skip; root-hub subfolders are visited again as dirpath
 * lines.
 */
#include "ScanLog.h"
#include "SysfsDevices.h"
#include "Testbed.h"
#include "communicationPorts/CPortUsb.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace
{
// SCAN is the log prefix to filter on; DRIVER is the name every scan matches interface driver
// links against.
const char* const SCAN = "EnumUSBDevicesVCom";
const char* const DRIVER = "zelnix";

struct Found
{
    uint32_t dwCount;
    std::vector<VirtualCOMDeviceStruct> records;
    // Copies only the first dwCount serials, in record order.
    std::vector<std::string> Serials() const
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < dwCount; ++i)
            out.push_back(records[i].cSerialNumber);
        return out;
    }
};

Found Scan()
{
    Found found{0, std::vector<VirtualCOMDeviceStruct>(dwNumMaxDevices)};
    found.dwCount = PortUsb::EnumUSBDevicesVCom(found.records.data(), DRIVER);
    return found;
}

// Counts whole-line matches only, so a line must be logged exactly as given.
size_t Count(const std::vector<std::string>& lines, const std::string& strLine)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), strLine));
}

// A testbed without USB records leaves nothing for the walk to visit.
TEST(VComScan, WithoutUsbInSysfsFindsNothing)
{
    Testbed bed;
    EXPECT_EQ(Scan().dwCount, 0u);
}

TEST(VComScan, EntryLogsItsIdentityThenSavesAtTheFirstDriverMatch)
{
    Testbed bed;
    // Parent /devices/virtual/hub is not a root hub, so 1-1 is reached only through its own bus
    // entry; usb-storage comes before the matching driver.
    bed.Add(Describe({"1-1", "7a5c", "0100", "VC0001", {"usb-storage", DRIVER}, "/devices/virtual/hub"}));
    ScanLog log;

    EXPECT_EQ(Scan().Serials(), std::vector<std::string>{"VC0001"});
    // The lines of the device's own entry, up to the walk's next entry (its interfaces
    // have entries of their own).
    std::vector<std::string> lines = log.Of(SCAN);
    // The entry runs from its dirpathhub line to the next one, which belongs to another entry such
    // as one of its interfaces.
    auto begin = std::find(lines.begin(), lines.end(), " dirpathhub: /sys/bus/usb/devices/1-1");
    ASSERT_NE(begin, lines.end());
    auto end = std::find_if(begin + 1, lines.end(),
                            [](const std::string& line) { return line.rfind(" dirpathhub: ", 0) == 0; });
    const std::vector<std::string> entry(begin, end);
    // Four identity lines, two drvname lines, the match and the save make eight.
    ASSERT_GE(entry.size(), 8u);
    // Identity is logged in decimal: vid 7a5c is 31324 and pid 0100 is 256.
    EXPECT_EQ(std::vector<std::string>(entry.begin(), entry.begin() + 4),
              (std::vector<std::string>{" dirpathhub: /sys/bus/usb/devices/1-1", " lVid: 31324", " lPid: 256",
                                        " sn: VC0001"}));
    auto match = std::find(entry.begin(), entry.end(), " driver name found!");
    ASSERT_NE(match, entry.end());
    // The matching driver is logged once because the driver walk stops at the first match.
    EXPECT_EQ(Count(entry, " drvname: zelnix"), 1u);
    // Every line between identity and match is a drvname line, so usb-storage is read and rejected
    // before the match.
    for (auto it = entry.begin() + 4; it != match; ++it)
        EXPECT_EQ(it->rfind(" drvname: ", 0), 0u) << *it;
    ASSERT_NE(match + 1, entry.end());
    // Saving must follow the match directly.
    EXPECT_EQ(*(match + 1), " Device Saved into the array");
    // Then the subdirectories are looked at as root-hub children; none is one.
    for (auto it = match + 2; it != entry.end(); ++it)
        EXPECT_EQ(it->rfind("dirpath: /sys/bus/usb/devices/1-1/", 0), 0u) << *it;
}

TEST(VComScan, EntryThatVanishedIsPassedOver)
{
    Testbed bed;
    bed.Add(Describe({"1-1", "7a5c", "0100", "VC0001"}));
    // A dangling 1-9 link in the bus folder names a device that does not exist; the scan must pass
    // over it without logging an entry and still list 1-1.
    ASSERT_EQ(symlink("../../../devices/gone/1-9", (bed.Root() + "/sys/bus/usb/devices/1-9").c_str()), 0);
    ScanLog log;

    EXPECT_EQ(Scan().Serials(), std::vector<std::string>{"VC0001"});
    EXPECT_EQ(Count(log.Of(SCAN), " dirpathhub: /sys/bus/usb/devices/1-9"), 0u);
}

// With usb1 present, 1-1 is reached once through its own bus entry and once as a root-hub child;
// the second save attempt is refused as already added.
TEST(VComScan, DeviceOnARootHubIsSeenTwiceAndSavedOnce)
{
    Testbed bed;
    AddRootHub(bed);
    bed.Add(Describe({"1-1", "7a5c", "0100", "VC0001"}));
    ScanLog log;

    Found found = Scan();

    EXPECT_EQ(found.Serials(), std::vector<std::string>{"VC0001"});
    std::vector<std::string> lines = log.Of(SCAN);
    EXPECT_EQ(Count(lines, " driver name found!"), 2u);
    EXPECT_EQ(Count(lines, " Device Saved into the array"), 1u);
    EXPECT_EQ(Count(lines, " Device already added... skip it"), 1u);
}

TEST(VComScan, DeviceBehindAFurtherHubIsSeenOnce)
{
    Testbed bed;
    AddRootHub(bed);
    bed.Add(Describe({"1-1", "05e3", "0608", std::nullopt, {"hub"}}));
    // 1-1.2 sits below the hub 1-1 rather than directly below usb1, so only its bus entry reaches
    // it and the root-hub walk does not.
    bed.Add(Describe({"1-1.2", "7a5c", "0100", "VC0002", {DRIVER}, std::string(ROOT_HUB_PATH) + "/1-1"}));
    ScanLog log;

    EXPECT_EQ(Scan().Serials(), std::vector<std::string>{"VC0002"});
    EXPECT_EQ(Count(log.Of(SCAN), " driver name found!"), 1u);
}

TEST(VComScan, RootHubChildWithoutAnEntryOfItsOwnIsFoundBelowTheHub)
{
    Testbed bed;
    AddRootHub(bed);
    bed.Add(Describe({"1-3", "7a5c", "0100", "VC0003"}));
    // Removing the bus entry leaves the walk below usb1 as the only way to 1-3, logged as a
    // dirpath line under usb1.
    ASSERT_EQ(unlink((bed.Root() + "/sys/bus/usb/devices/1-3").c_str()), 0);
    ScanLog log;

    EXPECT_EQ(Scan().Serials(), std::vector<std::string>{"VC0003"});
    std::vector<std::string> lines = log.Of(SCAN);
    EXPECT_EQ(Count(lines, "dirpath: /sys/bus/usb/devices/usb1/1-3"), 1u);
    EXPECT_EQ(Count(lines, " Device Saved into the array"), 1u);
}

TEST(VComScan, RootHubChildMissingAnIdentityFileIsSkipped)
{
    Testbed bed;
    AddRootHub(bed);
    bed.Add(Describe({"1-4", "7a5c", "0100", std::nullopt}));
    // Reached only below the hub, a device without a serial file is dropped before any driver
    // match is logged, unlike a bus entry, which logs the match and then the incomplete identity.
    ASSERT_EQ(unlink((bed.Root() + "/sys/bus/usb/devices/1-4").c_str()), 0);
    ScanLog log;

    EXPECT_EQ(Scan().dwCount, 0u);
    EXPECT_EQ(Count(log.Of(SCAN), " driver name found!"), 0u);
}

struct IncompleteCase
{
    const char* strName;
    SysfsDevice device;
};

class IncompleteIdentity : public testing::TestWithParam<IncompleteCase>
{
};

TEST_P(IncompleteIdentity, IsLoggedAndSkipped)
{
    Testbed bed;
    bed.Add(Describe(GetParam().device));
    ScanLog log;

    EXPECT_EQ(Scan().dwCount, 0u);
    std::vector<std::string> lines = log.Of(SCAN);
    auto found = std::find(lines.begin(), lines.end(), " driver name found!");
    ASSERT_NE(found, lines.end());
    ASSERT_NE(found + 1, lines.end());
    // The incomplete-identity skip comes right after the driver match, so identity is judged only
    // once a driver fits.
    EXPECT_EQ(*(found + 1), " Device informations not complete... skip it");
}

// An empty serial, a missing serial or vendor file, vendor 0 and a product id that is not
// hexadecimal each count as incomplete.
INSTANTIATE_TEST_SUITE_P(VComScan, IncompleteIdentity,
                         testing::Values(IncompleteCase{"EmptySerialLine", {"1-1", "7a5c", "0100", ""}},
                                         IncompleteCase{"NoSerialFile", {"1-1", "7a5c", "0100", std::nullopt}},
                                         IncompleteCase{"VendorZero", {"1-1", "0000", "0100", "VC1"}},
                                         IncompleteCase{"ProductNotHexadecimal", {"1-1", "7a5c", "zz", "VC1"}},
                                         IncompleteCase{"NoVendorFile", {"1-1", std::nullopt, "0100", "VC1"}}),
                         [](const testing::TestParamInfo<IncompleteCase>& info) { return info.param.strName; });

// Different product ids but the same serial give one record, so devices are told apart by serial
// alone.
TEST(VComScan, TwoDevicesWithOneSerialGiveOneRecord)
{
    Testbed bed;
    bed.Add(Describe({"1-1", "7a5c", "0100", "SAME"}));
    bed.Add(Describe({"1-2", "7a5c", "0101", "SAME"}));
    ScanLog log;

    EXPECT_EQ(Scan().Serials(), std::vector<std::string>{"SAME"});
    EXPECT_EQ(Count(log.Of(SCAN), " Device already added... skip it"), 1u);
}

// Serials compare case-sensitively; the list is sorted so the test does not depend on walk order.
TEST(VComScan, SerialsDifferingOnlyInCaseAreTwoDevices)
{
    Testbed bed;
    bed.Add(Describe({"1-1", "7a5c", "0100", "abc"}));
    bed.Add(Describe({"1-2", "7a5c", "0100", "ABC"}));
    Found found = Scan();
    std::vector<std::string> serials = found.Serials();
    std::sort(serials.begin(), serials.end());
    EXPECT_EQ(serials, (std::vector<std::string>{"ABC", "abc"}));
}

TEST(VComScan, DriverNameIsComparedIgnoringCase)
{
    Testbed bed;
    // An upper-case driver link still matches DRIVER.
    bed.Add(Describe({"1-1", "7a5c", "0100", "VCUPPER", {"ZELNIX"}}));
    EXPECT_EQ(Scan().Serials(), std::vector<std::string>{"VCUPPER"});
}

TEST(VComScan, OtherDriversAndUnboundInterfacesAreNotListed)
{
    Testbed bed;
    // The second interface has no driver link; only the cdc_acm link is logged as a drvname, and
    // nothing matches.
    bed.Add(Describe({"1-1", "7a5c", "0100", "VC1", {"cdc_acm", ""}}));
    ScanLog log;

    EXPECT_EQ(Scan().dwCount, 0u);
    std::vector<std::string> lines = log.Of(SCAN);
    EXPECT_EQ(Count(lines, " drvname: cdc_acm"), 1u);
    EXPECT_EQ(Count(lines, " driver name found!"), 0u);
}

// Two matching interfaces still give one match, since the driver walk stops at the first.
TEST(VComScan, TwoBoundInterfacesMakeOneSaveAttempt)
{
    Testbed bed;
    bed.Add(Describe({"1-1", "7a5c", "0100", "VC2", {DRIVER, DRIVER}}));
    ScanLog log;

    EXPECT_EQ(Scan().Serials(), std::vector<std::string>{"VC2"});
    EXPECT_EQ(Count(log.Of(SCAN), " driver name found!"), 1u);
}

TEST(VComScan, SerialLongerThanTheRecordIsCut)
{
    Testbed bed;
    // A 3000-character serial is cut to RECORD_TEXT_SIZE - 1 characters, leaving room for the
    // terminator.
    bed.Add(Describe({"1-1", "7a5c", "0100", std::string(3000, 'S')}));
    Found found = Scan();
    ASSERT_EQ(found.dwCount, 1u);
    EXPECT_EQ(std::string(found.records[0].cSerialNumber), std::string(RECORD_TEXT_SIZE - 1, 'S'));
}

TEST(VComScan, MoreThan128DevicesFillExactly128Records)
{
    Testbed bed;
    // Names 1-1 to 1-130 and serials VC0 to VC129 are all distinct, so only the record limit stops
    // the scan.
    for (int i = 0; i < 130; ++i)
        bed.Add(Describe({"1-" + std::to_string(i + 1), "7a5c", "0100", "VC" + std::to_string(i)}));

    // The array has room for exactly 128: a 129th record would be a write past its end.
    Found found = Scan();

    EXPECT_EQ(found.dwCount, dwNumMaxDevices);
    std::vector<std::string> serials = found.Serials();
    std::sort(serials.begin(), serials.end());
    // After sorting, std::unique returning end shows that no serial was stored twice among the
    // 128.
    EXPECT_EQ(std::unique(serials.begin(), serials.end()), serials.end());
}
}  // namespace
