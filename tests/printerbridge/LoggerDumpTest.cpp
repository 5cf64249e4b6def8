// The byte dump writes each file once per dump; these tests hold what it leaves in the
// files (and on the console) against the dump as it was written before, one printf-made
// line at a time through LogFile::AppendToFile. Time stamps are the one difference
// allowed: the dump reads the clock itself, so both sides' stamps are masked.

#include "CLog.h"
#include "LogFileBatch.h"
#include "LogLine.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

const std::string kStamp = "[2000/01/01 00:00:00.000]";
const char kCaption[] = "Buffer to Write:";
// Each file is deleted after the line that took it past the limit, and a line that cannot
// reach it says so on the console.
LogFile::Rules LinuxRules(const char* strOpenError)
{
    return {LogFile::SizeRule::DELETE_AFTER_THE_LINE_PAST_LIMIT, strOpenError, LogFile::WriteToConsole};
}
const LogFile::Rules kTextLog = LinuxRules("Error while writing to file: m_TextFile null and can't open file");
const LogFile::Rules kHexLog = LinuxRules("Error while writing to file: m_TextFileHex null and can't open file");

std::string HexCell(unsigned char b)
{
    char buffer[8];
    snprintf(buffer, sizeof buffer, " %02X", b);
    return buffer;
}

std::string DumpOffset(int iOffset)
{
    char buffer[32];
    snprintf(buffer, sizeof buffer, "\t\t\t%04X:", static_cast<unsigned int>(iOffset));
    return buffer;
}

// The dump as it was written before: every line formatted with printf and appended to
// its file (or printed) on its own.
void PerLineDump(unsigned long dwType, const std::string& strFolder, const std::vector<unsigned char>& bytes,
                 unsigned char direction)
{
    LogFile::File textFile;
    LogFile::File hexFile;
    const std::string strText = strFolder + "/data.log";
    const std::string strHex = strFolder + "/hexdata.log";
    const auto text = [&](const std::string& strLine) {
        LogFile::WriteLine(dwType, textFile, strText.c_str(), strLine.c_str(), kTextLog);
    };
    const auto hex = [&](const std::string& strLine) {
        LogFile::AppendToFile(hexFile, strHex.c_str(), strLine.c_str(), kHexLog);
    };
    const int iCount = static_cast<int>(bytes.size());
    if (dwType == LogLine::TYPE_FILE && (direction == 1 || direction == 2)) {
        hex(kStamp + "\r\n");
        for (int iStart = 0; iStart < iCount; iStart += 64) {
            std::string strLine = std::string("\t\t\t\t\t\t\t") + (direction == 1 ? ">>" : "<<");
            for (int i = iStart; i < iCount && i < iStart + 64; ++i)
                strLine += HexCell(bytes[i]);
            hex(strLine + "\r\n");
        }
    }
    text(kStamp + "[Caller]" + kCaption + "\r\n");
    for (int iOffset = 0; iOffset < iCount; iOffset += 16) {
        std::string strLine = DumpOffset(iOffset);
        for (int i = 0; i < 16; ++i)
            strLine += iOffset + i < iCount ? HexCell(bytes[iOffset + i]) : "   ";
        strLine += "   ";
        for (int i = 0; i < 16 && iOffset + i < iCount; ++i) {
            const unsigned char b = bytes[iOffset + i];
            strLine += (b >= 0x20 && b <= 0x7E && b != '%') ? static_cast<char>(b) : '.';
        }
        text(strLine + "\r\n");
    }
}

bool IsStampAt(const std::string& s, size_t pos)
{
    static const char kShape[] = "[dddd/dd/dd dd:dd:dd.ddd]";
    if (s.size() - pos < sizeof kShape - 1)
        return false;
    for (size_t i = 0; i < sizeof kShape - 1; ++i) {
        const char c = s[pos + i];
        if (kShape[i] == 'd' ? (c < '0' || c > '9') : c != kShape[i])
            return false;
    }
    return true;
}

// Every time stamp that begins a line becomes kStamp (of the same length).
std::string MaskStamps(std::string s)
{
    for (size_t pos = 0; pos < s.size();
         pos = s.find('\n', pos) == std::string::npos ? s.size() : s.find('\n', pos) + 1)
        if (IsStampAt(s, pos))
            s.replace(pos, kStamp.size(), kStamp);
    return s;
}

struct FileState
{
    bool bExists;
    std::string strContent;
};

FileState StateOf(const std::string& strPath)
{
    return {fs::exists(strPath), fs::is_regular_file(strPath) ? MaskStamps(ReadFile(strPath)) : ""};
}

// A file of this size (none when -1), made the same in both folders.
void Preset(const std::string& strPath, long long llSize)
{
    fs::remove(strPath);
    if (llSize < 0)
        return;
    {
        std::ofstream(strPath) << std::string(static_cast<size_t>(std::min(llSize, 100ll)), 'p');
    }
    fs::resize_file(strPath, static_cast<uintmax_t>(llSize));
}

std::vector<unsigned char> Bytes(size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + i / 256);  // every value, '%' and controls among them
    return bytes;
}

constexpr long long kLimit = LogLine::MAX_LOG_FILE_SIZE;
constexpr long long kCaptionLine = 25 + 8 + 16 + 2;  // stamp, "[Caller]", caption, CR LF
constexpr long long kTextLine = 3 + 5 + 16 * 3 + 3 + 16 + 2;
constexpr long long kHexStampLine = 25 + 2;
constexpr long long kHexLine = 7 + 2 + 64 * 3 + 2;

struct DumpCase
{
    const char* strName;
    size_t dwBytes;
    unsigned char direction;
    long long llTextPreset;  // -1: no file
    long long llHexPreset;
};

class LoggerDumpTest : public testing::Test
{
protected:
    void TearDown() override { CCLog::SetLogEnable(0, false, ""); }

    // Runs the dump both ways and compares both files and the console.
    void Compare(const DumpCase& c)
    {
        const std::vector<unsigned char> bytes = Bytes(c.dwBytes);
        CCLog::SetLogEnable(2, true, m_batched.path().c_str());
        for (const TempDir* pDir : {&m_batched, &m_perLine}) {
            Preset(*pDir / "data.log", c.llTextPreset);
            Preset(*pDir / "hexdata.log", c.llHexPreset);
        }
        CaptureStdout();
        CCLog::WriteLogData("Caller", kCaption, bytes.data(), bytes.size(), c.direction);
        const std::string strBatchedConsole = GetCapturedStdout();
        CaptureStdout();
        PerLineDump(LogLine::TYPE_FILE, m_perLine.path(), bytes, c.direction);
        const std::string strPerLineConsole = GetCapturedStdout();

        EXPECT_EQ(strBatchedConsole, strPerLineConsole) << c.strName;
        for (const char* strFile : {"data.log", "hexdata.log"}) {
            const FileState batched = StateOf(m_batched / strFile);
            const FileState perLine = StateOf(m_perLine / strFile);
            EXPECT_EQ(batched.bExists, perLine.bExists) << c.strName << ", " << strFile;
            EXPECT_EQ(batched.strContent.size(), perLine.strContent.size()) << c.strName << ", " << strFile;
            EXPECT_TRUE(batched.strContent == perLine.strContent) << c.strName << ", " << strFile;
        }
    }

    TempDir m_batched;
    TempDir m_perLine;
};

TEST_F(LoggerDumpTest, FilesHoldWhatLineByLineDumpsLeft)
{
    const DumpCase cases[] = {
        {"17 bytes sent into new files", 17, 1, -1, -1},
        {"130 bytes received", 130, 2, 0, 0},
        {"direction 3: no hex log", 40, 3, -1, -1},
        {"nothing to dump", 0, 1, -1, -1},
        {"text log crosses the limit in the middle", 4096, 1, kLimit - 10000, -1},
        {"hex log crosses the limit in the middle", 4096, 2, -1, kLimit - 3000},
        {"both logs reach the limit exactly, then cross it", 4096, 1, kLimit - kCaptionLine - 50 * kTextLine,
         kLimit - kHexStampLine - 10 * kHexLine},
        {"the caption line crosses the limit", 100, 1, kLimit - 10, kLimit - 10},
        {"files already past the limit", 100, 1, kLimit + 1, kLimit + 1},
    };
    for (const DumpCase& c : cases)
        Compare(c);
}

// 2 MiB: 10 MB of text log, 6.6 MB of hex log. The text log starts near the limit, so it
// restarts twice within the dump, the hex log once.
TEST_F(LoggerDumpTest, LargeDumpRestartsBothFilesWhereLinesWould)
{
    Compare({"2 MiB and 3 bytes", (2u << 20) + 3, 1, kLimit - 1000, -1});
}

// A file that cannot be opened (a folder in its place) or written (a link to /dev/full)
// costs each of its lines a message on the console, as it did line by line; the other
// file is written as usual.
TEST_F(LoggerDumpTest, FailingFileReportsEveryLostLine)
{
    struct Case
    {
        const char* strFile;
        const char* strOther;
        bool bFolder;
        size_t dwBytes;
        long iMessages;
    };
    const Case cases[] = {
        {"data.log", "hexdata.log", true, 50, 1 + 4},      // the caption and four dump lines
        {"hexdata.log", "data.log", false, 1000, 1 + 16},  // the stamp line and sixteen hex lines
    };
    for (const Case& c : cases) {
        TempDir batched;
        TempDir perLine;
        CCLog::SetLogEnable(2, true, batched.path().c_str());
        for (const TempDir* pDir : {&batched, &perLine}) {
            fs::remove(*pDir / "data.log");
            if (c.bFolder)
                fs::create_directory(*pDir / c.strFile);
            else
                ASSERT_EQ(symlink("/dev/full", (*pDir / c.strFile).c_str()), 0);
        }
        const std::vector<unsigned char> bytes = Bytes(c.dwBytes);
        CaptureStdout();
        CCLog::WriteLogData("Caller", kCaption, bytes.data(), bytes.size(), 1);
        const std::string strBatched = GetCapturedStdout();
        CaptureStdout();
        PerLineDump(LogLine::TYPE_FILE, perLine.path(), bytes, 1);
        EXPECT_EQ(strBatched, GetCapturedStdout()) << c.strFile;
        EXPECT_EQ(std::count(strBatched.begin(), strBatched.end(), '\n'), c.iMessages) << c.strFile;
        EXPECT_EQ(MaskStamps(ReadFile(batched / c.strOther)), MaskStamps(ReadFile(perLine / c.strOther))) << c.strFile;
        EXPECT_FALSE(ReadFile(batched / c.strOther).empty()) << c.strFile;
    }
}

TEST_F(LoggerDumpTest, ConsolePrintsWhatLineByLineDumpsPrinted)
{
    const std::vector<unsigned char> bytes = Bytes(100);
    CCLog::SetLogEnable(1, true, nullptr);
    CaptureStdout();
    CCLog::WriteLogData("Caller", kCaption, bytes.data(), bytes.size(), 2);
    const std::string strBatched = GetCapturedStdout();
    CaptureStdout();
    PerLineDump(LogLine::TYPE_CONSOLE, "", bytes, 2);
    EXPECT_EQ(MaskStamps(strBatched), GetCapturedStdout());
    EXPECT_TRUE(fs::is_empty(m_batched.path()));
}
}  // namespace
