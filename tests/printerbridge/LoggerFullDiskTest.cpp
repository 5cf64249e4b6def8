// The logger on a full disk (a small file system of the test's own, see SmallDisk.h): the
// lines that do not fit are lost and reported on the console, and none of them leaves half
// a line in its file for the next line to be glued onto.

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
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

const char kWriteError[] = "Error while writing to file: fwrite error (code = 0)";

TEST(LoggerOnAFullDisk, LinesThatDoNotFitLeaveNothingInTheFiles)
{
    const std::string strDisk = SmallDiskFolder();
    if (strDisk.empty())
        GTEST_SKIP() << kNoSmallDisk;
    const std::string strFolder = strDisk + "/logs";
    CCLog::SetLogEnable(2, true, strFolder.c_str());

    DiskFiller filler(strDisk + "/filler");
    std::vector<unsigned char> job(1000);
    for (size_t i = 0; i < job.size(); ++i)
        job[i] = static_cast<unsigned char>('A' + i % 26);
    CaptureStdout();
    CCLog::WriteLogData("Java_com_kv_services_nat_nativef_WriteToDevice", "Buffer to Write:", job.data(), job.size(),
                        LOG_DATA_SENT);
    const std::string strConsole = GetCapturedStdout();
    filler.Free();
    CCLog::WriteLog("Java_com_kv_services_nat_nativef_SetTimeoutRX", "Begin");
    CCLog::SetLogEnable(0, false, nullptr);

    static const std::regex kStamped(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\]\[[^\]]+\].*)");
    static const std::regex kDumped(R"(\t{3}[0-9A-F]{4,}:( [0-9A-F]{2}|   ){16}   [A-Z]{1,16})");
    const std::vector<std::string> textLines = WholeLines(ReadFile(strFolder + "/data.log"), {kStamped, kDumped});
    ASSERT_GE(textLines.size(), 2u);
    EXPECT_EQ(WithoutStamp(textLines.back()), "[Java_com_kv_services_nat_nativef_SetTimeoutRX]Begin");

    static const std::regex kHexStamp(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\])");
    static const std::regex kHexSent(R"(\t{7}>>( [0-9A-F]{2}){1,64})");
    const std::vector<std::string> hexLines = WholeLines(ReadFile(strFolder + "/hexdata.log"), {kHexStamp, kHexSent});

    // The set-up line and "Begin" came before and after; the dump wrote a caption and 63
    // dump lines to data.log, a stamp and 16 lines to hexdata.log. Each line lost says so.
    const size_t nDumpLinesKept = textLines.size() - 2 + hexLines.size();
    EXPECT_LT(nDumpLinesKept, 64u + 17u) << "the disk was not full";
    EXPECT_EQ(CountOf(strConsole, kWriteError), 64u + 17u - nDumpLinesKept) << strConsole;
}
}  // namespace
