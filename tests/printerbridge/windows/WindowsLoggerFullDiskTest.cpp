// The Windows logger on a full disk (a small file system of the test's own, see
// SmallDisk.h): the lines that do not fit are lost, and none of them leaves half a line in
// the file for the next line to be glued onto.

#include "CLog.h"
#include "LogTestSupport.h"
#include "SmallDisk.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace
{
TEST(WindowsLoggerOnAFullDisk, LinesThatDoNotFitLeaveNothingInTheFile)
{
    const std::string strDisk = SmallDiskFolderUnderWine();
    if (strDisk.empty())
        GTEST_SKIP() << kNoSmallDisk;
    const std::string strFolder = strDisk + "\\logs";
    CCLog::SetLogEnable(2, true, strFolder.c_str());
    CCLog::WriteLog("Java_com_kv_services_nat_nativef_SetLogType", "Begin");  // makes the folder and the file

    DiskFiller filler(strDisk + "\\filler");
    std::vector<unsigned char> job(1000);
    for (size_t i = 0; i < job.size(); ++i)
        job[i] = static_cast<unsigned char>('A' + i % 26);
    CCLog::WriteLogData("Java_com_kv_services_nat_nativef_WriteToDevice", "Buffer to Write:", job.data(), job.size(),
                        1);
    filler.Free();
    CCLog::WriteLog("Java_com_kv_services_nat_nativef_SetTimeoutRX", "Begin");
    CCLog::SetLogEnable(0, false, nullptr);

    const std::string strContent = ReadFile(strFolder + "\\data.log");
    ASSERT_GE(strContent.size(), 2u);
    static const std::regex kStamped(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:\d{4}\]\[[^\]]+\][^\r\n]*)");
    static const std::regex kDumped(R"(\t{10}[0-9A-F]{4,}:( [0-9A-F]{2}|   ){16}   [A-Z]{1,16})");
    const std::vector<std::string> lines = WholeLines(strContent, {kStamped, kDumped});
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back().substr(26), "[Java_com_kv_services_nat_nativef_SetTimeoutRX]Begin");
    // The lines before and after the full disk, and what the dump's caption and 63 lines
    // left.
    EXPECT_LT(lines.size() - 2, 64u) << "the disk was not full";
}
}  // namespace
