/*
 * Tests PortUsb::EnumUSBDevicesPrinters against emulated USB devices. Each test builds a Testbed,
 * sometimes opens a ScanLog, adds devices and calls Scan, which hands the function a buffer of
 * dwNumMaxDevices records and keeps the count it returns. Parameterised cases check whether a
 * single device is listed, with which ids and serial, and what the scan logs under its own
 * function name. Further tests compare record order with libusb's own device list, fill the
 * 128-record cap and scan twice in a row.
 */
#include "ScanLog.h"
#include "Testbed.h"
#include "communicationPorts/CPortUsb.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <cstdio>

#include <string>
#include <vector>

namespace
{
// 0x7A5C is 31324 in decimal, the value the scan's "is supported" log line shows.
constexpr uint16_t MAKER = 0x7A5C;
// Interface class codes as USB defines them: 7 printer, 0xFF vendor-specific, 3 HID.
constexpr uint8_t PRINTER = 7;
constexpr uint8_t VENDOR_SPECIFIC = 0xFF;
constexpr uint8_t HID = 3;
// Function name that ScanLog::Of filters the log lines on.
const char* const SCAN = "EnumUSBDevicesPrinters";

struct Found
{
    uint32_t dwCount;
    std::vector<USBDeviceStruct> records;
};

Found Scan()
{
    // The buffer holds dwNumMaxDevices records, the most the function may fill; dwCount says how
    // many are valid.
    Found found{0, std::vector<USBDeviceStruct>(dwNumMaxDevices)};
    found.dwCount = PortUsb::EnumUSBDevicesPrinters(found.records.data());
    return found;
}

struct OneDeviceCase
{
    const char* strName;
    Testbed::UsbDevice device;
    bool bListed;
    const char* strSerial;  // as listed
    // Expected log lines with the function-name prefix stripped, so each starts with a space.
    std::vector<std::string> log;
};

class OneDevice : public testing::TestWithParam<OneDeviceCase>
{
};

TEST_P(OneDevice, IsListedOnlyAsAPrinterOfTheMakerWithAReadableSerial)
{
    const OneDeviceCase& c = GetParam();
    Testbed bed;
    // Logging is switched on after the testbed exists and switched off when log is destroyed,
    // before bed.
    ScanLog log;
    bed.AddUsbDevice(c.device);

    Found found = Scan();

    // ASSERT rather than EXPECT, so records[0] is only read when the expected count is there.
    ASSERT_EQ(found.dwCount, c.bListed ? 1u : 0u);
    if (c.bListed) {
        EXPECT_EQ(found.records[0].wVID, c.device.wVid);
        EXPECT_EQ(found.records[0].wPID, c.device.wPid);
        EXPECT_STREQ(found.records[0].cSerialNumber, c.strSerial);
    }
    EXPECT_EQ(log.Of(SCAN), c.log);
}

const std::vector<std::string> SUPPORTED = {" idVendor 31324 is supported"};

// The cases show a device listed once however many printer interfaces it has and wherever one
// sits, an empty serial string listed but a missing one not, and each non-ASCII character of the
// serial turned into one '?', so ÄB€C gives ?B?C; the other vendor 0x04B8 logs as 1208.
INSTANTIATE_TEST_SUITE_P(
    PrinterScan, OneDevice,
    testing::Values(
        OneDeviceCase{"PrinterInterfaceFirst", {MAKER, 0x0001, {PRINTER}, "ZR0001"}, true, "ZR0001", SUPPORTED},
        OneDeviceCase{"PrinterInterfaceThird",
                      {MAKER, 0x0002, {HID, VENDOR_SPECIFIC, PRINTER}, "ZR0002"},
                      true,
                      "ZR0002",
                      SUPPORTED},
        OneDeviceCase{
            "TwoPrinterInterfacesListedOnce", {MAKER, 0x0003, {PRINTER, PRINTER}, "ZR0003"}, true, "ZR0003", SUPPORTED},
        OneDeviceCase{"EmptySerialString", {MAKER, 0x0004, {PRINTER}, ""}, true, "", SUPPORTED},
        OneDeviceCase{"NonAsciiSerialComesAsQuestionMarks",
                      {MAKER, 0x0005, {PRINTER}, "\u00C4B\u20ACC"},
                      true,
                      "?B?C",
                      SUPPORTED},
        OneDeviceCase{"NoPrinterInterface", {MAKER, 0x0006, {HID, VENDOR_SPECIFIC}, "ZR0006"}, false, "", SUPPORTED},
        OneDeviceCase{"NoSerialString", {MAKER, 0x0007, {PRINTER}, std::nullopt}, false, "", SUPPORTED},
        OneDeviceCase{"CannotBeOpened", {MAKER, 0x0008, {PRINTER}, "ZR0008", false}, false, "", SUPPORTED},
        OneDeviceCase{
            "OtherVendor", {0x04B8, 0x0202, {PRINTER}, "EP0001"}, false, "", {" idVendor 1208 isn't supported"}}),
    [](const testing::TestParamInfo<OneDeviceCase>& info) { return info.param.strName; });

// No ScanLog here: only the count is checked.
TEST(PrinterScan, NothingAttachedGivesNone)
{
    Testbed bed;
    EXPECT_EQ(Scan().dwCount, 0u);
}

// The product ids of the maker's devices in the order libusb lists them.
std::vector<uint16_t> MakerPidsInListOrder()
{
    std::vector<uint16_t> pids;
    libusb_context* context = nullptr;
    // An empty result on init failure makes the caller's size assertion fail instead of comparing
    // against a wrong order.
    if (libusb_init(&context) < 0)
        return pids;
    libusb_device** list = nullptr;
    // Under umockdev-wrapper libusb enumerates the testbed's devices; a negative count is an error
    // and skips the loop.
    ssize_t count = libusb_get_device_list(context, &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor desc;
        if (libusb_get_device_descriptor(list[i], &desc) == 0 && desc.idVendor == MAKER)
            pids.push_back(desc.idProduct);
    }
    // The list is freed only when it was obtained; the 1 also drops the reference held on each
    // device.
    if (count >= 0)
        libusb_free_device_list(list, 1);
    libusb_exit(context);
    return pids;
}

// Product ids 0x8000 and 0xFFFF check that ids pass through at full 16 bits, and the other
// vendor's device between them must neither appear nor shift the order.
TEST(PrinterScan, RecordsFollowTheDeviceListWithTheirFullIds)
{
    Testbed bed;
    bed.AddUsbDevice({MAKER, 0x0001, {PRINTER}, "S0001"});
    bed.AddUsbDevice({0x1234, 0x5678, {PRINTER}, "OTHER"});
    bed.AddUsbDevice({MAKER, 0x8000, {PRINTER}, "S8000"});
    bed.AddUsbDevice({MAKER, 0xFFFF, {PRINTER}, "SFFFF"});
    const std::vector<uint16_t> order = MakerPidsInListOrder();
    ASSERT_EQ(order.size(), 3u);

    Found found = Scan();

    ASSERT_EQ(found.dwCount, 3u);
    for (size_t i = 0; i < order.size(); ++i) {
        char strSerial[8];
        // Each serial was chosen as S plus the product id in four hex digits, so 0x8000 gives
        // S8000; eight bytes hold that and the terminator.
        snprintf(strSerial, sizeof strSerial, "S%04X", order[i]);
        EXPECT_EQ(found.records[i].wVID, MAKER);
        EXPECT_EQ(found.records[i].wPID, order[i]);
        EXPECT_STREQ(found.records[i].cSerialNumber, strSerial);
    }
}

// Serials repeat every 26 devices (i 0 and i 26 both give PA), and the count still reaches 128, so
// this scan does not drop devices with equal serials.
TEST(PrinterScan, MoreThan128PrintersFillExactly128Records)
{
    Testbed bed;
    for (int i = 0; i < 130; ++i)
        bed.AddUsbDevice(
            {MAKER, static_cast<uint16_t>(i + 1), {PRINTER}, "P" + std::string(1, static_cast<char>('A' + i % 26))});

    // The array has room for exactly 128: a 129th record would be a write past its end.
    Found found = Scan();

    EXPECT_EQ(found.dwCount, dwNumMaxDevices);
}

// A second scan right after the first still finds the device, so nothing left over from one call
// gets in the way of the next.
TEST(PrinterScan, RunsTwiceInARowOnItsOwnContext)
{
    Testbed bed;
    bed.AddUsbDevice({MAKER, 0x0001, {PRINTER}, "ZR1"});
    EXPECT_EQ(Scan().dwCount, 1u);
    EXPECT_EQ(Scan().dwCount, 1u);
}
}  // namespace
