/*
 * Exercises the USB natives against emulated devices on the fixture's bus m_bus. The open native
 * upper-cases the serial from Java, finds the usblp printer with that serial, claims it and
 * registers it in PortTable. The lookup native reports the tty of a kestavvcom device as a /dev
 * path. On failure each native leaves a pending Java exception and logs the error followed by
 * "Exit For Exception", with nothing left in the table and the libusb event thread stopped. Texts
 * from Java, a device or sysfs reach the log with their control characters escaped, and a tty name
 * that is not UTF-8 reaches Java with '?' in its place.
 */
#include "CGenericFunctions.h"
#include "FakeJni.h"
#include "LoadHooks.h"
#include "PortTable.h"
#include "UmockdevText.h"
#include "com_kv_services_nat_nativef.h"
#include "ports/UsbLogFixture.h"

#include <jni.h>

#include <cerrno>

using usbtest::DeviceModel;
using usbtest::EmulatedUsbDevice;
using usbtest::Usbfs;
using usbtest::UsbTestbed;

namespace
{
// Prefixes of the lines each native logs.
const std::string kOpen = "[Java_com_kv_services_nat_nativef_OpenUSBPrinterFromSN]";
const std::string kLookup = "[Java_com_kv_services_nat_nativef_GetComPortFromUSBSN]";

// A device whose interface 0 is bound to usblp, which the open native searches by serial.
DeviceModel Printer(const std::string& strSerial)
{
    DeviceModel model;
    model.serial = strSerial;
    model.interfaces[0].driver = "usblp";
    return model;
}

// A device whose interface 0 is bound to kestavvcom and has one tty child; the lookup native
// reports that tty as /dev/<name>.
DeviceModel VComPrinter(const std::string& strSerial, const std::string& strTty)
{
    DeviceModel model;
    model.serial = strSerial;
    model.interfaces[0].driver = "kestavvcom";
    model.interfaces[0].ttys.push_back({strTty, ""});
    return model;
}

class UsbNativesTest : public UsbLogFixture
{
protected:
    void SetUp() override
    {
        // Empties the port table before the fixture sets up its bus and log.
        printerbridge_load();
        UsbLogFixture::SetUp();
    }
    void TearDown() override
    {
        // Each port still registered is taken out of the table and closed, so its interface is
        // released before the fixture tears down.
        for (int i = 0; i < PortTable::SLOT_COUNT; ++i) {
            if (std::shared_ptr<CComPort> pPort = PortTable::Unregister(i))
                pPort->Close();
        }
        UsbLogFixture::TearDown();
    }

    // A null serial passes a null jstring, as a Java null would.
    jint Open(const char* strSerial)
    {
        return Java_com_kv_services_nat_nativef_OpenUSBPrinterFromSN(
            m_jni.env(), nullptr, strSerial == nullptr ? nullptr : m_jni.NewString(strSerial));
    }

    jstring LookupTty(const char* strSerial)
    {
        return Java_com_kv_services_nat_nativef_GetComPortFromUSBSN(
            m_jni.env(), nullptr, strSerial == nullptr ? nullptr : m_jni.NewString(strSerial));
    }

    // Whether the first line is logged and the second right after it.
    bool LoggedInOrder(const std::string& strFirst, const std::string& strSecond) const
    {
        const std::vector<std::string> lines = LogLines();
        const auto it = std::find(lines.begin(), lines.end(), strFirst);
        return it != lines.end() && it + 1 != lines.end() && *(it + 1) == strSecond;
    }

    static bool TableIsEmpty()
    {
        for (int i = 0; i < PortTable::SLOT_COUNT; ++i) {
            if (PortTable::Lookup(i) != nullptr)
                return false;
        }
        return true;
    }

    FakeJni m_jni;
};

TEST_F(UsbNativesTest, OpensThePrinterByItsUpperCasedSerialAndHandsOutItsSlot)
{
    EmulatedUsbDevice& printer = m_bus.AddDevice(Printer("KV-001"));
    EmulatedUsbDevice& second = m_bus.AddDevice(Printer("KV-002"));

    // The lower-case "kv-001" opens KV-001, as the log shows it upper-cased; the first open takes
    // slot 0 and the second takes slot 1.
    EXPECT_EQ(Open("kv-001"), 0);
    EXPECT_FALSE(m_jni.HasPendingException());
    EXPECT_EQ(m_jni.OutstandingStringChars(), 0);
    EXPECT_TRUE(printer.IsClaimed(0));
    EXPECT_EQ(Open("KV-002"), 1);
    EXPECT_TRUE(second.IsClaimed(0));

    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], kOpen + "Begin");
    EXPECT_EQ(lines[1], kOpen + "Open USB DEVICE USB SN:KV-001");
    EXPECT_TRUE(Logged("[FindDeviceSN]strSerialNumber:KV-001"));
    EXPECT_TRUE(Logged(kOpen + "Genereted NEW Port ID:0"));
    EXPECT_EQ(lines.back(), kOpen + "End");

    // The registered port is the printer's: bytes go out and its answer comes back.
    CComPort* pPort = PortTable::Lookup(0).get();
    ASSERT_NE(pPort, nullptr);
    EXPECT_EQ(pPort->GetPortType(), PORT_TYPE_USB);
    // The job goes straight through the registered port, bypassing the natives, to show that the
    // port is this printer's.
    const unsigned char job[] = {0x1B, 0x40, 'H', 'i', '\n'};
    unsigned long dwErr = 0;
    EXPECT_EQ(pPort->Write(job, sizeof job, &dwErr), sizeof job);
    EXPECT_EQ(printer.Written(), std::vector<uint8_t>(job, job + sizeof job));
    printer.QueueAnswer({0x12, 0x80, 0xFF});
    unsigned char answer[255];
    // Three queued answer bytes come back from a read with room for 255, with no error flag set.
    EXPECT_EQ(pPort->Read(answer, sizeof answer, &dwErr), 3u);
    EXPECT_EQ(dwErr, 0u);
    EXPECT_EQ(answer[1], 0x80);

    // Closing slot 0 releases its claim, while the second port stays open.
    pPort->Close();
    PortTable::Unregister(0);
    EXPECT_FALSE(printer.IsClaimed(0));
    EXPECT_TRUE(UsbTestbed::WaitForLibusbEventThread());  // the second port still holds its use
    PortTable::Lookup(1)->Close();
    PortTable::Unregister(1);
    // Once the last port is closed, the libusb event thread is no longer running.
    EXPECT_FALSE(UsbTestbed::LibusbEventThreadRunning());
}

TEST_F(UsbNativesTest, PrintJobRunsThroughTheNatives)
{
    EmulatedUsbDevice& printer = m_bus.AddDevice(Printer("KV-JOB"));
    const jint id = Open("kv-job");
    ASSERT_FALSE(m_jni.HasPendingException()) << m_jni.ExceptionMessage();
    JNIEnv* env = m_jni.env();
    auto write = [&](const std::string& strBytes) {
        return Java_com_kv_services_nat_nativef_WriteToDevice(env, nullptr, id, m_jni.NewByteArray(strBytes));
    };
    auto read = [&](jint jExpected) {
        return Java_com_kv_services_nat_nativef_ReadFromDevice(env, nullptr, id, jExpected);
    };

    // The job is 10 bytes of header plus 2500 bytes, 2510 in all, and goes out in transfers of
    // 1000, 1000 and 510 bytes.
    const std::string strJob = "\x1b@Receipt\n" + std::string(2500, 'x');
    EXPECT_EQ(write(strJob), static_cast<jint>(strJob.size()));
    EXPECT_EQ(printer.Written(), std::vector<uint8_t>(strJob.begin(), strJob.end()));
    EXPECT_EQ(printer.OutTransferLengths(), (std::vector<size_t>{1000, 1000, 510}));
    printer.QueueAnswer({0x12, 0x80, 0xFF});
    jintArray jAnswer = read(3);
    ASSERT_NE(jAnswer, nullptr);
    EXPECT_EQ(FakeJni::IntArrayValues(jAnswer), (std::vector<jint>{0x12, 0x80, 0xFF}));

    // A stalled transfer fails the write and closes the port; the next write reconnects.
    printer.ScriptOut({usbtest::TransferStep::FailStatus(EPIPE)});
    // The stall makes the write return 0 with "Write Error" and releases the claim, but the id
    // stays registered, so the next write opens the device again and claims it once more.
    EXPECT_EQ(write(strJob), 0);
    EXPECT_EQ(m_jni.ExceptionMessage(), "Write Error");
    m_jni.ClearException();
    EXPECT_NE(PortTable::Lookup(id), nullptr);
    EXPECT_FALSE(printer.IsClaimed(0));
    EXPECT_EQ(write("again"), 5);
    EXPECT_FALSE(m_jni.HasPendingException());
    EXPECT_TRUE(printer.IsClaimed(0));

    // A printer that stays silent: the read fails after the receive time-out, port closed.
    Java_com_kv_services_nat_nativef_SetTimeoutRX(env, nullptr, id, 50);
    // After the 50 ms receive time-out, the read returns null and the claim is released.
    EXPECT_EQ(read(3), nullptr);
    EXPECT_EQ(m_jni.ExceptionMessage(), "Read timeout! No data read");
    m_jni.ClearException();
    EXPECT_FALSE(printer.IsClaimed(0));

    // CloseDevice empties the slot; with no port left, the event thread stops.
    Java_com_kv_services_nat_nativef_CloseDevice(env, nullptr, id);
    EXPECT_TRUE(TableIsEmpty());
    EXPECT_FALSE(UsbTestbed::LibusbEventThreadRunning());
}

TEST_F(UsbNativesTest, AbsentPrinterThrowsTheSearchReasonAndLeavesNothingOpen)
{
    m_bus.AddDevice(Printer("KV-001"));
    // "%s%n%x" checks that the serial is handled as plain text: it must come back upper-cased,
    // exactly as given, in the message and the log.
    for (const std::string strSerial : {"nope", "%s%n%x"}) {
        SCOPED_TRACE(strSerial);
        m_jni.ClearException();
        std::string strUpper = strSerial;
        // The expected serial is upper-cased in place with GenericFunctions::ToUpper.
        GenericFunctions::ToUpper(strUpper.data());

        EXPECT_EQ(Open(strSerial.c_str()), 0);
        ASSERT_TRUE(m_jni.HasPendingException());
        EXPECT_EQ(m_jni.ExceptionClass(), "java/lang/Exception");
        const std::string strReason = m_jni.ExceptionMessage();
        // The message starts with the serial and ": ", followed by a search reason the test does
        // not fix.
        EXPECT_EQ(strReason.rfind("Couldn't find the device with SN=" + strUpper + ": ", 0), 0u) << strReason;
        // The log line wraps the exact exception message in "ERROR: Device not found(...)!".
        EXPECT_TRUE(LoggedInOrder(kOpen + "ERROR: Device not found(" + strReason + ")!", kOpen + "Exit For Exception"));
        EXPECT_TRUE(TableIsEmpty());
        EXPECT_FALSE(UsbTestbed::LibusbEventThreadRunning());
    }
}

TEST_F(UsbNativesTest, RefusedClaimThrowsAndGivesEverythingBack)
{
    EmulatedUsbDevice& printer = m_bus.AddDevice(Printer("KV-BUSY"));
    // The printer refuses the claim with EBUSY; the native throws the libusb reason, never logs
    // End, and leaves no device node open.
    printer.FailRequest(Usbfs::Claim, EBUSY);

    EXPECT_EQ(Open("KV-BUSY"), 0);
    EXPECT_EQ(m_jni.ExceptionMessage(), "libusb_claim_interface error");
    EXPECT_TRUE(
        LoggedInOrder(kOpen + "ERROR: Open Device Error(libusb_claim_interface error)!", kOpen + "Exit For Exception"));
    EXPECT_FALSE(Logged(kOpen + "End"));
    EXPECT_TRUE(TableIsEmpty());
    EXPECT_EQ(printer.OpenNodes(), 0);
    EXPECT_FALSE(UsbTestbed::LibusbEventThreadRunning());
}

TEST_F(UsbNativesTest, NullSerialNumberThrows)
{
    // Both natives turn a null serial into a NullPointerException; each logs Begin, the error and
    // the exit, in that order.
    EXPECT_EQ(Open(nullptr), 0);
    EXPECT_EQ(m_jni.ExceptionClass(), "java/lang/NullPointerException");
    EXPECT_EQ(m_jni.ExceptionMessage(), "Serial number is null");
    m_jni.ClearException();
    EXPECT_EQ(LookupTty(nullptr), nullptr);
    EXPECT_EQ(m_jni.ExceptionClass(), "java/lang/NullPointerException");
    EXPECT_EQ(m_jni.ExceptionMessage(), "Serial number is null");
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{kOpen + "Begin", kOpen + "ERROR: Serial number is null!",
                                        kOpen + "Exit For Exception", kLookup + "Begin",
                                        kLookup + "ERROR: Serial number is null!", kLookup + "Exit For Exception"}));
}

TEST_F(UsbNativesTest, LookupReturnsTheTtyOfTheVirtualComPrinter)
{
    m_bus.AddSysfsDevice(VComPrinter("VC-01", "ttyKV0"));
    // umockdev's text format takes UTF-8 only, so the odd name is made by hand.
    DeviceModel odd = VComPrinter("VC-02", "");
    // The tty child is removed so it can be added by hand below.
    odd.interfaces[0].ttys.clear();
    const std::string device = m_bus.AddSysfsDevice(odd);
    // The interface path is the device path plus its last component and ":1.0"; for example,
    // ".../1-1" gives ".../1-1/1-1:1.0".
    const std::string itf = device + device.substr(device.rfind('/')) + ":1.0";
    // The link named "ttyKV\xff/driver" makes a tty whose name holds the byte 0xFF, bound to the
    // kestavvcom usb-serial driver.
    m_bus.SetLink(itf, "ttyKV\xff/driver", usbtest::LinkToSys(itf + "/tty", "bus/usb-serial/drivers/kestavvcom"));

    // Lookup upper-cases "vc-01" and finds VC-01 among the sysfs devices.
    jstring jPath = LookupTty("vc-01");
    ASSERT_NE(jPath, nullptr);
    EXPECT_FALSE(m_jni.HasPendingException());
    EXPECT_EQ(FakeJni::StringValue(jPath), "/dev/ttyKV0");
    EXPECT_EQ(m_jni.OutstandingStringChars(), 0);
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(lines.front(), kLookup + "Begin");
    EXPECT_EQ(lines[1], kLookup + "Searching USB DEVICE USB SN:VC-01");
    EXPECT_EQ(lines.back(), kLookup + "Dev found=/dev/ttyKV0");

    // A tty name that is no UTF-8 reaches Java as valid modified UTF-8.
    jPath = LookupTty("VC-02");
    ASSERT_NE(jPath, nullptr);
    // The 0xFF in the tty name arrives as '?'.
    EXPECT_EQ(FakeJni::StringValue(jPath), "/dev/ttyKV?");
}

// A serial number from Java, from a device's string descriptor or from sysfs may hold line
// breaks and terminal controls, here each followed by a made-up log line: written as they
// are, they would start genuine-looking lines of their own. Each stays on its line with
// its control characters made visible.
TEST_F(UsbNativesTest, OutsideTextsStayOnTheirLogLine)
{
    // The made-up line is all upper case so that upper-casing the serial leaves it unchanged and
    // the exact log checks still match.
    const std::string strForged = "[1999/12/31 23:59:59.999][FINDDEVICESN]STRSERIALNUMBER:KV-001";
    const std::string strSerial = "KV-9\r\n" + strForged;
    m_bus.AddDevice(Printer(strSerial));
    m_bus.AddSysfsDevice(VComPrinter("VC-9\x1B[1A\x1B[2K" + strForged, "ttyKV0"));

    // The open and the failing lookup of "VC-1" each log outside text: the open logs the serial
    // from Java and the device's own, and the lookup logs each sysfs serial it checks.
    EXPECT_EQ(Open(strSerial.c_str()), 0);
    EXPECT_EQ(LookupTty("VC-1"), nullptr);
    m_jni.ClearException();

    // Carriage return and line feed are logged as \r and \n, and ESC as \x1B, all on the same
    // line.
    const std::string strVisible = "KV-9\\r\\n" + strForged;
    EXPECT_TRUE(Logged(kOpen + "Open USB DEVICE USB SN:" + strVisible));
    EXPECT_TRUE(Logged("[FindDeviceSN]strSerialNumberApp:" + strVisible));
    EXPECT_TRUE(Logged("[FindDeviceSN]strSerialNumber:" + strVisible));
    EXPECT_TRUE(Logged("[FindDevFromVComSN] sn: VC-9\\x1B[1A\\x1B[2K" + strForged));
    const std::string strLog = ReadFile(m_logDir / "data.log");
    // No line in the file begins with the made-up stamp, and no raw ESC byte is left.
    EXPECT_EQ(strLog.find("\n[1999/"), std::string::npos);
    EXPECT_EQ(strLog.find('\x1B'), std::string::npos);
}

TEST_F(UsbNativesTest, LookupWithoutAVirtualComPrinterThrows)
{
    m_bus.AddSysfsDevice(VComPrinter("VC-01", "ttyKV0"));
    // No kestavvcom device has serial VC-99, so the lookup returns null and throws "Device not
    // found!".
    EXPECT_EQ(LookupTty("VC-99"), nullptr);
    ASSERT_TRUE(m_jni.HasPendingException());
    EXPECT_EQ(m_jni.ExceptionClass(), "java/lang/Exception");
    EXPECT_EQ(m_jni.ExceptionMessage(), "Device not found!");
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], kLookup + "ERROR: Device not found!");
    EXPECT_EQ(lines.back(), kLookup + "Exit For Exception");
}
}  // namespace
