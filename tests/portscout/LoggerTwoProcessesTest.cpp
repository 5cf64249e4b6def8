// Two processes running the discovery, each with its own copy of the library, logging into
// one folder: on a disk that fills and frees while they write, no line is broken, none
// holds a NUL, and each line lost is reported by the process that wrote it; across the 5 MB
// deletions no line is lost but the lines that the size rule deletes with their file.

#include "../printerbridge/LogTestSupport.h"
#include "SharedLogFolder.h"
#include "SmallDisk.h"
#include "TempDir.h"
#include "WriterProcesses.h"
#include "log/CLog.h"
#include "printerbridge/LogLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr int kWriters = 2;
const char kLogName[] = "RE_DEZUDuzIzeve.log";

// Item s of writer w is one line that carries the key "W<w>S<s>" in its text.
std::string Key(int nWriter, int nItem)
{
    char strKey[16];
    snprintf(strKey, sizeof strKey, "W%dS%05d", nWriter, nItem);
    return strKey;
}

void LogItem(int nWriter, int nItem)
{
    CCLog::WriteLogP("Writer", "line %s %s", Key(nWriter, nItem).c_str(), std::string(60, 'x').c_str());
}

WrittenLines Written(int nWriter, int nItems)
{
    WrittenLines written;
    for (int s = 0; s < nItems; ++s)
        written.keys.insert(Key(nWriter, s));
    return written;
}

const std::string kStamp = R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\])";
const std::regex kWriterLine(kStamp + R"(\[Writer\]line (W\dS\d{5}) x{60})");
const std::regex kSetUp(kStamp + R"(\[SetLogEnable\].*/RE_DEZUDuzIzeve\.log)");

// The keys of the text's lines, which must all be whole.
std::set<std::string> KeysOf(const std::string& strText)
{
    const size_t nul = strText.find('\0');
    EXPECT_TRUE(nul == std::string::npos) << "the log holds a NUL byte at " << nul;
    std::set<std::string> keys;
    std::smatch m;
    for (const std::string& line : WholeLines(strText, {kWriterLine, kSetUp})) {
        if (std::regex_match(line, m, kWriterLine))
            keys.insert(m[1]);
    }
    return keys;
}

TEST(TwoDiscoveryProcesses, OnADiskThatFillsAndFreesEveryLineIsWholeOrReportedLost)
{
    const std::string strDisk = SmallDiskFolder();
    if (strDisk.empty())
        GTEST_SKIP() << kNoSmallDisk;
    CCLog::SetLogEnable(2, true, strDisk.c_str());
    DiskFiller filler(strDisk + "/filler");

    const std::vector<FillingDiskWriter> writers =
        LogOnAFillingDisk(kWriters, LogItem, strDisk + "/filler", {strDisk + "/" + kLogName});
    CCLog::SetLogEnable(0, false, "");
    ASSERT_EQ(writers.size(), static_cast<size_t>(kWriters));

    std::vector<WrittenLines> written;
    std::vector<size_t> reported;
    for (int w = 0; w < kWriters; ++w) {
        written.push_back(Written(w, writers[w].nItems));
        reported.push_back(writers[w].nReportedLost);
    }
    ExpectEveryLossReported(written, KeysOf(ReadFile(strDisk + "/" + kLogName)), 0, reported);
    remove((strDisk + "/" + kLogName).c_str());
}

TEST(TwoDiscoveryProcesses, AtTheLimitNoLineIsLostButWithTheLinePastTheLimit)
{
    // Each writer logs some 7 KiB, and the limit falls in the first third of it, where both
    // are writing. Writers that do not hold the file against each other lose lines in about
    // half the rounds; one that is slow to start can spoil a round, hence so many.
    constexpr int kItems = 64;
    TempDir folder;
    CCLog::SetLogEnable(2, true, folder.path().c_str());
    ExpectNoneLostAcrossTheDeletions({folder / kLogName,
                                      {},
                                      LogLine::MAX_LOG_FILE_SIZE,
                                      20,
                                      kWriters,
                                      kItems,
                                      4 * 1024,
                                      LogItem,
                                      [](int nWriter) { return Written(nWriter, kItems); },
                                      KeysOf,
                                      nullptr});
    CCLog::SetLogEnable(0, false, "");
}
}  // namespace
