#include "FakeJni.h"
#include "LoopbackServer.h"
#include "com_kv_services_nat_nativef.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The natives as the library exports them, typed by the declarations javac -h writes.
using OpenEthernetFn = decltype(&Java_com_kv_services_nat_nativef_OpenETHERNETDevice);
using WriteFn = decltype(&Java_com_kv_services_nat_nativef_WriteToDevice);
using ReadFn = decltype(&Java_com_kv_services_nat_nativef_ReadFromDevice);
using CloseFn = decltype(&Java_com_kv_services_nat_nativef_CloseDevice);

// Loaded as the JVM loads a JNI library: every symbol bound at once, nothing made global.
class SharedLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pHandle = dlopen(PB_PRINTERBRIDGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_pHandle, nullptr) << dlerror();
    }
    void TearDown() override
    {
        if (m_pHandle != nullptr)
            dlclose(m_pHandle);
    }

    template <typename Fn>
    Fn Native(const char* strName)
    {
        void* pSymbol = dlsym(m_pHandle, strName);
        EXPECT_NE(pSymbol, nullptr) << strName;
        return reinterpret_cast<Fn>(pSymbol);
    }

    void* m_pHandle = nullptr;
};

TEST_F(SharedLibraryTest, ExportsTheJniEntryPointsButNotItsInternals)
{
    EXPECT_NE(dlsym(m_pHandle, "Java_com_kv_services_nat_nativef_SetLogType"), nullptr);
    EXPECT_NE(dlsym(m_pHandle, "printerbridge_load"), nullptr);
    EXPECT_EQ(dlsym(m_pHandle, "_ZN16GenericFunctions12GetTickCountEv"), nullptr);
}

TEST_F(SharedLibraryTest, CarriesEveryByteValueBothWaysOverTcp)
{
    auto open = Native<OpenEthernetFn>("Java_com_kv_services_nat_nativef_OpenETHERNETDevice");
    auto write = Native<WriteFn>("Java_com_kv_services_nat_nativef_WriteToDevice");
    auto read = Native<ReadFn>("Java_com_kv_services_nat_nativef_ReadFromDevice");
    auto close = Native<CloseFn>("Java_com_kv_services_nat_nativef_CloseDevice");
    ASSERT_FALSE(HasFailure());

    LoopbackServer printer;
    FakeJni jni;
    const jint jPortId = open(jni.env(), nullptr, jni.NewString("127.0.0.1"), printer.Port());
    ASSERT_FALSE(jni.HasPendingException()) << jni.ExceptionMessage();
    EXPECT_EQ(jPortId, 0);
    const int iPrinter = printer.Accept();
    ASSERT_GE(iPrinter, 0);

    // Bytes above 0x7F are negative as a jbyte and as a plain char on x86, positive as a
    // plain char on ARM; none may change on the way.
    std::string strAll;
    for (int i = 0; i < 256; ++i)
        strAll += static_cast<char>(i);
    EXPECT_EQ(write(jni.env(), nullptr, jPortId, jni.NewByteArray(strAll)), 256);
    EXPECT_EQ(LoopbackServer::ReadAll(iPrinter, strAll.size()), strAll);

    LoopbackServer::Send(iPrinter, std::string("\x00\x7f\x80\xff", 4));
    const jintArray jAnswer = read(jni.env(), nullptr, jPortId, 4);
    ASSERT_FALSE(jni.HasPendingException()) << jni.ExceptionMessage();
    EXPECT_EQ(FakeJni::IntArrayValues(jAnswer), (std::vector<jint>{0x00, 0x7F, 0x80, 0xFF}));

    close(jni.env(), nullptr, jPortId);
    EXPECT_FALSE(jni.HasPendingException());
    ::close(iPrinter);
}

// The pause gives the printer time to take the last bytes before the socket goes away.
TEST_F(SharedLibraryTest, EveryTcpClosePausesTwoSecondsWhateverTheEnvironmentSays)
{
    auto open = Native<OpenEthernetFn>("Java_com_kv_services_nat_nativef_OpenETHERNETDevice");
    auto close = Native<CloseFn>("Java_com_kv_services_nat_nativef_CloseDevice");
    ASSERT_FALSE(HasFailure());

    // Earlier builds took the pause from this variable; no environment of a shop PC may
    // change it.
    setenv("PRINTERBRIDGE_TCP_CLOSE_PAUSE_MS", "0", 1);
    LoopbackServer printer;
    FakeJni jni;
    const jint jPortId = open(jni.env(), nullptr, jni.NewString("127.0.0.1"), printer.Port());
    ASSERT_FALSE(jni.HasPendingException()) << jni.ExceptionMessage();
    const int iPrinter = printer.Accept();
    ASSERT_GE(iPrinter, 0);

    const auto start = std::chrono::steady_clock::now();
    close(jni.env(), nullptr, jPortId);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 2000);
    unsetenv("PRINTERBRIDGE_TCP_CLOSE_PAUSE_MS");
    ::close(iPrinter);
}
}  // namespace
