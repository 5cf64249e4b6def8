/*
 * Calls the SetLogType native through FakeJni and checks where its logging ends up. Type 2 writes
 * data.log in the folder passed from Java, creating that folder if needed. Type 1 prints to stdout
 * and ignores the folder. Only a jboolean of exactly 1 enables logging. The log opens with a line
 * of stars, the library's version line and another line of stars. TearDown turns logging off, so
 * no test's target outlasts it.
 */
#include "CLog.h"
#include "FakeJni.h"
#include "LogTestSupport.h"
#include "TempDir.h"
#include "com_kv_services_nat_nativef.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <filesystem>

namespace
{
namespace fs = std::filesystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Prefix of every line the native writes.
const std::string kNative = "[Java_com_kv_services_nat_nativef_SetLogType]";
const std::string kStars(41, '*');

class SetLogTypeTest : public testing::Test
{
protected:
    void TearDown() override { CCLog::SetLogEnable(0, false, ""); }

    void SetLogType(jint type, jboolean enable, jstring folder)
    {
        Java_com_kv_services_nat_nativef_SetLogType(m_jni.env(), nullptr, type, enable, folder);
    }

    TempDir m_dir;
    FakeJni m_jni;
};

TEST_F(SetLogTypeTest, FileLogBeginsWithSetUpLineAndBanner)
{
    // The nested folder does not exist beforehand; the first line is SetLogEnable's own, naming
    // the log file's path.
    const std::string strFolder = m_dir / "new/logs";
    SetLogType(2, 1, m_jni.NewString(strFolder));
    EXPECT_EQ(WithoutStamps(SplitCrLf(ReadFile(strFolder + "/data.log"))),
              (std::vector<std::string>{"[SetLogEnable]" + strFolder + "/data.log", kNative + kStars,
                                        kNative + "            SO Version: 0.33", kNative + kStars}));
    // The native has released the characters it took from the folder jstring.
    EXPECT_EQ(m_jni.OutstandingStringChars(), 0);
}

TEST_F(SetLogTypeTest, OnlyExactlyOneEnables)
{
    // 2 and 255 are nonzero yet still enable nothing, so the native compares against 1 exactly.
    for (jboolean enable : {jboolean(0), jboolean(2), jboolean(255)}) {
        SetLogType(2, enable, m_jni.NewString(m_dir.path().string()));
        EXPECT_FALSE(fs::exists(m_dir / "data.log")) << int(enable);
    }
}

TEST_F(SetLogTypeTest, ConsoleTypeIgnoresTheFolderWhichMayBeNull)
{
    CaptureStdout();
    SetLogType(1, 1, nullptr);
    const std::vector<std::string> lines = SplitCrLf(GetCapturedStdout());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(WithoutStamp(lines[0]), kNative + kStars);
    // The second line is compared from its second character onward, after its stamp is removed.
    EXPECT_EQ(WithoutStamp(lines[1].substr(1)), kNative + "            SO Version: 0.33");
}

TEST_F(SetLogTypeTest, NullFolderForFileTypeTurnsLoggingOff)
{
    CaptureStdout();
    // File logging with a null folder writes nothing to stdout either.
    SetLogType(2, 1, nullptr);
    EXPECT_EQ(GetCapturedStdout(), "");
}

TEST_F(SetLogTypeTest, NegativeTypeLogsNowhere)
{
    CaptureStdout();
    // With a negative type, nothing reaches stdout and the folder stays empty.
    SetLogType(-1, 1, m_jni.NewString(m_dir.path().string()));
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_TRUE(fs::is_empty(m_dir.path()));
}
}  // namespace
