// The USB and serial open natives of the DLL as Java loads it, with the write, read and close
// natives on the USB port they open. The DLL searches and opens with the system's own calls:
// the USB printer is one that wine's SetupAPI lists from keys seeded in the prefix's registry
// (SeededUsbPrinter); the serial opens look their port up in the seeded serial map.

#include "FakeJni.h"
#include "LoadedDll.h"
#include "MarkProbe.h"
#include "RegistrySeed.h"
#include "SeededUsbPrinter.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <jni.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using SetLogTypeFn = void(JNICALL*)(JNIEnv*, jclass, jint, jboolean, jstring);
using OpenUsbFn = jint(JNICALL*)(JNIEnv*, jclass, jstring);
using OpenSerialFn = jint(JNICALL*)(JNIEnv*, jclass, jstring, jint, jobject, jint, jboolean);
using OpenSerialWithSettingsFn = jint(JNICALL*)(JNIEnv*, jclass, jstring, jint, jobject, jint, jboolean, jint);
using WriteFn = jint(JNICALL*)(JNIEnv*, jclass, jint, jbyteArray);
using ReadFn = jintArray(JNICALL*)(JNIEnv*, jclass, jint, jint);
using CloseFn = void(JNICALL*)(JNIEnv*, jclass, jint);

const std::string kOpenUsb = "[Java_com_kv_services_nat_nativef_OpenUSBPrinterFromSN]";
const std::string kOpenSerial = "[Java_com_kv_services_nat_nativef_OpenRS232Device]";
const std::string kOpenSerialWithSettings = "[Java_com_kv_services_nat_nativef_OpenRS232DeviceWithSettings]";

// The DLL loaded afresh for each case, logging to a file of the case's own.
class DllPortNatives : public testing::Test
{
protected:
    void SetUp() override
    {
        m_hDll = LoadLibraryA(PB_DLL_FILE);
        ASSERT_NE(m_hDll, nullptr) << "GetLastError " << GetLastError();
        const auto setLogType = DllNative<SetLogTypeFn>(m_hDll, "SetLogType", 20);
        m_openUsb = DllNative<OpenUsbFn>(m_hDll, "OpenUSBPrinterFromSN", 12);
        m_openSerial = DllNative<OpenSerialFn>(m_hDll, "OpenRS232Device", 28);
        m_openSerialWithSettings = DllNative<OpenSerialWithSettingsFn>(m_hDll, "OpenRS232DeviceWithSettings", 32);
        m_write = DllNative<WriteFn>(m_hDll, "WriteToDevice", 16);
        m_read = DllNative<ReadFn>(m_hDll, "ReadFromDevice", 16);
        m_close = DllNative<CloseFn>(m_hDll, "CloseDevice", 12);
        ASSERT_TRUE(setLogType && m_openUsb && m_openSerial && m_openSerialWithSettings && m_write && m_read &&
                    m_close);
        setLogType(m_jni.env(), nullptr, 2, 0, m_jni.NewString(m_logDir.path().string()));
        TakeLog();  // the banner
    }

    void TearDown() override { FreeLibrary(m_hDll); }

    // The lines logged since the last call, each "[function]text".
    std::vector<std::string> TakeLog()
    {
        const std::string strLog = ReadFile(m_logDir / "data.log");
        const std::vector<std::string> lines = LogTexts(strLog.substr(std::min(m_dwLogTaken, strLog.size())));
        m_dwLogTaken = strLog.size();
        return lines;
    }

    std::string TakeException() { return m_jni.TakeException(); }

    jint Write(jint jPortId, const std::string& strBytes)
    {
        return m_write(m_jni.env(), nullptr, jPortId, m_jni.NewByteArray(strBytes));
    }

    std::string Read(jint jPortId, jint jExpected)
    {
        return FakeJni::AnswerText(m_read(m_jni.env(), nullptr, jPortId, jExpected));
    }

    HMODULE m_hDll = nullptr;
    OpenUsbFn m_openUsb = nullptr;
    OpenSerialFn m_openSerial = nullptr;
    OpenSerialWithSettingsFn m_openSerialWithSettings = nullptr;
    WriteFn m_write = nullptr;
    ReadFn m_read = nullptr;
    CloseFn m_close = nullptr;
    FakeJni m_jni;
    TempDir m_logDir;
    size_t m_dwLogTaken = 0;
};

}  // namespace

TEST_F(DllPortNatives, NoUsbPrinterOfTheSerialNumberFailsTheOpenWithTheSearchError)
{
    EXPECT_EQ(m_openUsb(m_jni.env(), nullptr, m_jni.NewString("sn0404")), 0);
    EXPECT_EQ(TakeException(), "java/lang/Exception: Search USB device error");
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                             kOpenUsb + "Begin",
                             kOpenUsb + "Open USB DEVICE USB SN:SN0404",
                             "[CComPortUsb::InitUSBSN]Search USB device error",
                             kOpenUsb + "ERROR: Device not found(Search USB device error)!",
                             kOpenUsb + "Exit For Exception",
                         }));
    EXPECT_FALSE(MarkExists("Global\\COMM_PU_SN0404"));
    EXPECT_EQ(m_jni.OutstandingStringChars(), 0);
}

// The search runs through SetupAPI and the configuration manager; the serial number that
// Java passes in lower case finds the printer and names the mark in upper case.
TEST_F(DllPortNatives, AUsbPrinterFoundOpensWritesReadsAndClosesThroughItsIdentifier)
{
    SeededUsbPrinter printer("SN0001");
    SeededUsbPrinter otherVendor("SN0002", "04B8");
    printer.Answer("OK");

    const jint jPortId = m_openUsb(m_jni.env(), nullptr, m_jni.NewString("sn0001"));
    ASSERT_EQ(TakeException(), "(none)");
    EXPECT_EQ(jPortId, 0);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                             kOpenUsb + "Begin",
                             kOpenUsb + "Open USB DEVICE USB SN:SN0001",
                             "[CComPortUsb::OpenPort]USB Mutex Creation OK (Global\\COMM_PU_SN0001)",
                             kOpenUsb + "Genereted NEW Port ID:0",
                             kOpenUsb + "End",
                         }));
    EXPECT_TRUE(MarkExists("Global\\COMM_PU_SN0001"));

    // A second open of the printer meets the mark.
    EXPECT_EQ(m_openUsb(m_jni.env(), nullptr, m_jni.NewString("SN0001")), 0);
    EXPECT_EQ(TakeException(), "java/lang/Exception: Open Usb Device Error");
    const std::vector<std::string> second = TakeLog();
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second[second.size() - 2], kOpenUsb + "ERROR: Open Device Error(Open Usb Device Error)!");

    EXPECT_EQ(Write(jPortId, "hello"), 5);
    EXPECT_EQ(Read(jPortId, 2), "OK");
    m_close(m_jni.env(), nullptr, jPortId);
    EXPECT_EQ(TakeException(), "(none)");
    EXPECT_FALSE(MarkExists("Global\\COMM_PU_SN0001"));
    EXPECT_EQ(printer.Written(), "hello");  // the pipe shares no reading while open

    // Only the maker's vendor counts, whatever the serial number.
    EXPECT_EQ(m_openUsb(m_jni.env(), nullptr, m_jni.NewString("SN0002")), 0);
    EXPECT_EQ(TakeException(), "java/lang/Exception: Search USB device error");
}

// The serial opens fail here before any DOS device name is asked for: wine keeps no name as
// long as the alias LinkToSerial5, and its answers for one depend on what its stack held
// before, so the opens that reach the alias run in SerialNativesTest.cpp, where the test
// answers for the alias.
TEST_F(DllPortNatives, ASerialPortMissingFromTheSerialMapFailsInInitWhicheverNativeOpensIt)
{
    RegistrySeed map("HARDWARE\\DEVICEMAP\\SERIALCOMM");
    map.Set("\\Device\\Serial4", "COM5");

    EXPECT_EQ(m_openSerial(m_jni.env(), nullptr, m_jni.NewString("com9"), 9600, nullptr, 0, 1), 0);
    EXPECT_EQ(TakeException(), "java/lang/Exception: Init COM Port error");
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                             kOpenSerial + "Begin",
                             kOpenSerial + "Open RS232 DEVICE Port:COM9 Baudrate:9600 Flow:0 IsVirtualPort:1",
                             "[CComPortRs232::Init]Init COM Port error",
                             kOpenSerial + "ERROR: Init Port Error(Init COM Port error)!",
                             kOpenSerial + "Exit For Exception",
                         }));

    EXPECT_EQ(m_openSerialWithSettings(m_jni.env(), nullptr, m_jni.NewString("Com9"), 115200, nullptr, 1, 0, 0x11), 0);
    EXPECT_EQ(TakeException(), "java/lang/Exception: Init COM Port error");
    const std::vector<std::string> log = TakeLog();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[1], kOpenSerialWithSettings +
                          "Open RS232 DEVICE Port:COM9 Baudrate:115200 Flow:1 IsVirtualPort:0 ComSettings:0x00000011");
    EXPECT_FALSE(MarkExists("Global\\COMM_PC_COM9"));
    EXPECT_EQ(m_jni.OutstandingStringChars(), 0);
}
