// The TCP natives of the DLL as Java loads it, against printers on the Linux side
// (LinuxPrinter): port numbers that the open refuses, and a CloseDevice from another thread
// that ends a write waiting for a printer that never reads, whatever the transmit time-out.

#include "ComPort.h"
#include "DetachedCall.h"
#include "FakeJni.h"
#include "LinuxPrinter.h"
#include "LoadedDll.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <jni.h>
#include <windows.h>

#include <chrono>
#include <climits>
#include <future>
#include <string>
#include <vector>

namespace
{
using SetLogTypeFn = void(JNICALL*)(JNIEnv*, jclass, jint, jboolean, jstring);
using OpenTcpFn = jint(JNICALL*)(JNIEnv*, jclass, jstring, jint);
using SetTimeoutFn = void(JNICALL*)(JNIEnv*, jclass, jint, jint);
using WriteFn = jint(JNICALL*)(JNIEnv*, jclass, jint, jbyteArray);
using CloseFn = void(JNICALL*)(JNIEnv*, jclass, jint);

const char kHost[] = "127.0.0.1";
const std::string kOpen = "[Java_com_kv_services_nat_nativef_OpenETHERNETDevice]";
// Far longer than a close may take, even one that waits for its pause and a cancelled send.
constexpr auto kLiveness = std::chrono::seconds(30);

// The DLL loaded afresh for each case; it logs nothing unless the case sets its log up.
class DllTcpNatives : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string strWhyNot = LinuxPrinter::WhyPortsCannotConnect();
        if (!strWhyNot.empty())
            GTEST_SKIP() << strWhyNot;
        m_hDll = LoadLibraryA(PB_DLL_FILE);
        ASSERT_NE(m_hDll, nullptr) << "GetLastError " << GetLastError();
        m_setLogType = DllNative<SetLogTypeFn>(m_hDll, "SetLogType", 20);
        m_open = DllNative<OpenTcpFn>(m_hDll, "OpenETHERNETDevice", 16);
        m_setTimeoutTX = DllNative<SetTimeoutFn>(m_hDll, "SetTimeoutTX", 16);
        m_write = DllNative<WriteFn>(m_hDll, "WriteToDevice", 16);
        m_close = DllNative<CloseFn>(m_hDll, "CloseDevice", 12);
        ASSERT_TRUE(m_setLogType && m_open && m_setTimeoutTX && m_write && m_close);
    }

    // A failed case may leave a native running on a thread of its own: the DLL stays.
    void TearDown() override
    {
        if (m_hDll != nullptr && !HasFailure())
            FreeLibrary(m_hDll);
    }

    jint Open(int iTcpPort) { return m_open(m_jni.env(), nullptr, m_jni.NewString(kHost), iTcpPort); }

    HMODULE m_hDll = nullptr;
    SetLogTypeFn m_setLogType = nullptr;
    OpenTcpFn m_open = nullptr;
    SetTimeoutFn m_setTimeoutTX = nullptr;
    WriteFn m_write = nullptr;
    CloseFn m_close = nullptr;
    FakeJni m_jni;
};

}  // namespace

// Past 65535 or below 1, a number cut to 16 bits would name another port, here the
// printer's: the open refuses it as its Init step and connects nowhere.
TEST_F(DllTcpNatives, OpenRefusesTcpPortsOutside1To65535)
{
    TempDir logDir;
    m_setLogType(m_jni.env(), nullptr, 2, JNI_FALSE, m_jni.NewString(logDir.path().string()));
    LinuxPrinter printer;
    const int iPrinter = printer.Listen();
    for (const int iTcpPort : {iPrinter + 65536, iPrinter - 65536, iPrinter + 3 * 65536, 0, 65536, -1, INT_MIN}) {
        SCOPED_TRACE(iTcpPort);
        const std::string strReason = "TCP port " + std::to_string(iTcpPort) + " is outside 1 to 65535";
        EXPECT_EQ(Open(iTcpPort), 0);
        EXPECT_EQ(m_jni.TakeException(), "java/lang/Exception: " + strReason);
        const std::vector<std::string> lines = LogTexts(ReadFile(logDir / "data.log"));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
                  (std::vector<std::string>{kOpen + "ERROR: Init Port Error(" + strReason + ")!",
                                            kOpen + "Exit For Exception"}));
        EXPECT_FALSE(printer.Accept(0)) << "a connection reached the printer";
    }
}

// A watchdog thread closes a port whose write waits for a printer that never reads: the
// write ends at once whatever the transmit time-out (0 and -1: none), and throws why.
class DllTcpBlockedWrite : public DllTcpNatives, public testing::WithParamInterface<jint>
{
};

TEST_P(DllTcpBlockedWrite, CloseDeviceEndsAWriteToAPrinterThatNeverReads)
{
    LinuxPrinter printer;
    const jint id = Open(printer.Listen());
    ASSERT_EQ(m_jni.TakeException(), "(none)");
    ASSERT_TRUE(printer.Accept());
    m_setTimeoutTX(m_jni.env(), nullptr, id, GetParam());

    // Each native on a thread of its own: one that never returns must fail the case, not
    // hang the program.
    const WriteFn writeNative = m_write;
    std::future<std::string> write = CallDetached([writeNative, id] {
        FakeJni jni;
        writeNative(jni.env(), nullptr, id, jni.NewByteArray(std::string(8 * 1024 * 1024, '\x1B')));
        return jni.TakeException();
    });
    ASSERT_TRUE(printer.AwaitFull());
    ASSERT_EQ(write.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the write waits for room";

    const CloseFn closeNative = m_close;
    std::future<void> close = CallDetached([closeNative, id] {
        FakeJni jni;
        closeNative(jni.env(), nullptr, id);
    });
    ASSERT_EQ(close.wait_for(kLiveness), std::future_status::ready) << "CloseDevice must return";
    ASSERT_EQ(write.wait_for(kLiveness), std::future_status::ready) << "CloseDevice must end the write";
    EXPECT_EQ(write.get(), std::string("java/lang/Exception: ") + CComPort::TRANSFER_ABORTED);
}

INSTANTIATE_TEST_SUITE_P(TransmitTimeOuts, DllTcpBlockedWrite, testing::Values(600000, -1, 0),
                         [](const testing::TestParamInfo<jint>& info) {
                             return info.param < 0 ? "Minus" + std::to_string(-info.param) : std::to_string(info.param);
                         });
