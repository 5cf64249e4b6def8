#include "SharedLogFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace
{
constexpr off_t kPage = 4096;
const char kItemsLogged[] = "items logged: ";

// The first few keys of a list, for a failure message.
std::string Some(const std::vector<std::string>& keys)
{
    std::ostringstream out;
    for (size_t i = 0; i < keys.size() && i < 8; ++i)
        out << (i == 0 ? "" : ", ") << keys[i];
    if (keys.size() > 8)
        out << " and " << keys.size() - 8 << " more";
    return out.str();
}

// Lines of a third writer that fill a log file to just under the size limit: copies of
// strLine ("\r\n" included), as many as leave at least dwHeadroom bytes below llLimit.
std::string LinesBelowTheLimit(const std::string& strLine, long long llLimit, size_t dwHeadroom)
{
    const size_t nLines = static_cast<size_t>(llLimit - static_cast<long long>(dwHeadroom)) / strLine.size();
    std::string strText;
    strText.reserve(nLines * strLine.size());
    for (size_t i = 0; i < nLines; ++i)
        strText += strLine;
    return strText;
}

// Gives the filler's space back a page at a time, as LogOnAFillingDisk says; returns how
// many pages.
size_t GiveSpaceBackAsItFills(const std::string& strFiller, const std::vector<std::string>& logs,
                              WriterProcesses& writers)
{
    const int iFiller = open(strFiller.c_str(), O_WRONLY | O_CLOEXEC);
    struct stat st;
    if (iFiller < 0 || fstat(iFiller, &st) != 0)
        throw std::runtime_error("no filler file: " + strFiller);
    // The filler stopped where no page was left, so it holds whole pages.
    off_t size = st.st_size;
    size_t nPages = 0;
    long long llReported = writers.ConsoleBytes();
    const auto endsAtAPage = [](const std::string& strLog) {
        struct stat log;
        return stat(strLog.c_str(), &log) == 0 && log.st_size > 0 && log.st_size % kPage == 0;
    };
    while (size > 0 && writers.Running()) {
        struct statvfs disk;
        if (fstatvfs(iFiller, &disk) != 0 || disk.f_bavail != 0) {
            sched_yield();
            continue;
        }
        // A line cut short is given the page while it is still being taken back out: the
        // moment when another writer's line may come in between.
        const bool bFull = std::any_of(logs.begin(), logs.end(), endsAtAPage) || writers.ConsoleBytes() != llReported;
        if (!bFull) {
            sched_yield();
            continue;
        }
        size = size > kPage ? size - kPage : 0;
        if (ftruncate(iFiller, size) != 0)
            throw std::runtime_error("the filler file could not be cut");
        ++nPages;
        llReported = writers.ConsoleBytes();
    }
    close(iFiller);
    return nPages;
}

void LogUntilStopped(int nWriter, const std::atomic<bool>& bStop, void (*pfnLogItem)(int nWriter, int nItem))
{
    int nItems = 0;
    while (!bStop)
        pfnLogItem(nWriter, nItems++);
    printf("%s%d\n", kItemsLogged, nItems);
}

int ItemsLogged(const std::string& strConsole)
{
    const size_t at = strConsole.rfind(kItemsLogged);
    return at == std::string::npos ? -1 : std::stoi(strConsole.substr(at + strlen(kItemsLogged)));
}

// Every line of each writer is in the current file (keysNow) or went with the deleted file
// at or before the line that took it past the limit (keysUntilTheLimit). A lost line is
// named with where it is: in the deleted file after that line, or nowhere.
void ExpectNoneLostAtTheDeletion(const std::vector<WrittenLines>& written, const std::set<std::string>& keysNow,
                                 const std::set<std::string>& keysUntilTheLimit,
                                 const std::set<std::string>& keysAfterTheLimit)
{
    for (size_t w = 0; w < written.size(); ++w) {
        std::vector<std::string> withTheFile;
        std::vector<std::string> nowhere;
        for (const std::string& key : written[w].keys) {
            if (keysNow.count(key) != 0 || keysUntilTheLimit.count(key) != 0)
                continue;
            (keysAfterTheLimit.count(key) != 0 ? withTheFile : nowhere).push_back(key);
        }
        EXPECT_TRUE(withTheFile.empty()) << "writer " << w
                                         << ": lines went with the deleted file after the line past the limit: "
                                         << Some(withTheFile);
        EXPECT_TRUE(nowhere.empty()) << "writer " << w << ": lines are in no file: " << Some(nowhere);
    }
}
}  // namespace

size_t LossesReported(const std::string& strConsole)
{
    static const char kLossReport[] = "Error while writing to file";
    size_t n = 0;
    for (size_t at = strConsole.find(kLossReport); at != std::string::npos; at = strConsole.find(kLossReport, at + 1))
        ++n;
    return n;
}

std::vector<FillingDiskWriter> LogOnAFillingDisk(int nWriters, void (*pfnLogItem)(int nWriter, int nItem),
                                                 const std::string& strFiller, const std::vector<std::string>& logs)
{
    WriterProcesses writers(nWriters, [pfnLogItem](int nWriter, const std::atomic<bool>& bStop) {
        LogUntilStopped(nWriter, bStop, pfnLogItem);
    });
    writers.Start();
    const size_t nPages = GiveSpaceBackAsItFills(strFiller, logs, writers);
    writers.Stop();
    EXPECT_TRUE(writers.Wait());
    EXPECT_GT(nPages, 1u);
    std::vector<FillingDiskWriter> outcome;
    for (int w = 0; w < nWriters; ++w) {
        const std::string strConsole = writers.Console(w);
        const int nItems = ItemsLogged(strConsole);
        EXPECT_GE(nItems, 0) << "writer " << w << " did not end its run:\n" << strConsole;
        if (nItems < 0)
            return {};
        outcome.push_back({nItems, LossesReported(strConsole)});
    }
    return outcome;
}

PrefilledLog::PrefilledLog(const std::string& strPath, const std::string& strPrefill, long long llLimit)
    : m_llLimit(llLimit), m_llPrefill(static_cast<long long>(strPrefill.size()))
{
    remove(strPath.c_str());
    const int iFile = open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const bool bWritten = iFile >= 0 && write(iFile, strPrefill.data(), strPrefill.size()) == m_llPrefill;
    if (iFile >= 0)
        close(iFile);
    m_iFile = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (!bWritten || m_iFile < 0)
        throw std::runtime_error("the file could not be prefilled: " + strPath);
}

PrefilledLog::~PrefilledLog() { close(m_iFile); }

bool PrefilledLog::Deleted() const
{
    struct stat st;
    return fstat(m_iFile, &st) == 0 && st.st_nlink == 0;
}

PrefilledLog::Appended PrefilledLog::Read() const
{
    struct stat st;
    if (fstat(m_iFile, &st) != 0 || st.st_size <= m_llPrefill)
        return {};
    std::string strText(static_cast<size_t>(st.st_size - m_llPrefill), '\0');
    if (pread(m_iFile, &strText[0], strText.size(), m_llPrefill) != static_cast<ssize_t>(strText.size()))
        throw std::runtime_error("the prefilled file could not be read back");
    // The file is deleted after the first line that ends past the limit.
    size_t cut = strText.size();
    for (size_t pos = strText.find("\r\n"); pos != std::string::npos; pos = strText.find("\r\n", pos + 2)) {
        if (m_llPrefill + static_cast<long long>(pos + 2) > m_llLimit) {
            cut = pos + 2;
            break;
        }
    }
    return {strText.substr(0, cut), strText.substr(cut)};
}

void ExpectEveryLossReported(const std::vector<WrittenLines>& written, const std::set<std::string>& keysKept,
                             size_t nWithoutKeyKept, const std::vector<size_t>& reported)
{
    size_t nLost = 0;
    size_t nReported = 0;
    size_t nWithoutKey = 0;
    bool bKeptAfterALoss = false;
    for (size_t w = 0; w < written.size(); ++w) {
        std::vector<std::string> lost;
        std::string strLastKept;
        // Keys sort by sequence number: the first key lost, and the last one kept.
        for (const std::string& key : written[w].keys) {
            if (keysKept.count(key) == 0)
                lost.push_back(key);
            else
                strLastKept = key;
        }
        bKeptAfterALoss = bKeptAfterALoss || (!lost.empty() && strLastKept > lost.front());
        // Lines without a key may be among the lost ones too: each writer reported at least
        // its lines lost, at most as many more as it wrote without a key.
        EXPECT_GE(reported[w], lost.size()) << "writer " << w << " lost lines it did not report: " << Some(lost);
        EXPECT_LE(reported[w], lost.size() + written[w].nWithoutKey)
            << "writer " << w << " reported more lines lost than it lost";
        nLost += lost.size();
        nReported += reported[w];
        nWithoutKey += written[w].nWithoutKey;
    }
    ASSERT_LE(nWithoutKeyKept, nWithoutKey) << "the files hold lines without a key that no writer wrote";
    EXPECT_EQ(nReported, nLost + (nWithoutKey - nWithoutKeyKept)) << "lines lost and lines reported lost differ";
    EXPECT_GT(nLost, 0u) << "the disk never turned anyone's line away";
    EXPECT_TRUE(bKeptAfterALoss) << "no writer logged into the space given back after a loss";
}

void ExpectNoneLostAcrossTheDeletions(const RoundsAtTheLimit& rounds)
{
    const std::string strPrefill = LinesBelowTheLimit("[2026/12/15 07:37:04.000][Before]a line of another writer\r\n",
                                                      rounds.llLimit, rounds.dwHeadroom);
    for (int nRound = 0; nRound < rounds.nRounds; ++nRound) {
        SCOPED_TRACE("round " + std::to_string(nRound));
        for (const std::string& strFile : rounds.filesToEmpty)
            remove(strFile.c_str());
        PrefilledLog prefilled(rounds.strPath, strPrefill, rounds.llLimit);
        WriterProcesses writers(rounds.nWriters, [&rounds](int nWriter, const std::atomic<bool>&) {
            for (int s = 0; s < rounds.nItems; ++s)
                rounds.pfnLogItem(nWriter, s);
        });
        writers.Start();
        ASSERT_TRUE(writers.Wait());

        ASSERT_TRUE(prefilled.Deleted()) << "no line took the file past the limit";
        const PrefilledLog::Appended deleted = prefilled.Read();
        std::vector<WrittenLines> written;
        for (int w = 0; w < rounds.nWriters; ++w) {
            written.push_back(rounds.written(w));
            EXPECT_EQ(LossesReported(writers.Console(w)), 0u) << writers.Console(w);
        }
        const std::string strNewFile = ReadFile(rounds.strPath);
        ExpectNoneLostAtTheDeletion(written, rounds.keysOf(strNewFile), rounds.keysOf(deleted.strUntilTheLimit),
                                    rounds.keysOf(deleted.strAfterTheLimit));
        if (rounds.expectBatchesWhole)
            rounds.expectBatchesWhole(deleted.strUntilTheLimit + strNewFile);
        if (testing::Test::HasFailure())
            break;
    }
}
