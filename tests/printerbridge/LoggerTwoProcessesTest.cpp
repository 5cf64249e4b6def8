// Two processes logging into one folder, each through its own copy of the logger (two
// services, or the 64-bit and the 32-bit build side by side): on a disk that fills and
// frees while they write, no line is broken, none holds a NUL, and each line lost is
// reported by the process that wrote it; across the 5 MB deletions no line is lost but the
// lines that the size rule deletes with their file.

#include "CLog.h"
#include "LogLine.h"

#include "LogTestSupport.h"
#include "SharedLogFolder.h"
#include "SmallDisk.h"
#include "TempDir.h"
#include "WriterProcesses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr int kWriters = 2;

// Item s of writer w is a line when s is even and a dump of kDumpBytes when it is odd. Each
// of its lines carries the item's key "W<w>S<s>": a line and a dump's caption in their
// text, the text log's dump lines in their character column ("W<w>S<s>K<chunk>" in each 16
// bytes), the hex log's dump lines in their bytes (read as "W<w>S<s>K<chunk>>>" from the
// first chunk of each 64). The hex log's time stamp is the one line without a key.
constexpr size_t kDumpBytes = 1024;
constexpr size_t kChunk = 16;
constexpr size_t kChunksPerHexLine = 4;
constexpr size_t kChunkKeyLength = 11;  // "W<w>S<s>K<chunk>", padded with "-" to the chunk
const std::string kPadding(60, 'x');

std::string Key(int nWriter, int nItem)
{
    char strKey[16];
    snprintf(strKey, sizeof strKey, "W%dS%05d", nWriter, nItem);
    return strKey;
}

std::string ChunkKey(int nWriter, int nItem, size_t nChunk)
{
    char strKey[16];
    snprintf(strKey, sizeof strKey, "K%02zu", nChunk);
    return Key(nWriter, nItem) + strKey;
}

void LogItem(int nWriter, int nItem)
{
    const std::string strKey = Key(nWriter, nItem);
    if (nItem % 2 == 0) {
        CCLog::WriteLogP("Writer", "line %s %s", strKey.c_str(), kPadding.c_str());
        return;
    }
    unsigned char bytes[kDumpBytes];
    for (size_t k = 0; k < kDumpBytes / kChunk; ++k)
        memcpy(bytes + k * kChunk, (ChunkKey(nWriter, nItem, k) + "-----").data(), kChunk);
    CCLog::WriteLogData("Writer", ("dump " + strKey).c_str(), bytes, kDumpBytes, LOG_DATA_SENT);
}

enum LogFileName
{
    DATA_LOG,
    HEXDATA_LOG,
};
const char* const kFileNames[] = {"data.log", "hexdata.log"};

// The keys of the lines that the writer's first nItems items put into the file.
WrittenLines Written(int nWriter, int nItems, LogFileName file)
{
    WrittenLines written;
    for (int s = 0; s < nItems; ++s) {
        if (file == DATA_LOG)
            written.keys.insert(Key(nWriter, s));
        if (s % 2 == 0)
            continue;
        if (file == DATA_LOG) {
            for (size_t k = 0; k < kDumpBytes / kChunk; ++k)
                written.keys.insert(ChunkKey(nWriter, s, k));
        } else {
            for (size_t k = 0; k < kDumpBytes / kChunk; k += kChunksPerHexLine)
                written.keys.insert(ChunkKey(nWriter, s, k) + ">>");
            ++written.nWithoutKey;
        }
    }
    return written;
}

const std::string kStamp = R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\])";
const std::regex kWriterLine(kStamp + R"(\[Writer\]line (W\dS\d{5}) x{60})");
const std::regex kCaption(kStamp + R"(\[Writer\]dump (W\dS\d{5}))");
const std::regex kTextDump(R"(\t{3}[0-9A-F]{4}:[ 0-9A-F]{48}   (W\dS\d{5}K\d{2})-{5})");
const std::regex kSetUp(kStamp + R"(\[SetLogEnable\].*/data\.log)");
const std::regex kHexStamp(kStamp);
const std::regex kHexSent(R"(\t{7}>>([ 0-9A-F]{192}))");
const std::regex kChunkKey(R"(W\dS\d{5}K\d{2})");

// The patterns of each file's whole lines.
const std::vector<std::regex> kLinePatterns[] = {{kWriterLine, kCaption, kTextDump, kSetUp}, {kHexStamp, kHexSent}};

// The key of a whole line; "" for a line without one.
std::string KeyOf(const std::string& strLine)
{
    std::smatch m;
    if (std::regex_match(strLine, m, kWriterLine) || std::regex_match(strLine, m, kCaption))
        return m[1];
    if (std::regex_match(strLine, m, kTextDump))
        return m[1];
    if (std::regex_match(strLine, m, kHexSent)) {
        const std::string strCells = m[1];
        std::string strKey;
        for (size_t i = 0; i < kChunkKeyLength; ++i)
            strKey += static_cast<char>(std::stoi(strCells.substr(3 * i + 1, 2), nullptr, 16));
        return std::regex_match(strKey, kChunkKey) ? strKey + ">>" : "";
    }
    return "";
}

// The keys of the text's lines, which must all be whole; nWithoutKey counts the others.
std::set<std::string> KeysOf(const std::string& strText, LogFileName file, size_t* pnWithoutKey = nullptr)
{
    const size_t nul = strText.find('\0');
    EXPECT_TRUE(nul == std::string::npos) << kFileNames[file] << " holds a NUL byte at " << nul;
    std::set<std::string> keys;
    for (const std::string& line : WholeLines(strText, kLinePatterns[file])) {
        const std::string strKey = KeyOf(line);
        if (!strKey.empty())
            keys.insert(strKey);
        else if (pnWithoutKey != nullptr)
            ++*pnWithoutKey;
    }
    return keys;
}

// Every dump in the text stands whole: its caption (data.log) or time stamp (hexdata.log)
// followed at once by all of its lines, in order, and no dump line stands anywhere else.
void ExpectDumpsWhole(const std::string& strText, LogFileName file)
{
    const std::vector<std::string> lines = SplitCrLf(strText);
    const size_t nDumpLines = file == DATA_LOG ? kDumpBytes / kChunk : kDumpBytes / kChunk / kChunksPerHexLine;
    int nFaults = 0;
    for (size_t i = 0; i < lines.size() && nFaults < 5; ++i) {
        std::smatch m;
        std::string strItem;  // "W<w>S<s>" of the dump that begins here
        if (file == DATA_LOG && std::regex_match(lines[i], m, kCaption))
            strItem = m[1];
        else if (file == HEXDATA_LOG && std::regex_match(lines[i], kHexStamp) && i + 1 < lines.size())
            strItem = KeyOf(lines[i + 1]).substr(0, 8);
        else if (!KeyOf(lines[i]).empty() && (file == HEXDATA_LOG || std::regex_match(lines[i], kTextDump))) {
            ADD_FAILURE() << kFileNames[file] << ": a dump line without its caption: " << lines[i];
            ++nFaults;
        }
        if (strItem.empty())
            continue;
        for (size_t n = 0; n < nDumpLines; ++n) {
            const size_t nChunk = file == DATA_LOG ? n : n * kChunksPerHexLine;
            char strChunk[8];
            snprintf(strChunk, sizeof strChunk, "K%02zu", nChunk);
            const std::string strExpected = strItem + strChunk + (file == DATA_LOG ? "" : ">>");
            if (i + 1 >= lines.size() || KeyOf(lines[i + 1]) != strExpected) {
                ADD_FAILURE() << kFileNames[file] << ": the dump of " << strItem << " breaks off after " << n
                              << " lines at: " << (i + 1 < lines.size() ? lines[i + 1] : "the end");
                ++nFaults;
                break;
            }
            ++i;
        }
    }
}

TEST(TwoLoggingProcesses, OnADiskThatFillsAndFreesEveryLineIsWholeOrReportedLost)
{
    const std::string strDisk = SmallDiskFolder();
    if (strDisk.empty())
        GTEST_SKIP() << kNoSmallDisk;
    const std::string strFolder = strDisk + "/logs";
    CCLog::SetLogEnable(2, true, strFolder.c_str());
    DiskFiller filler(strDisk + "/filler");

    const std::vector<FillingDiskWriter> writers = LogOnAFillingDisk(
        kWriters, LogItem, strDisk + "/filler", {strFolder + "/data.log", strFolder + "/hexdata.log"});
    CCLog::SetLogEnable(0, false, nullptr);
    ASSERT_EQ(writers.size(), static_cast<size_t>(kWriters));

    size_t nStampsKept = 0;
    std::set<std::string> keysKept = KeysOf(ReadFile(strFolder + "/data.log"), DATA_LOG);
    keysKept.merge(KeysOf(ReadFile(strFolder + "/hexdata.log"), HEXDATA_LOG, &nStampsKept));
    std::vector<WrittenLines> written;
    std::vector<size_t> reported;
    for (int w = 0; w < kWriters; ++w) {
        written.push_back(Written(w, writers[w].nItems, DATA_LOG));
        WrittenLines hex = Written(w, writers[w].nItems, HEXDATA_LOG);
        written.back().keys.merge(hex.keys);
        written.back().nWithoutKey = hex.nWithoutKey;
        reported.push_back(writers[w].nReportedLost);
    }
    ExpectEveryLossReported(written, keysKept, nStampsKept, reported);
    std::filesystem::remove_all(strFolder);
}

// Each file of the library across the deletions that the size rule makes of it while two
// processes write into it.
struct TwoLoggingProcessesAtTheLimit : testing::TestWithParam<LogFileName>
{
};

TEST_P(TwoLoggingProcessesAtTheLimit, NoLineIsLostButWithTheLinePastTheLimit)
{
    // The limit falls in the first third of what both write into either file (some 45 KiB
    // each into data.log, 25 KiB into hexdata.log), where both are writing. Writers that do
    // not hold the file against each other lose lines in about half the rounds; one that is
    // slow to start can spoil a round, hence so many.
    constexpr int kItems = 16;
    const LogFileName file = GetParam();
    const LogFileName other = file == DATA_LOG ? HEXDATA_LOG : DATA_LOG;
    TempDir folder;
    CCLog::SetLogEnable(2, true, folder.path().c_str());
    ExpectNoneLostAcrossTheDeletions({folder / kFileNames[file],
                                      {folder / kFileNames[other]},
                                      LogLine::MAX_LOG_FILE_SIZE,
                                      20,
                                      kWriters,
                                      kItems,
                                      16 * 1024,
                                      LogItem,
                                      [file](int nWriter) { return Written(nWriter, kItems, file); },
                                      [file](const std::string& strText) { return KeysOf(strText, file); },
                                      [file](const std::string& strText) { ExpectDumpsWhole(strText, file); }});
    CCLog::SetLogEnable(0, false, nullptr);
}

INSTANTIATE_TEST_SUITE_P(EachFile, TwoLoggingProcessesAtTheLimit, testing::Values(DATA_LOG, HEXDATA_LOG),
                         [](const testing::TestParamInfo<LogFileName>& info) {
                             return info.param == DATA_LOG ? "DataLog" : "HexDataLog";
                         });
}  // namespace
