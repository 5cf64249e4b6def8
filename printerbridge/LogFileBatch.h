#pragma once
// Appends lines to one log file with one open and one close, leaving the file as
// LogFile::AppendToFile (below) would leave it after appending them one by one: the size
// rule acts at the line where it would act line by line, and a line that does not reach the
// file whole is taken back out of it and reported. A byte dump writes about 80,000 lines per MiB
// of data, and opening and closing the file for each of them made logging cost a second
// per MiB (several seconds per MiB under wine).
//
// With a Buffer, lines are gathered in it and appended BLOCK_SIZE bytes at a time while the
// file stays open, so that memory stays small whatever the size of the dump. The buffer is
// the caller's and outlives the batch: memory fresh from the system for every dump cost
// more in page faults than the formatting. Without one, each line is appended as it comes
// (a single line costs no copy). Not thread-safe: the caller keeps its other threads out
// of the file and of the buffer from the first Add to Finish; other processes wait for the
// file while the batch holds it (SystemContract.h's OpenForAppend).

#include "LogFile.h"

#include <cstddef>
#include <vector>

class LogFileBatch
{
public:
    static constexpr size_t BLOCK_SIZE = 64 * 1024;

    // Lines waiting to be appended; empty between batches.
    struct Buffer
    {
        std::vector<char> bytes;
        std::vector<size_t> lineEnds;  // where each line ends in bytes
    };

    // rFile is the logger's handle of the file: open only while the batch runs. pBuffer may
    // be nullptr (see above).
    LogFileBatch(LogFile::Handle& rFile, const char* strPath, const LogFile::Rules& rules, Buffer* pBuffer);
    ~LogFileBatch() { Finish(); }
    LogFileBatch(const LogFileBatch&) = delete;
    LogFileBatch& operator=(const LogFileBatch&) = delete;

    // One finished line, its line ending included.
    void Add(const char* pLine, size_t dwLength);
    // Appends what is left and closes the file.
    void Finish();

private:
    // Opens the file and learns its end. A file that another process's size rule deleted
    // while this one waited for its turn is left for the new one. False (reported) when no
    // file can be opened.
    bool Open();
    // Appends the bytes, which end with the line ends given. On a short write the lines that
    // did not reach the file whole are cut back out of it and reported, and the file is
    // closed; false then.
    bool Append(const char* pBytes, size_t dwLength, const size_t* pLineEnds, size_t dwLines);
    // Appends the buffered lines; the file stays open unless the write fails.
    void Flush();
    // Closes the file, and deletes it when the rule says so after its last line.
    void Close();
    // Deletes the file and opens a new one (the limit reached before a line).
    void BeginAgain();
    // Whether the size rule deletes the file now: before the next line
    // (DELETE_BEFORE_A_LINE_AT_LIMIT), or after the line just added
    // (DELETE_AFTER_THE_LINE_PAST_LIMIT).
    bool FullBeforeALine() const;
    bool FullAfterTheLine() const;

    LogFile::Handle& m_rFile;
    const char* m_strPath;
    const LogFile::Rules& m_rules;
    Buffer* m_pBuffer;
    // The file's size once the buffered lines are in it, counted from the open: while the
    // file is held no other writer appends to it. A single line thus costs no more than
    // open, one look, write and close.
    long long m_llEnd = 0;
};

namespace LogFile
{
// Appends one finished line to the file at strPath (opened into rFile and closed again):
// a batch of one line, which costs no copy.
void AppendToFile(Handle& rFile, const char* strPath, const char* strLine, const Rules& rules);

// Sends one finished line where the log type says: under TYPE_FILE appended to the file
// (as AppendToFile), under TYPE_CONSOLE to the console.
void WriteLine(unsigned long dwType, Handle& rFile, const char* strPath, const char* strLine, const Rules& rules);
}  // namespace LogFile
