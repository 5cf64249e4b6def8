// The Windows USB transport's printer search: what it reads from instance identifiers, and
// which interface it picks, from recorded identifiers; and the machine's own search under
// wine, which has no USB printer interface.

#include "UsbPrinterSearch.h"
#include "ComPortUsb.h"
#include "LogCapture.h"
#include "RecordedUsbPrinters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Find copies the path of the chosen interface into its out parameter, so each case tells which
// entry won by the path that comes back: kOther differs from kPrinter only in its serial-number
// part.
const char kPrinter[] = "\\\\?\\usb#vid_7a5c&pid_0101#sn0001#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
const char kOther[] = "\\\\?\\usb#vid_7a5c&pid_0101#other#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
}  // namespace

TEST(UsbPrinterSearch, ReadsVendorProductAndSerialNumberFromAnInstanceIdentifier)
{
    // Each case is an identifier and what ParseInstanceId is expected to read from it; bComplete
    // is true only with both "VID_" and "PID_" and a second backslash, even when the serial number
    // after it is empty.
    struct Case
    {
        const char* strId;
        const char* strVendor;
        const char* strProduct;
        const char* strSerial;
        bool bComplete;
    };
    const Case cases[] = {
        {"USB\\VID_7A5C&PID_0101\\SN0001", "7A5C", "0101", "SN0001", true},
        {"usb\\vid_7a5c&pid_0101\\sn0001", "7A5C", "0101", "SN0001", true},      // upper-cased first
        {"USB\\VID_7A5C&PID_0101\\SN\\0001", "7A5C", "0101", "SN\\0001", true},  // all after the second backslash
        {"USB\\VID_7A5C&PID_0101\\", "7A5C", "0101", "", true},
        {"USB\\VID_7A&PID_01\\SN0001", "7A&P", "01\\S", "SN0001", true},  // four characters, whatever they are
        {"USB\\VID_7A5C&PID_0101", "7A5C", "0101", "", false},            // no second backslash
        {"USB\\PID_0101\\SN0001", "", "0101", "SN0001", false},
        {"USB\\VID_7A5C\\SN0001", "7A5C", "", "SN0001", false},
        {"", "", "", "", false},
    };
    for (const Case& c : cases) {
        // Every field is checked on its own, with the identifier streamed after it, so a failing
        // case names itself.
        const UsbPrinterSearch::DeviceIds ids = UsbPrinterSearch::ParseInstanceId(c.strId);
        EXPECT_EQ(ids.strVendor, c.strVendor) << c.strId;
        EXPECT_EQ(ids.strProduct, c.strProduct) << c.strId;
        EXPECT_EQ(ids.strSerialNumber, c.strSerial) << c.strId;
        EXPECT_EQ(ids.bComplete, c.bComplete) << c.strId;
    }
}

TEST(UsbPrinterSearch, PicksTheFirstPrinterOfTheVendorWhoseSerialNumberMatches)
{
    using Entry = RecordedUsbPrinters::Entry;
    // Each entry holds an interface path, its instance identifier and its parent's identifier; a
    // trailing true marks an interface that cannot be read.
    struct Case
    {
        const char* strWhy;
        std::vector<Entry> entries;
        const char* strFound;  // nullptr: no match
    };
    // The product never counts, while vendor and serial number count whatever their case; a
    // parent's identifier is used only when the interface's own one carries "&MI_".
    const Case cases[] = {
        {"the vendor's printer", {{{kPrinter, "USB\\VID_7A5C&PID_0101\\SN0001", ""}}}, kPrinter},
        {"any product of the vendor", {{{kPrinter, "USB\\VID_7A5C&PID_FFFF\\SN0001", ""}}}, kPrinter},
        {"the vendor spelt in lower case", {{{kPrinter, "USB\\VID_7a5c&PID_0101\\SN0001", ""}}}, kPrinter},
        {"a serial number in lower case", {{{kPrinter, "USB\\VID_7A5C&PID_0101\\sn0001", ""}}}, kPrinter},
        {"another vendor, whatever its serial number", {{{kPrinter, "USB\\VID_04B8&PID_0101\\SN0001", ""}}}, nullptr},
        {"a longer serial number", {{{kPrinter, "USB\\VID_7A5C&PID_0101\\SN00011", ""}}}, nullptr},
        {"an identifier without a serial number", {{{kPrinter, "USB\\VID_7A5C&PID_0101", ""}}}, nullptr},
        {"the first of two",
         {{{kOther, "USB\\VID_7A5C&PID_0101\\OTHER", ""}},
          {{kPrinter, "USB\\VID_7A5C&PID_0101\\SN0001", ""}},
          {{kOther, "USB\\VID_7A5C&PID_0202\\SN0001", ""}}},
         kPrinter},
        {"an interface of a composite device, by its parent",
         {{{kPrinter, "USB\\VID_7A5C&PID_0101&MI_00\\6&1A2B3C&0&0000", "USB\\VID_7A5C&PID_0101\\SN0001"}}},
         kPrinter},
        {"a composite device's interface never by its own identifier",
         {{{kPrinter, "USB\\VID_7A5C&PID_0101&MI_00\\SN0001", "USB\\VID_7A5C&PID_0101\\OTHER"}}},
         nullptr},
        {"a parent's identifier only for a composite device",
         {{{kPrinter, "USB\\VID_7A5C&PID_0101\\SN0001", "USB\\ROOT_HUB30\\4&1&0"}}},
         kPrinter},
        {"an interface that cannot be read ends the search",
         {{{kOther, "", ""}, true}, {{kPrinter, "USB\\VID_7A5C&PID_0101\\SN0001", ""}}},
         nullptr},
    };
    for (const Case& c : cases) {
        const RecordedUsbPrinters printers(c.entries);
        // "untouched" shows that a miss, including one where an unreadable interface ends the
        // search, leaves the out parameter as it was.
        std::string strPath = "untouched";
        // Every case seeks "SN0001"; only the recorded interfaces vary.
        const bool bFound = UsbPrinterSearch::Find(printers, "SN0001", strPath);
        EXPECT_EQ(bFound, c.strFound != nullptr) << c.strWhy;
        EXPECT_EQ(strPath, c.strFound != nullptr ? c.strFound : "untouched") << c.strWhy;
    }
}

TEST(UsbPrinterSearch, WineListsNoUsbPrinterInterface)
{
    int iInterfaces = 0;
    // Each interface the system search lists would add one; under wine the count must stay 0.
    UsbPrinterInterfaces::System().Visit([&](const UsbPrinterInterface&) {
        ++iInterfaces;
        return false;
    });
    EXPECT_EQ(iInterfaces, 0);

    // LogCapture is made before the port so that it records every line InitUSBSN logs, each as
    // "function|text".
    LogCapture log;
    CComPortUsb port;
    // With no interface to pick, InitUSBSN fails, keeps "Search USB device error" as its last
    // error and logs that text exactly once.
    EXPECT_FALSE(port.InitUSBSN("SN0001"));
    EXPECT_STREQ(port.GetLastError(), "Search USB device error");
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"CComPortUsb::InitUSBSN|Search USB device error"});
}
