// The discovery logger on a full disk (a small file system of the test's own, see
// SmallDisk.h): the lines that do not fit are lost and reported on the console, and none of
// them leaves half a line in the file for the next line to be glued onto.

#include "ScanLog.h"
#include "SmallDisk.h"
#include "log/CLog.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace
{
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(DiscoveryLoggerOnAFullDisk, LinesThatDoNotFitLeaveNothingInTheFile)
{
    const std::string strDisk = SmallDiskFolder();
    if (strDisk.empty())
        GTEST_SKIP() << kNoSmallDisk;
    CCLog::SetLogEnable(2, true, strDisk.c_str());

    DiskFiller filler(strDisk + "/filler");
    constexpr int kLines = 40;  // 8,000 bytes: more than the file's last page can take
    CaptureStdout();
    for (int i = 0; i < kLines; ++i)
        CCLog::WriteLogP("getUSBDevices", "%02d %s", i, std::string(200, 'x').c_str());
    const std::string strConsole = GetCapturedStdout();
    filler.Free();
    CCLog::WriteLog("getUSBDevices", "after");
    CCLog::SetLogEnable(0, false, "");

    static const std::regex kWhole(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\]\[[^\]]+\][^\r\n]*)");
    const std::vector<std::string> lines = WholeLines(ReadFile(strDisk + "/RE_DEZUDuzIzeve.log"), {kWhole});
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(WithoutStamp(lines.back()), "[getUSBDevices]after");

    // The set-up line and "after" came before and after the lines of the full disk.
    const size_t nKept = lines.size() - 2;
    EXPECT_LT(nKept, static_cast<size_t>(kLines)) << "the disk was not full";
    EXPECT_EQ(CountOf(strConsole, "fwrite error"), kLines - nKept) << strConsole;
}
}  // namespace
