#include "LogFileBatch.h"

#include "HeldLogFile.h"
#include "LogFile.h"
#include "LogLine.h"
#include "SystemContract.h"
#include "TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Lines of 3 to 300 bytes, "\r\n" included, different from one another.
std::vector<std::string> Lines(size_t nCount, unsigned int seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> length(1, 298);
    std::vector<std::string> lines;
    for (size_t i = 0; i < nCount; ++i)
        lines.push_back(std::to_string(i) + std::string(length(random), static_cast<char>('a' + i % 26)) + "\r\n");
    return lines;
}

// A file of this size (none when size is -1), made the same way in both folders.
void Preset(const std::string& strPath, long long llSize)
{
    if (llSize < 0)
        return;
    {
        std::ofstream(strPath) << std::string(static_cast<size_t>(std::min(llSize, 100ll)), 'p');
    }
    fs::resize_file(strPath, static_cast<uintmax_t>(llSize));
}

std::vector<std::string> s_messages;
void Video(const char* strLine) { s_messages.push_back(strLine); }

using namespace std::chrono_literals;

struct Outcome
{
    bool bExists;
    std::string strContent;
    std::vector<std::string> messages;
    bool operator==(const Outcome& o) const
    {
        return bExists == o.bExists && strContent == o.strContent && messages == o.messages;
    }
};

Outcome Take(const std::string& strPath)
{
    // A link to /dev/full reads as endless zeros: only a regular file's content counts.
    Outcome outcome{fs::exists(strPath), fs::is_regular_file(strPath) ? ReadFile(strPath) : "", s_messages};
    s_messages.clear();
    return outcome;
}

// What the lines leave behind when appended one by one, and when appended as one batch,
// under each system's size rule.
struct BatchAgainstLines : testing::TestWithParam<LogFile::SizeRule>
{
    void SetUp() override { s_messages.clear(); }

    Outcome OneByOne(const std::vector<std::string>& lines)
    {
        LogFile::File file;
        for (const std::string& line : lines)
            LogFile::AppendToFile(file, m_strLinePath.c_str(), line.c_str(), m_rules);
        EXPECT_EQ(file.hFile, LogFile::NO_FILE);
        return Take(m_strLinePath);
    }

    Outcome Batched(const std::vector<std::string>& lines)
    {
        LogFile::File file;
        {
            LogFileBatch batch(file, m_strBatchPath.c_str(), m_rules, &m_buffer);
            for (const std::string& line : lines)
                batch.Add(line.data(), line.size());
        }
        EXPECT_EQ(file.hFile, LogFile::NO_FILE);
        EXPECT_TRUE(m_buffer.bytes.empty() && m_buffer.lineEnds.empty());
        return Take(m_strBatchPath);
    }

    const LogFile::Rules m_rules{GetParam(), "cannot open", Video};
    LogFileBatch::Buffer m_buffer;
    TempDir m_dir;
    const std::string m_strLinePath = m_dir / "by-line.log";
    const std::string m_strBatchPath = m_dir / "batched.log";
};

TEST_P(BatchAgainstLines, SameFileWhereverTheLimitFalls)
{
    constexpr long long kLimit = LogLine::MAX_LOG_FILE_SIZE;
    const std::vector<std::string> lines = Lines(2000, 1);
    size_t dwFirstHundred = 0;
    for (size_t i = 0; i < 100; ++i)
        dwFirstHundred += lines[i].size();
    struct Case
    {
        const char* strName;
        long long llPreset;
    };
    const Case cases[] = {
        {"no file yet", -1},
        {"empty file", 0},
        {"limit crossed at the 5th line", kLimit - 600},
        {"limit reached exactly by the 100th line, crossed by the 101st",
         kLimit - static_cast<long long>(dwFirstHundred)},
        {"limit crossed in the middle of a block", kLimit - 100000},
        {"file already past the limit", kLimit + 1},
    };
    for (const Case& c : cases) {
        Preset(m_strLinePath, c.llPreset);
        Preset(m_strBatchPath, c.llPreset);
        const Outcome expected = OneByOne(lines);
        const Outcome batched = Batched(lines);
        EXPECT_EQ(batched.bExists, expected.bExists) << c.strName;
        EXPECT_EQ(batched.strContent.size(), expected.strContent.size()) << c.strName;
        EXPECT_TRUE(batched == expected) << c.strName;
        fs::remove(m_strLinePath);
        fs::remove(m_strBatchPath);
    }
}

// So many lines that the file fills and starts again three times inside one batch.
TEST_P(BatchAgainstLines, SameFileAcrossSeveralRestarts)
{
    std::vector<std::string> lines;
    const std::string strLine = std::string(1000, 'x') + "\r\n";
    for (size_t i = 0; i < 16500; ++i)
        lines.push_back(std::to_string(i) + strLine);
    const Outcome expected = OneByOne(lines);
    EXPECT_TRUE(Batched(lines) == expected);
}

TEST_P(BatchAgainstLines, UnopenableFileReportsEveryLine)
{
    fs::create_directory(m_strLinePath);
    fs::create_directory(m_strBatchPath);
    const std::vector<std::string> lines = Lines(5, 2);
    const Outcome expected = OneByOne(lines);
    ASSERT_EQ(expected.messages.size(), 5u);
    EXPECT_TRUE(Batched(lines) == expected);
}

TEST_P(BatchAgainstLines, FailedWritesReportEveryLostLine)
{
    ASSERT_EQ(symlink("/dev/full", m_strLinePath.c_str()), 0);
    ASSERT_EQ(symlink("/dev/full", m_strBatchPath.c_str()), 0);
    const std::vector<std::string> lines = Lines(300, 3);  // more than one block
    const Outcome expected = OneByOne(lines);
    ASSERT_EQ(expected.messages.size(), 300u);
    EXPECT_EQ(expected.messages[0], "Error while writing to file: fwrite error (code = 0)");
    EXPECT_TRUE(Batched(lines) == expected);
}

// How many of the lines the content holds, whole and in order, with nothing between or
// after them; -1 when it holds anything else (half a line).
int WholeLinesIn(const std::string& strContent, const std::vector<std::string>& lines)
{
    size_t dwAt = 0;
    int nKept = 0;
    for (const std::string& line : lines) {
        if (strContent.compare(dwAt, line.size(), line) == 0) {
            dwAt += line.size();
            ++nKept;
        }
    }
    return dwAt == strContent.size() ? nKept : -1;
}

// Files may take only so many bytes (a full disk, played by the file size limit of the
// process): a line that does not fit whole is taken back out of the file and reported, and
// the next line, once there is room again, starts on a line of its own. Which of the lines
// after the first that did not fit still find room differs between a batch and single
// lines; that they are whole does not.
TEST_P(BatchAgainstLines, LinesCutShortAreTakenBackOut)
{
    const std::vector<std::string> lines = Lines(600, 4);  // more than one block
    size_t dwAll = 0;
    for (const std::string& line : lines)
        dwAll += line.size();
    const std::string strNext = "next\r\n";
    const auto withRoomFor = [](rlim_t dwRoom, auto&& write) {
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        const rlimit small{dwRoom, old.rlim_max};
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        setrlimit(RLIMIT_FSIZE, &small);
        write();
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
    };
    for (const rlim_t dwRoom : {rlim_t{100}, rlim_t{70000}, rlim_t{dwAll - 1}}) {
        for (const bool bBatched : {false, true}) {
            const std::string strCase =
                std::string(bBatched ? "batched" : "line by line") + ", room for " + std::to_string(dwRoom) + " bytes";
            const auto write = [&](const std::vector<std::string>& those) {
                return bBatched ? Batched(those) : OneByOne(those);
            };
            Outcome full;
            withRoomFor(dwRoom, [&] { full = write(lines); });
            const int nKept = WholeLinesIn(full.strContent, lines);
            ASSERT_GE(nKept, 0) << strCase << ": half a line is left";
            EXPECT_LT(nKept, static_cast<int>(lines.size())) << strCase;
            EXPECT_EQ(full.messages.size(), lines.size() - static_cast<size_t>(nKept)) << strCase;

            const Outcome next = write({strNext});
            EXPECT_EQ(next.strContent, full.strContent + strNext) << strCase;
            fs::remove(bBatched ? m_strBatchPath : m_strLinePath);
        }
    }
}

// Another process writing the same log file, played by the test: it holds the file from its
// open to its close, as every writer does.
class OtherWriter
{
public:
    explicit OtherWriter(const std::string& strPath)
        : m_iFile(open(strPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666))
    {
        EXPECT_GE(m_iFile, 0);
        EXPECT_EQ(flock(m_iFile, LOCK_EX), 0);
    }
    ~OtherWriter() { Close(); }
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;

    void Write(const std::string& strBytes)
    {
        EXPECT_EQ(write(m_iFile, strBytes.data(), strBytes.size()), static_cast<ssize_t>(strBytes.size()));
    }
    void Close()
    {
        if (m_iFile >= 0)
            close(m_iFile);
        m_iFile = -1;
    }

private:
    int m_iFile;
};

// A line of ours meets another writer's hold on the file: it waits for it, and then goes
// where that writer left the file.
TEST(LineAgainstAnotherWritersHold, WaitsAndGoesWhereTheOtherWriterLeftTheFile)
{
    struct Case
    {
        const char* strName;
        const char* strBefore;  // what the other writer has written when our line comes
        // What it does while our line waits, before it lets the file go.
        std::function<void(OtherWriter&, const std::string& strPath)> meanwhile;
        const char* strExpected;  // the file at the path afterwards
    };
    const Case cases[] = {
        {"its line is finished before ours starts", "their first half,",
         [](OtherWriter& other, const std::string&) { other.Write(" their second half\r\n"); },
         "their first half, their second half\r\nours\r\n"},
        {"its size rule deletes the file, and a third writer starts the new one", "theirs\r\n",
         [](OtherWriter&, const std::string& strPath) {
             EXPECT_EQ(unlink(strPath.c_str()), 0);
             std::ofstream(strPath, std::ios::binary) << "the third's\r\n";
         },
         "the third's\r\nours\r\n"},
    };
    const LogFile::Rules rules{LogFile::SizeRule::DELETE_AFTER_THE_LINE_PAST_LIMIT, "cannot open", Video};
    for (const Case& c : cases) {
        s_messages.clear();
        TempDir dir;
        const std::string strPath = dir / "data.log";
        OtherWriter other(strPath);
        other.Write(c.strBefore);
        std::thread ours([&] {
            LogFile::File file;
            LogFile::AppendToFile(file, strPath.c_str(), "ours\r\n", rules);
        });
        EXPECT_TRUE(SoonTrue([&] { return DescriptorsOn(strPath) > 1; }))
            << c.strName << ": our line did not wait for the file";
        c.meanwhile(other, strPath);
        other.Close();
        ours.join();
        EXPECT_EQ(ReadFile(strPath), c.strExpected) << c.strName;
        EXPECT_TRUE(s_messages.empty()) << c.strName;
    }
}

const LogFile::Rules kLinuxRules{LogFile::SizeRule::DELETE_AFTER_THE_LINE_PAST_LIMIT, "cannot open", Video};

// Writes the lines as one batch (more than one line, through a buffer) or as a single line.
void WriteLines(LogFile::File& rFile, const std::string& strPath, const std::vector<std::string>& lines,
                const LogFile::Rules& rules = kLinuxRules)
{
    LogFileBatch::Buffer buffer;
    LogFileBatch batch(rFile, strPath.c_str(), rules, lines.size() > 1 ? &buffer : nullptr);
    for (const std::string& line : lines)
        batch.Add(line.data(), line.size());
}

// Half a second, the longest a line waits for another program's hold: a line that took
// that long waited.
constexpr auto kOneWait = 500ms;

// A log file that holds the line "before", held by another program; no line reported yet.
struct HeldFolder
{
    static const std::string& WithALine(const std::string& strPath)
    {
        std::ofstream(strPath, std::ios::binary) << "before\r\n";
        s_messages.clear();
        return strPath;
    }

    TempDir dir;
    const std::string strPath = dir / "data.log";
    HeldLogFile holder{WithALine(strPath)};
};

// Another program keeps the file (a reader's shared lock, which anyone who may read the log
// can take): what meets the hold first, a line or a whole byte dump, waits for it once and
// is lost, each line reported; the lines after it give up at once, one try each, until the
// holder lets go; then the next line is written.
TEST(HoldThatLasts, CostsOneWaitAndTheLinesThatMeetIt)
{
    struct Case
    {
        const char* strName;
        size_t nLines;
    };
    for (const Case& c : {Case{"a line", 1}, Case{"a byte dump", 2000}}) {
        SCOPED_TRACE(c.strName);
        HeldFolder held;
        const std::string& strPath = held.strPath;
        HeldLogFile& holder = held.holder;
        LogFile::File file;

        const std::vector<std::string> lines(c.nLines, "lost\r\n");
        EXPECT_TRUE(EndsWithin(
            3 * kOneWait, [&] { WriteLines(file, strPath, lines); }, [&] { holder.LetGo(); }))
            << "it waited for the holder";
        EXPECT_EQ(s_messages, std::vector<std::string>(c.nLines, "cannot open"));
        EXPECT_TRUE(file.bHeldElsewhere);
        EXPECT_TRUE(EndsWithin(
            kOneWait,
            [&] {
                for (int i = 0; i < 20; ++i)
                    WriteLines(file, strPath, {"lost too\r\n"});
            },
            [&] { holder.LetGo(); }))
            << "the lines after it waited again";
        EXPECT_EQ(s_messages.size(), c.nLines + 20);

        holder.LetGo();
        WriteLines(file, strPath, {"after\r\n"});
        EXPECT_EQ(ReadFile(strPath), "before\r\nafter\r\n");
        EXPECT_FALSE(file.bHeldElsewhere);
        EXPECT_EQ(s_messages.size(), c.nLines + 20);
    }
}

// A dump whose caption could not have the file is dropped whole, even when the holder lets go
// while the dump is still being written: its later lines would stand without their caption.
TEST(HoldThatLasts, ADumpThatMissedItsFirstLineIsDroppedWhole)
{
    HeldFolder held;
    const std::string& strPath = held.strPath;
    HeldLogFile& holder = held.holder;
    LogFile::File file;
    file.bHeldElsewhere = true;  // a wait for this holder has run out already
    const auto dump = [&] {
        LogFileBatch::Buffer buffer;
        LogFileBatch batch(file, strPath.c_str(), kLinuxRules, &buffer);
        batch.Add("caption\r\n", 9);
        holder.LetGo();
        for (int i = 0; i < 10; ++i)
            batch.Add("dump line\r\n", 11);
    };
    EXPECT_TRUE(EndsWithin(kOneWait, dump, [&] { holder.LetGo(); })) << "the caption waited for the holder";
    EXPECT_EQ(ReadFile(strPath), "before\r\n");
    EXPECT_EQ(s_messages.size(), 11u);
}

// A log path that is not a regular file: opening it must not block, and writing into it
// blocks as it always did. pfnServe plays what is at the far end and hands back what
// reached it.
TEST(LogPathOfAnotherKind, NeitherHangsNorLosesWhatItTakes)
{
    const std::vector<std::string> dump(3000, std::string(62, 'd') + "\r\n");  // more than a pipe holds
    std::string strDump;
    for (const std::string& line : dump)
        strDump += line;
    struct Case
    {
        const char* strName;
        bool bReader;      // a FIFO whose reader takes what comes, slowly
        size_t nReported;  // lines reported lost
    };
    const Case cases[] = {
        {"a FIFO without a reader", false, dump.size()},
        {"a FIFO whose reader is slower than the dump", true, 0},
    };
    const PipeSignalIgnored asInTheJvm;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strName);
        s_messages.clear();
        TempDir dir;
        const std::string strPath = dir / "data.log";
        ASSERT_EQ(mkfifo(strPath.c_str(), 0600), 0);
        const int iReader = c.bReader ? open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        std::string strRead;
        std::thread reader([&] {
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            char block[4096];
            while (iReader >= 0 && strRead.size() < strDump.size() && std::chrono::steady_clock::now() < deadline) {
                const ssize_t r = read(iReader, block, sizeof block);
                if (r > 0)
                    strRead.append(block, static_cast<size_t>(r));
                std::this_thread::sleep_for(1ms);
            }
        });
        LogFile::File file;
        // A FIFO that blocks its writer is let go by a reader that opens it and goes.
        const bool bInTime = EndsWithin(
            3 * kOneWait, [&] { WriteLines(file, strPath, dump); },
            [&] { close(open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)); });
        reader.join();
        if (iReader >= 0)
            close(iReader);
        EXPECT_TRUE(c.bReader || bInTime) << "the open waited for a reader";
        EXPECT_EQ(s_messages.size(), c.nReported);
        EXPECT_EQ(strRead, c.bReader ? strDump : "");
    }
}

// A line cut short is taken back out only while the file still ends where it ends: bytes
// that another writer appended after it (one that takes no lock, where the file system has
// none) stay.
TEST(CutBack, TakesOnlyBytesAtTheFilesEnd)
{
    struct Case
    {
        const char* strName;
        const char* strOthers;  // what another writer appends after ours
        bool bCut;
        const char* strLeft;
    };
    const Case cases[] = {
        {"nobody appended after them", "", true, "whole\r\n"},
        {"another writer appended after them", "theirs\r\n", false, "whole\r\nhalf a litheirs\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strName);
        TempDir dir;
        const std::string strPath = dir / "data.log";
        LogFile::File file;
        LogFile::OpenForAppend(file, strPath.c_str(), LogFile::Hold::ONE_LINE);
        ASSERT_NE(file.hFile, LogFile::NO_FILE);
        LogFile::WriteAll(file.hFile, "whole\r\nhalf a li", 16);
        const int iOther = open(strPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_EQ(write(iOther, c.strOthers, strlen(c.strOthers)), static_cast<ssize_t>(strlen(c.strOthers)));
        close(iOther);
        EXPECT_EQ(LogFile::CutBack(file.hFile, 9), c.bCut);
        LogFile::CloseFile(file);
        EXPECT_EQ(ReadFile(strPath), c.strLeft);
    }
}

// A batch that the size rule's deletion cuts goes on at the top of the new file: another
// writer that comes meanwhile finds the old file held, and then the new one, and writes
// after the batch.
TEST(BatchAcrossTheDeletion, GoesOnAtTheTopOfTheNewFile)
{
    struct Case
    {
        const char* strName;
        LogFile::SizeRule rule;
    };
    const Case cases[] = {
        {"deleted after the line past the limit", LogFile::SizeRule::DELETE_AFTER_THE_LINE_PAST_LIMIT},
        {"deleted before a line at the limit", LogFile::SizeRule::DELETE_BEFORE_A_LINE_AT_LIMIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strName);
        TempDir dir;
        const std::string strPath = dir / "data.log";
        Preset(strPath, LogLine::MAX_LOG_FILE_SIZE - 10);  // the first line takes it past the limit
        const LogFile::Rules rules{c.rule, "cannot open", Video};
        LogFile::File file;
        LogFileBatch::Buffer buffer;
        LogFileBatch batch(file, strPath.c_str(), rules, &buffer);
        batch.Add("takes it to the limit and past\r\n", 32);

        // The other writer comes once the file is full: it must wait for the batch, whether
        // the file is still there or the batch has already let it go (then it is done).
        std::atomic<bool> bOtherDone{false};
        std::thread other([&] {
            LogFile::File otherFile;
            LogFile::AppendToFile(otherFile, strPath.c_str(), "theirs\r\n", rules);
            bOtherDone = true;
        });
        EXPECT_TRUE(SoonTrue([&] { return bOtherDone || DescriptorsOn(strPath) > 1; }));
        batch.Add("first of the new file\r\n", 23);
        batch.Add("second\r\n", 8);
        batch.Finish();
        other.join();
        EXPECT_TRUE(bOtherDone);
        EXPECT_EQ(ReadFile(strPath), "first of the new file\r\nsecond\r\ntheirs\r\n");
        EXPECT_FALSE(fs::exists(strPath + ".new"));
    }
}

INSTANTIATE_TEST_SUITE_P(SizeRules, BatchAgainstLines,
                         testing::Values(LogFile::SizeRule::DELETE_AFTER_THE_LINE_PAST_LIMIT,
                                         LogFile::SizeRule::DELETE_BEFORE_A_LINE_AT_LIMIT),
                         [](const testing::TestParamInfo<LogFile::SizeRule>& info) {
                             return info.param == LogFile::SizeRule::DELETE_AFTER_THE_LINE_PAST_LIMIT
                                        ? "DeleteAfterTheLinePastTheLimit"
                                        : "DeleteBeforeALineAtTheLimit";
                         });
}  // namespace
