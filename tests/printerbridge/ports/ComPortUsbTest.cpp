/*
 * Exercises CComPortUsb against an emulated USB bus. Each test adds emulated printers to m_bus,
 * which comes from the UsbLogFixture base, then opens a port by serial number or by product id and
 * index, and checks three things: what reaches the device, what comes back, and what the port
 * reports through GetLastError, dwErr and the log. The emulated devices count the requests made of
 * them (submits, resets, cleared halts, claims, open nodes), so tests can assert exactly which USB
 * calls the port made. The usual order is InitUSBSN or Init, then Open, transfers and Close. Many
 * tests end by checking that libusb's event thread has stopped, which shows every use of the
 * shared context was given back.
 */
#include "ports/ComPortUsb.h"

#include "UsbLogFixture.h"

#include <cerrno>
#include <climits>
#include <functional>
#include <future>
#include <thread>

using usbtest::DeviceModel;
using usbtest::EmulatedUsbDevice;
using usbtest::TransferStep;
using usbtest::Usbfs;
using usbtest::UsbTestbed;

namespace
{
// Builds n bytes whose value is i*7+1 truncated to eight bits: 1, 8, 15, and so on, wrapping so
// that i=37 gives 260-256=4. Neighbouring bytes differ, so a chunk sent from the wrong offset
// shows up as a mismatch.
std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

// An empty driver leaves interface 0 with no kernel driver bound, so the port has nothing to
// detach.
DeviceModel Printer(const std::string& strSerial, const std::string& strDriver = "")
{
    DeviceModel model;
    model.serial = strSerial;
    model.interfaces[0].driver = strDriver;
    return model;
}

// Returns the last n elements, or all of them when n exceeds the size. Devices keep their transfer
// history across loop cases, so tests compare only the newest part.
template <typename T>
std::vector<T> Tail(const std::vector<T>& all, size_t n)
{
    return std::vector<T>(all.end() - static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end());
}

class ComPortUsbTest : public UsbLogFixture
{
protected:
    // Finds and claims the printer the way the open native does.
    static void OpenPrinter(CComPortUsb& port, const char* strSerial)
    {
        // These ASSERTs only return from this helper, not from the calling test, so a failed open
        // lets the caller go on with a closed port.
        ASSERT_TRUE(port.InitUSBSN(strSerial)) << port.GetLastError();
        ASSERT_TRUE(port.Open()) << port.GetLastError();
    }

    // Clears dwErr first, so the caller sees only what this Write stored and not a value left over
    // from an earlier call.
    static unsigned long Write(CComPort& port, const std::vector<uint8_t>& data, unsigned long& dwErr)
    {
        dwErr = 0;
        return port.Write(data.data(), data.size(), &dwErr);
    }

    // The buffer starts at dwMax bytes and is shrunk to the count Read returns, so an empty result
    // means nothing was read.
    static std::vector<uint8_t> Read(CComPort& port, unsigned long dwMax, unsigned long& dwErr)
    {
        std::vector<uint8_t> buffer(dwMax);
        dwErr = 0;
        buffer.resize(port.Read(buffer.data(), dwMax, &dwErr));
        return buffer;
    }
};

// The device serial is upper-cased before comparison, but the request is not. So "ABC-12X" finds
// the device "abc-12x", while "abc-12x" itself fails. A prefix ("SN000") or a longer string
// ("SN00011") also fails, so the whole text must match.
TEST_F(ComPortUsbTest, SerialNumberMatchesTheDeviceTextUpperCased)
{
    EmulatedUsbDevice& plain = m_bus.AddDevice(Printer("SN0001"));
    EmulatedUsbDevice& lower = m_bus.AddDevice(Printer("abc-12x"));
    struct Case
    {
        const char* strRequest;
        EmulatedUsbDevice* pExpected;
    };
    const Case cases[] = {
        {"SN0001", &plain}, {"ABC-12X", &lower}, {"abc-12x", nullptr}, {"SN000", nullptr}, {"SN00011", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strRequest);
        CComPortUsb port;
        const bool bFound = port.InitUSBSN(c.strRequest);
        EXPECT_EQ(bFound, c.pExpected != nullptr);
        if (bFound) {
            ASSERT_TRUE(port.Open());
            EXPECT_TRUE(c.pExpected->IsClaimed(0));
        }
        port.Close();
        // Each case, found or not, must leave no device node open once Close returns.
        EXPECT_EQ(plain.OpenNodes() + lower.OpenNodes(), 0);
    }
}

TEST_F(ComPortUsbTest, FirstListedOfTwoDevicesWithTheSameSerialWins)
{
    EmulatedUsbDevice& a = m_bus.AddDevice(Printer("TWIN"));
    EmulatedUsbDevice& b = m_bus.AddDevice(Printer("TWIN"));
    // LibusbOrder gives the node order libusb enumerates, which need not be the order of
    // AddDevice. That is why first and second are chosen from it.
    const std::vector<std::string> order = UsbTestbed::LibusbOrder();
    ASSERT_EQ(order.size(), 2u);
    EmulatedUsbDevice& first = order[0] == a.DevNode() ? a : b;
    EmulatedUsbDevice& second = order[0] == a.DevNode() ? b : a;

    CComPortUsb port;
    OpenPrinter(port, "TWIN");
    EXPECT_TRUE(first.IsClaimed(0));
    // A zero capability query count proves the search stopped at the first match without ever
    // opening the twin.
    EXPECT_EQ(second.Count(Usbfs::GetCapabilities), 0) << "libusb asks for them whenever it opens a device";
    port.Close();
}

TEST_F(ComPortUsbTest, FirstEndpointsDirectionDecidesWhichIsTheInput)
{
    DeviceModel inFirst = Printer("EP-IN-FIRST");
    // Bit 7 of an endpoint address marks IN, so 0x81 is the printer's input and 0x02 its output,
    // whichever of the two is listed first.
    inFirst.interfaces[0].endpoints = {{0x81}, {0x02}};
    DeviceModel outFirst = Printer("EP-OUT-FIRST");
    outFirst.interfaces[0].endpoints = {{0x02}, {0x81}};
    EmulatedUsbDevice* devices[] = {&m_bus.AddDevice(inFirst), &m_bus.AddDevice(outFirst)};
    const char* serials[] = {"EP-IN-FIRST", "EP-OUT-FIRST"};

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(serials[i]);
        CComPortUsb port;
        OpenPrinter(port, serials[i]);
        // A swapped pair would send to the IN endpoint and wait there in vain.
        port.SetTimeoutTX(200);
        port.SetTimeoutRX(200);
        unsigned long dwErr;
        EXPECT_EQ(Write(port, {1, 2, 3}, dwErr), 3u);
        EXPECT_EQ(dwErr, 0u);
        EXPECT_EQ(devices[i]->Written(), (std::vector<uint8_t>{1, 2, 3}));
        devices[i]->QueueAnswer({0x10, 0x20});
        EXPECT_EQ(Read(port, 255, dwErr), (std::vector<uint8_t>{0x10, 0x20}));
        EXPECT_EQ(dwErr, 0u);
        port.Close();
    }
}

TEST_F(ComPortUsbTest, WritesGoOutInBulkTransfersOfAtMostOneThousandBytes)
{
    EmulatedUsbDevice& printer = m_bus.AddDevice(Printer("CHUNKS"));
    CComPortUsb port;
    OpenPrinter(port, "CHUNKS");
    struct Case
    {
        size_t length;
        std::vector<size_t> transfers;
    };
    // 2500 bytes are split into 1000, 1000 and the 500 remaining. Exactly 1000 still fits in one
    // transfer.
    const Case cases[] = {{1, {1}}, {999, {999}}, {1000, {1000}}, {2500, {1000, 1000, 500}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::vector<uint8_t> data = Pattern(c.length);
        unsigned long dwErr;
        EXPECT_EQ(Write(port, data, dwErr), c.length);
        EXPECT_EQ(dwErr, 0u);
        EXPECT_EQ(Tail(printer.OutTransferLengths(), c.transfers.size()), c.transfers);
        EXPECT_EQ(Tail(printer.Written(), data.size()), data);
    }
    port.Close();
}

TEST_F(ComPortUsbTest, ShortTransfersContinueAfterTheBytesThePrinterTook)
{
    EmulatedUsbDevice& printer = m_bus.AddDevice(Printer("SHORT"));
    CComPortUsb port;
    OpenPrinter(port, "SHORT");
    const std::vector<uint8_t> data = Pattern(2500);

    // Only the first transfer is short: it takes 600 of 1000 bytes. The next chunk starts at byte
    // 600 and sends 1000, and the last sends 2500-1600=900, giving 1000, 1000, 900.
    printer.ScriptOut({TransferStep::AcceptOnly(600)});
    unsigned long dwErr;
    EXPECT_EQ(Write(port, data, dwErr), 2500u);
    EXPECT_EQ(dwErr, 0u);
    EXPECT_EQ(printer.OutTransferLengths(), (std::vector<size_t>{1000, 1000, 900}));
    EXPECT_EQ(printer.Written(), data);

    // A printer that takes nothing ends the write with the short count instead of a hang.
    printer.ScriptOut({TransferStep::AcceptOnly(0)});
    // A zero-byte acceptance returns 0 but leaves dwErr at 0. The reason goes only to
    // GetLastError, and the interface stays claimed.
    EXPECT_EQ(Write(port, data, dwErr), 0u);
    EXPECT_EQ(dwErr, 0u);
    EXPECT_STREQ(port.GetLastError(), "Write Error---> the printer took 0 of 1000 bytes");
    EXPECT_TRUE(printer.IsClaimed(0));
    port.Close();
}

TEST_F(ComPortUsbTest, FailedChunkClosesThePortAndTheNextWriteReconnectsAndResendsEverything)
{
    EmulatedUsbDevice& printer = m_bus.AddDevice(Printer("RECONNECT"));
    CComPortUsb port;
    OpenPrinter(port, "RECONNECT");
    const int iResetsAtOpen = printer.Count(Usbfs::Reset);
    // Open itself resets the device once, so later counts are measured against this baseline.
    EXPECT_EQ(iResetsAtOpen, 1);
    const std::vector<uint8_t> data = Pattern(2500);

    // The first 1000-byte chunk is accepted and the second fails with a stall. The whole write
    // then reports 0 bytes, not 1000, and sets dwErr to 1.
    printer.ScriptOut({TransferStep::AcceptAll(), TransferStep::FailStatus(EPIPE)});
    unsigned long dwErr;
    EXPECT_EQ(Write(port, data, dwErr), 0u);
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(port.GetLastError(), "Write Error");
    // libusb's own words, not errno's: libusb calls do not set errno.
    EXPECT_TRUE(LoggedStartingWith("[UsbWrite]Write Error: Pipe error (iError = Pipe error)"));
    EXPECT_STREQ(port.GetSystemError(), "Pipe error");
    // The failure fully closes the port: the interface is released, no node is left open, and
    // libusb's event thread has stopped.
    EXPECT_FALSE(printer.IsClaimed(0));
    EXPECT_EQ(printer.OpenNodes(), 0);
    EXPECT_FALSE(UsbTestbed::LibusbEventThreadRunning());

    // The next write reconnects, which costs one more reset, and resends from byte 0. Lengths are
    // 1000 and 1000 from the failed attempt, then 1000, 1000, 500. The device holds the 1000
    // accepted bytes followed by all 2500, since the failed transfer's bytes were never taken.
    EXPECT_EQ(Write(port, data, dwErr), 2500u);
    EXPECT_EQ(dwErr, 0u);
    EXPECT_EQ(printer.Count(Usbfs::Reset), iResetsAtOpen + 1);
    EXPECT_TRUE(printer.IsClaimed(0));
    EXPECT_EQ(printer.OutTransferLengths(), (std::vector<size_t>{1000, 1000, 1000, 1000, 500}));
    std::vector<uint8_t> expected(data.begin(), data.begin() + 1000);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(printer.Written(), expected);

    port.Close();
    EXPECT_FALSE(UsbTestbed::LibusbEventThreadRunning());
}

TEST_F(ComPortUsbTest, ReconnectToAnUnpluggedPrinterFails)
{
    EmulatedUsbDevice& printer = m_bus.AddDevice(Printer("UNPLUG"));
    CComPortUsb port;
    OpenPrinter(port, "UNPLUG");
    // A submit failure with ENODEV closes the port like any failed chunk. Unplugging afterwards
    // makes the next write's reconnect search find nothing.
    printer.ScriptOut({TransferStep::FailSubmit(ENODEV)});
    unsigned long dwErr;
    EXPECT_EQ(Write(port, {1, 2, 3}, dwErr), 0u);
    EXPECT_EQ(dwErr, 1u);
    m_bus.Unplug(printer);

    EXPECT_EQ(Write(port, {1, 2, 3}, dwErr), 0u);
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(port.GetLastError(), "Write Error---> error to reinit device");
    const std::vector<std::string> lines = LogLines();
    const auto line = std::find_if(lines.begin(), lines.end(), [](const std::string& s) {
        return s.rfind("[Write]Write Error---> error to reinit device: ", 0) == 0;
    });
    ASSERT_NE(line, lines.end());
    // The log line for the failed reconnect carries the dwErr value the caller receives.
    EXPECT_NE(line->find("(dwErr = 1)"), std::string::npos) << *line;

    port.Close();
    EXPECT_FALSE(UsbTestbed::LibusbEventThreadRunning());
}

TEST_F(ComPortUsbTest, ReadReturnsWhatOneTransferBrings)
{
    EmulatedUsbDevice& printer = m_bus.AddDevice(Printer("ANSWER"));
    CComPortUsb port;
    OpenPrinter(port, "ANSWER");
    // Queues 300 bytes. A 255-byte read takes the first 255, and the second read returns the
    // remaining 45 from the same queued answer.
    const std::vector<uint8_t> answer = Pattern(300);
    printer.QueueAnswer(answer);
    // Nothing is buffered in the port, so there is nothing for the clean operations to drop.
    port.CleanRX();
    port.CleanTX();

    unsigned long dwErr;
    EXPECT_EQ(Read(port, 255, dwErr), std::vector<uint8_t>(answer.begin(), answer.begin() + 255));
    EXPECT_EQ(dwErr, 0u);
    EXPECT_EQ(Read(port, 255, dwErr), std::vector<uint8_t>(answer.begin() + 255, answer.end()));
    EXPECT_EQ(dwErr, 0u);
    EXPECT_TRUE(Logged("[Read]end"));
    port.Close();
}

// CloseDevice from another thread cancels the bulk transfer that waits for a silent
// printer: no waiting out of the receive time-out, no device reset, and no transfer or
// reconnect after it.
TEST_F(ComPortUsbTest, AbortCancelsAPendingReadAndEveryLaterTransfer)
{
    EmulatedUsbDevice& printer = m_bus.AddDevice(Printer("SILENT"));
    CComPortUsb port;
    OpenPrinter(port, "SILENT");
    port.SetTimeoutRX(0);  // no limit: only the abort can end the transfer
    const int iSubmitsBefore = printer.Count(Usbfs::Submit);
    unsigned long dwErr = 0;
    // Runs the read on its own thread, so this thread can call AbortTransfers while the read is
    // blocked.
    auto read = std::async(std::launch::async, [&] { return Read(port, 255, dwErr); });
    // The IN transfer is submitted before the abort, so that it is the cancel that ends it.
    while (printer.Count(Usbfs::Submit) == iSubmitsBefore)
        std::this_thread::yield();
    port.AbortTransfers();
    // Bounded wait: if the cancel never ends the transfer, the test fails here instead of hanging
    // forever.
    ASSERT_EQ(read.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(read.get().empty());
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(port.GetLastError(), CComPort::TRANSFER_ABORTED);
    // The abort discards the pending URB rather than waiting for it to time out.
    EXPECT_GE(printer.Count(Usbfs::Discard), 1);
    EXPECT_EQ(printer.Count(Usbfs::Reset), 1) << "only the open's reset: none for an aborted read";

    EXPECT_EQ(Write(port, Pattern(4), dwErr), 0u);
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(port.GetLastError(), CComPort::TRANSFER_ABORTED);
    // The only submit since the baseline is the aborted read. The later write fails with
    // TRANSFER_ABORTED without reaching the device.
    EXPECT_EQ(printer.Count(Usbfs::Submit), iSubmitsBefore + 1) << "nothing is submitted after the abort";
    port.Close();
    EXPECT_FALSE(printer.IsClaimed(0));
}

TEST_F(ComPortUsbTest, FailedReadResetsTheDeviceClearsTheHaltsAndKeepsTheInterfaceClaimed)
{
    EmulatedUsbDevice& printer = m_bus.AddDevice(Printer("READFAIL"));
    CComPortUsb port;
    OpenPrinter(port, "READFAIL");
    port.SetTimeoutRX(50);
    struct Case
    {
        const char* strName;
        std::function<void()> fnPrepare;
    };
    // The three ways a read can fail (time-out, stall, vanished device) all yield the same error
    // text and the same recovery steps.
    const Case cases[] = {
        {"silent printer: time-out", [] {}},
        {"stall", [&] { printer.QueueIn(TransferStep::FailStatus(EPIPE)); }},
        {"device gone", [&] { printer.QueueIn(TransferStep::FailSubmit(ENODEV)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strName);
        // Removing the log before each case means the eight lines read back belong only to this
        // read.
        std::filesystem::remove(m_logDir / "data.log");
        const int iResets = printer.Count(Usbfs::Reset);
        c.fnPrepare();

        unsigned long dwErr;
        EXPECT_TRUE(Read(port, 255, dwErr).empty());
        EXPECT_EQ(dwErr, 1u);
        EXPECT_STREQ(port.GetLastError(), "Read timeout! No data read");
        EXPECT_EQ(printer.Count(Usbfs::Reset), iResets + 1);
        // Recovery resets the device, then clears the halt on the IN endpoint 0x81 before the OUT
        // endpoint 0x02, and keeps interface 0 claimed.
        EXPECT_EQ(Tail(printer.ClearedHalts(), 2), (std::vector<uint8_t>{0x81, 0x02}));
        EXPECT_TRUE(printer.IsClaimed(0));

        std::vector<std::string> lines = WithoutStamps(SplitCrLf(ReadFile(m_logDir / "data.log")));
        ASSERT_EQ(lines.size(), 8u);
        // Only the start of the first line is fixed; the reason after the colon differs between
        // the cases.
        EXPECT_EQ(lines[0].rfind("[Read]Read timeout! No data read: ", 0), 0u) << lines[0];
        lines.erase(lines.begin());
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "[Read]Trying clearing communication channel...",
                             "[ClearCommunicationChannel]begin",
                             "[ClearCommunicationChannel]libusb_reset_device: Success",
                             "[ClearCommunicationChannel]libusb_clear_halt read result: Success",
                             "[ClearCommunicationChannel]libusb_clear_halt write result: Success",
                             "[ClearCommunicationChannel]end",
                             "[Read]end",
                         }));
    }

    // After three failed reads with recovery, the same open port still reads normally.
    printer.QueueAnswer({0x10, 0x20});
    unsigned long dwErr;
    EXPECT_EQ(Read(port, 255, dwErr), (std::vector<uint8_t>{0x10, 0x20}));
    EXPECT_EQ(dwErr, 0u);
    port.Close();
}

TEST_F(ComPortUsbTest, ClosingOnePortGivesTheSharedContextBackOnlyOnce)
{
    EmulatedUsbDevice& a = m_bus.AddDevice(Printer("PORT-A"));
    EmulatedUsbDevice& b = m_bus.AddDevice(Printer("PORT-B"));
    struct Case
    {
        const char* strName;
        std::function<void(CComPortUsb&)> fnCloseA;
    };
    // Each case releases port A's hold on the libusb context in its own way. The first closes
    // twice; the second lets a failed write close the port and then calls Close again. A second
    // release must not take away port B's share.
    const Case cases[] = {
        {"Close twice",
         [](CComPortUsb& port) {
             port.Close();
             port.Close();
         }},
        {"failed write, then Close",
         [&](CComPortUsb& port) {
             a.ScriptOut({TransferStep::FailStatus(EPIPE)});
             unsigned long dwErr;
             EXPECT_EQ(Write(port, {1}, dwErr), 0u);
             EXPECT_EQ(dwErr, 1u);
             port.Close();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strName);
        {
            CComPortUsb portA;
            CComPortUsb portB;
            OpenPrinter(portA, "PORT-A");
            OpenPrinter(portB, "PORT-B");
            c.fnCloseA(portA);
            // The event thread is still running after A lets go, showing B still holds the
            // context.
            EXPECT_TRUE(UsbTestbed::WaitForLibusbEventThread());

            const std::vector<uint8_t> before = b.Written();
            unsigned long dwErr;
            EXPECT_EQ(Write(portB, {7, 8, 9}, dwErr), 3u);
            EXPECT_EQ(dwErr, 0u);
            EXPECT_EQ(Tail(b.Written(), 3), (std::vector<uint8_t>{7, 8, 9}));
            b.QueueAnswer({0x42});
            EXPECT_EQ(Read(portB, 255, dwErr), (std::vector<uint8_t>{0x42}));
            portB.Close();
        }
        // Once both ports are out of scope the last share is gone and the event thread has
        // stopped.
        EXPECT_FALSE(UsbTestbed::LibusbEventThreadRunning());
        EXPECT_EQ(a.OpenNodes() + b.OpenNodes(), 0);
    }
}

TEST_F(ComPortUsbTest, PortDroppedWithoutCloseGivesItsHandleAndContextBack)
{
    EmulatedUsbDevice& printer = m_bus.AddDevice(Printer("DROPPED"));
    {
        CComPortUsb port;
        ASSERT_TRUE(port.InitUSBSN("DROPPED"));
        // InitUSBSN alone leaves one device node open, so the destructor is what must close it.
        EXPECT_EQ(printer.OpenNodes(), 1);
    }
    EXPECT_EQ(printer.OpenNodes(), 0);
    EXPECT_FALSE(UsbTestbed::LibusbEventThreadRunning());
}

TEST_F(ComPortUsbTest, KernelDriverIsDetachedForGood)
{
    EmulatedUsbDevice& none = m_bus.AddDevice(Printer("DRV-NONE"));
    EmulatedUsbDevice& bound = m_bus.AddDevice(Printer("DRV-BOUND", "usblp"));
    EmulatedUsbDevice& stuck = m_bus.AddDevice(Printer("DRV-STUCK", "usblp"));
    // EPERM on the disconnect request means the bound driver can never be detached from this
    // device.
    stuck.FailRequest(Usbfs::Disconnect, EPERM);
    struct Case
    {
        const char* strSerial;
        EmulatedUsbDevice* pDevice;
        bool bFound;
        int iDetaches;
    };
    const Case cases[] = {
        {"DRV-NONE", &none, true, 0},
        {"DRV-BOUND", &bound, true, 1},
        {"DRV-STUCK", &stuck, false, 2},  // both passes try it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strSerial);
        CComPortUsb port;
        EXPECT_EQ(port.InitUSBSN(c.strSerial), c.bFound);
        EXPECT_EQ(c.pDevice->Count(Usbfs::Disconnect), c.iDetaches);
        if (c.bFound) {
            ASSERT_TRUE(port.Open()) << port.GetLastError();
            EXPECT_TRUE(c.pDevice->IsClaimed(0));
        } else {
            EXPECT_EQ(std::string(port.GetLastError())
                          .rfind(std::string("Couldn't find the device with SN=") + c.strSerial + ": ", 0),
                      0u)
                << port.GetLastError();
            EXPECT_TRUE(LoggedStartingWith("[FindDeviceSN]libusb_detach_kernel_driver error: "));
            EXPECT_EQ(c.pDevice->OpenNodes(), 0);
        }
        port.Close();
        // Found devices keep no driver even after Close, so the driver is not reattached. The
        // device that could not be detached keeps usblp.
        EXPECT_EQ(c.pDevice->Driver(0), c.bFound ? "" : "usblp");
    }
}

TEST_F(ComPortUsbTest, RefusedClaimClosesTheHandle)
{
    EmulatedUsbDevice& printer = m_bus.AddDevice(Printer("BUSY"));
    // Claim fails with EBUSY. Open returns false and must close the handle it had, leaving no node
    // open.
    printer.FailRequest(Usbfs::Claim, EBUSY);
    CComPortUsb port;
    ASSERT_TRUE(port.InitUSBSN("BUSY"));
    EXPECT_FALSE(port.Open());
    EXPECT_STREQ(port.GetLastError(), "libusb_claim_interface error");
    EXPECT_TRUE(LoggedStartingWith("[Open]libusb_claim_interface error: Resource busy"));
    EXPECT_EQ(printer.OpenNodes(), 0);
    port.Close();
    // After a refused claim, Close still gives the context back.
    EXPECT_FALSE(UsbTestbed::LibusbEventThreadRunning());
}

TEST_F(ComPortUsbTest, AbsentPrinterIsReportedWithTheSerialNumberAsData)
{
    DeviceModel withoutSerial = Printer("");
    // Clearing the optional serial makes reading the serial string fail for this device.
    withoutSerial.serial.reset();
    EmulatedUsbDevice& nameless = m_bus.AddDevice(withoutSerial);
    m_bus.AddDevice(Printer("OTHER"));

    // The second serial consists of printf conversion specifiers. It must come out verbatim in the
    // error and the log, which shows the serial is inserted as data and not used as a format.
    for (const std::string strSerial : {"NOPE", "%n%s%x%n"}) {
        SCOPED_TRACE(strSerial);
        CComPortUsb port;
        EXPECT_FALSE(port.InitUSBSN(strSerial.c_str()));
        const std::string strExpected = "Couldn't find the device with SN=" + strSerial + ": ";
        // The reason is libusb's for the last device that failed: the one without a serial.
        EXPECT_EQ(port.GetLastError(), strExpected + "Invalid parameter");
        EXPECT_TRUE(LoggedStartingWith("[InitUSBSN]First attempt to find device with SN=" + strSerial + " failed: "));
        EXPECT_TRUE(LoggedStartingWith("[InitUSBSN]" + strExpected));
        EXPECT_TRUE(LoggedStartingWith("[FindDeviceSN]Coudn't get serial string: "));
        EXPECT_EQ(nameless.OpenNodes(), 0);
        // A failed search keeps the context use until the open native's Close.
        EXPECT_TRUE(UsbTestbed::WaitForLibusbEventThread());
        port.Close();
        EXPECT_FALSE(UsbTestbed::LibusbEventThreadRunning());
    }
}

// With no device failing along the way, the reason is libusb's not-found error text.
TEST_F(ComPortUsbTest, SearchWithoutAFailingDeviceReportsLibusbsNotFound)
{
    m_bus.AddDevice(Printer("OTHER"));
    CComPortUsb port;
    EXPECT_FALSE(port.InitUSBSN("NOPE"));
    EXPECT_STREQ(port.GetLastError(), "Couldn't find the device with SN=NOPE: Entity not found");
    EXPECT_TRUE(Logged("[InitUSBSN]First attempt to find device with SN=NOPE failed: Entity not found"));
    port.Close();
}

TEST_F(ComPortUsbTest, DeviceThatCannotCarryAPrintJobIsPassedOver)
{
    DeviceModel oneEndpoint = Printer("UNUSABLE");
    // With a single endpoint there is no IN/OUT pair; the unconfigured model makes reading the
    // configuration fail. Both are skipped without leaving a node open.
    oneEndpoint.interfaces[0].endpoints = {{0x02}};
    DeviceModel unconfigured = Printer("UNUSABLE");
    unconfigured.configured = false;
    EmulatedUsbDevice& bad1 = m_bus.AddDevice(oneEndpoint);
    EmulatedUsbDevice& bad2 = m_bus.AddDevice(unconfigured);

    CComPortUsb port;
    EXPECT_FALSE(port.InitUSBSN("UNUSABLE"));
    EXPECT_TRUE(Logged("[FindDeviceSN]Interface 0 of the device has fewer than two endpoints"));
    EXPECT_TRUE(LoggedStartingWith("[FindDeviceSN]Couldn't read the device configuration: "));
    EXPECT_EQ(bad1.OpenNodes() + bad2.OpenNodes(), 0);
    port.Close();
}

TEST_F(ComPortUsbTest, UsableDeviceIsFoundWhereverTheUnusableOnesAreListed)
{
    DeviceModel oneEndpoint = Printer("MIXED");
    oneEndpoint.interfaces[0].endpoints = {{0x81}};
    // The unusable device is added ahead of the good one, and the search must go past it.
    m_bus.AddDevice(oneEndpoint);
    EmulatedUsbDevice& good = m_bus.AddDevice(Printer("MIXED"));

    CComPortUsb port;
    OpenPrinter(port, "MIXED");
    EXPECT_TRUE(good.IsClaimed(0));
    port.Close();
}

TEST_F(ComPortUsbTest, InitWithProductIdAndIndexMatchesTheLastSerialDigit)
{
    // Devices default to vendor 0x7A5C. The device added with 0x1234 shows that a matching product
    // id under another vendor is not found.
    auto add = [&](uint16_t productId, std::optional<std::string> serial, uint16_t vendorId = 0x7A5C) {
        DeviceModel model = Printer("");
        model.vendorId = vendorId;
        model.productId = productId;
        model.serial = std::move(serial);
        return &m_bus.AddDevice(model);
    };
    EmulatedUsbDevice* four = add(0x0010, "X4");
    EmulatedUsbDevice* three = add(0x0010, "X3");
    EmulatedUsbDevice* empty = add(0x0011, "");
    EmulatedUsbDevice* five = add(0x0013, "X5");
    EmulatedUsbDevice* hex = add(0x00AB, "X1");
    add(0x0014, "X1", 0x1234);

    struct Case
    {
        const char* strProduct;
        const char* strIndex;
        EmulatedUsbDevice* pExpected;
    };
    // The index is matched against the serial's last digit. "5x" still finds X5 while "abc" finds
    // nothing. The empty serial matches index "7". Product text is case-sensitive: "00ab" misses
    // the device with id 0x00AB, but "00AB" finds it.
    const Case cases[] = {
        {"0010", "3", three},   {"0010", "4", four},      {"0010", "5", nullptr},
        {"0011", "7", empty},   {"0013", "abc", nullptr}, {"0013", "5x", five},
        {"00ab", "1", nullptr}, {"00AB", "1", hex},       {"0014", "1", nullptr},  // another vendor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.strProduct) + "/" + c.strIndex);
        CComPortUsb port;
        const bool bFound = port.Init(c.strProduct, c.strIndex);
        EXPECT_EQ(bFound, c.pExpected != nullptr);
        EXPECT_TRUE(Logged("[FindDevice]FindDevice begin"));
        EXPECT_TRUE(Logged("[FindDevice]FindDevice end"));
        EXPECT_EQ(LoggedStartingWith("[Init]Error while trying to find device: "), !bFound);
        if (bFound) {
            // Reset count is taken before Open. Zero shows Init with product and index resets
            // nothing, though it has already cleared both halts.
            const int iResets = c.pExpected->Count(Usbfs::Reset);
            EXPECT_EQ(Tail(c.pExpected->ClearedHalts(), 2), (std::vector<uint8_t>{0x81, 0x02}));
            ASSERT_TRUE(port.Open());
            EXPECT_TRUE(c.pExpected->IsClaimed(0));
            EXPECT_EQ(iResets, 0);
        } else {
            EXPECT_STREQ(port.GetLastError(), "Error while trying to find device");
            EXPECT_FALSE(UsbTestbed::LibusbEventThreadRunning());
        }
        port.Close();
        // The log is removed after each case so that Logged checks in the next case see only that
        // case's lines.
        std::filesystem::remove(m_logDir / "data.log");
    }
}

TEST_F(ComPortUsbTest, UnreadableSerialOnAMatchEndsTheProductSearch)
{
    DeviceModel unreadable = Printer("");
    unreadable.productId = 0x0012;
    unreadable.serial.reset();
    DeviceModel matching = Printer("X3");
    matching.productId = 0x0012;
    EmulatedUsbDevice& later = m_bus.AddDevice(matching);
    EmulatedUsbDevice& first = m_bus.AddDevice(unreadable);
    // The device without a serial is added second but must be listed first; the expectation
    // depends on that order.
    ASSERT_EQ(UsbTestbed::LibusbOrder(), (std::vector<std::string>{first.DevNode(), later.DevNode()}))
        << "this libusb lists devices in another order; add them the other way round";

    CComPortUsb port;
    EXPECT_FALSE(port.Init("0012", "3"));
    EXPECT_TRUE(LoggedStartingWith("[FindDevice]Coudn't get serial string: "));
    // The search ends at the unreadable match, so the later device with the right serial is never
    // opened.
    EXPECT_EQ(later.Count(Usbfs::GetCapabilities), 0) << "libusb asks for them whenever it opens a device";
    port.Close();
}

TEST_F(ComPortUsbTest, TextsLongerThan1023CharactersAreRefused)
{
    const std::string strLongest(1023, 'A');
    const std::string strTooLong(1024, 'A');
    struct Case
    {
        const char* strName;
        std::function<bool(CComPortUsb&)> fnInit;
        const char* strError;
    };
    const Case cases[] = {
        {"serial", [&](CComPortUsb& port) { return port.InitUSBSN(strTooLong.c_str()); },
         "Serial number longer than 1023 characters"},
        {"product id", [&](CComPortUsb& port) { return port.Init(strTooLong.c_str(), "1"); },
         "Product id longer than 1023 characters"},
        {"index", [&](CComPortUsb& port) { return port.Init("0001", strTooLong.c_str()); },
         "Index longer than 1023 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strName);
        CComPortUsb port;
        // Inputs of 1024 characters are refused before libusb is touched, so no event thread is
        // started.
        EXPECT_FALSE(c.fnInit(port));
        EXPECT_STREQ(port.GetLastError(), c.strError);
        EXPECT_FALSE(UsbTestbed::LibusbEventThreadRunning());
        port.Close();
    }

    CComPortUsb port;
    // 1023 characters are accepted. The resulting error message is cut to 1023 characters,
    // although the prefix plus the serial is longer.
    EXPECT_FALSE(port.InitUSBSN(strLongest.c_str()));
    const std::string strError = port.GetLastError();
    EXPECT_EQ(strError.size(), 1023u);
    EXPECT_EQ(strError.rfind("Couldn't find the device with SN=AAAA", 0), 0u);
    port.Close();
}

TEST_F(ComPortUsbTest, PortWithoutADeviceHandleFailsAtOnce)
{
    EmulatedUsbDevice& printer = m_bus.AddDevice(Printer("CLOSED"));
    CComPortUsb fresh;
    unsigned long dwErr;
    EXPECT_TRUE(Read(fresh, 255, dwErr).empty());
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(fresh.GetLastError(), "Read Error---> the device is not open");
    EXPECT_FALSE(fresh.Open());
    EXPECT_STREQ(fresh.GetLastError(), "Open error: no device found to open");
    // Nothing stored to reconnect with: the reconnect's Open fails.
    EXPECT_EQ(Write(fresh, {1}, dwErr), 0u);
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(fresh.GetLastError(), "Write Error---> error to open device");

    CComPortUsb closed;
    OpenPrinter(closed, "CLOSED");
    closed.Close();
    const int iSubmits = printer.Count(Usbfs::Submit);
    EXPECT_TRUE(Read(closed, 255, dwErr).empty());
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(closed.GetLastError(), "Read Error---> the device is not open");
    // A read on a closed port fails before anything is submitted to the device.
    EXPECT_EQ(printer.Count(Usbfs::Submit), iSubmits);
}

TEST_F(ComPortUsbTest, TimeOutsAreStoredSignExtended)
{
    EmulatedUsbDevice& printer = m_bus.AddDevice(Printer("TIMEOUTS"));
    CComPortUsb port;
    // RX defaults to 1000. Setting -1 stores it sign-extended to an unsigned long, which is
    // ULONG_MAX, while the log shows the signed value.
    EXPECT_EQ(port.GetTimeoutRX(), 1000u);
    port.SetTimeoutRX(-1);
    EXPECT_EQ(port.GetTimeoutRX(), ULONG_MAX);
    port.SetTimeoutTX(0);
    EXPECT_TRUE(Logged("[SetTimeoutRX]SetTimeoutRX: -1"));
    EXPECT_TRUE(Logged("[SetTimeoutTX]SetTimeoutTX: 0"));

    // 0 means no limit, and a negative time-out a very long one: transfers still complete.
    OpenPrinter(port, "TIMEOUTS");
    printer.QueueAnswer({5});
    unsigned long dwErr;
    EXPECT_EQ(Write(port, {1, 2}, dwErr), 2u);
    EXPECT_EQ(Read(port, 255, dwErr), (std::vector<uint8_t>{5}));
    port.Close();
}
}  // namespace
