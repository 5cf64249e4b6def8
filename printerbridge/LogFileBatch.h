#pragma once
// Appends lines to one log file with one open and one close, leaving the file as
// LogFile::AppendToFile (below) would leave it after appending them one by one: the size
// rule acts at the line where it would act line by line, and a line that does not reach the
// file whole is taken back out of it and reported. A byte dump writes about 80,000 lines per MiB
// of data, and opening and closing the file for each of them made logging cost a second
// per MiB (several seconds per MiB under wine).
//
// A batch is one writer's turn at the file: from its first line to its last no other
// writer's line comes between them, so that a byte dump stands whole after its caption.
// A batch that cannot have the file for its first line (another program holds it past the
// wait, or it cannot be opened) is dropped whole: each of its lines is reported lost, and
// the file is not tried again for each. A line that fails to reach the file on a full disk
// is lost alone; the batch keeps its turn and goes on. Where the size rule deletes the file
// in the middle of a batch, the batch goes on at the top of the new file
// (LogFile::ReplaceWithNew).
//
// With a Buffer, lines are gathered in it and appended BLOCK_SIZE bytes at a time while the
// file stays open, so that memory stays small whatever the size of the dump; the file is
// held as for many lines (LogFile::Hold::LINES), without one as for one line. The buffer is
// the caller's and outlives the batch: memory fresh from the system for every dump cost
// more in page faults than the formatting. Without one, each line is appended as it comes
// (a single line costs no copy). Not thread-safe: the caller keeps its other threads out
// of the file and of the buffer from the first Add to Finish.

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

    // rFile is the logger's file: its handle is open only while the batch runs. pBuffer may
    // be nullptr (see above).
    LogFileBatch(LogFile::File& rFile, const char* strPath, const LogFile::Rules& rules, Buffer* pBuffer);
    ~LogFileBatch() { Finish(); }
    LogFileBatch(const LogFileBatch&) = delete;
    LogFileBatch& operator=(const LogFileBatch&) = delete;

    // One finished line, its line ending included.
    void Add(const char* pLine, size_t dwLength);
    // Appends what is left and closes the file.
    void Finish();

private:
    // Opens the file and learns its end. A file that another process's size rule deleted
    // while this one waited for its turn is left for the new one. False when no file can be
    // had.
    bool Open();
    // Appends the bytes, which end with the line ends given. On a short write the lines that
    // did not reach the file whole are cut back out of it and reported, and the end is
    // looked at anew; false then.
    bool Append(const char* pBytes, size_t dwLength, const size_t* pLineEnds, size_t dwLines);
    // Appends the buffered lines.
    void Flush();
    // Closes the file, and deletes it when the rule says so after its last line.
    void Close();
    // Deletes the file and goes on in a new one, still holding the turn.
    void BeginAgain();
    // Reports one line lost for want of the file.
    void ReportUnopenable() const;
    // Whether the size rule deletes the file now: before the next line
    // (DELETE_BEFORE_A_LINE_AT_LIMIT), or after the line just added
    // (DELETE_AFTER_THE_LINE_PAST_LIMIT).
    bool FullBeforeALine() const;
    bool FullAfterTheLine() const;

    LogFile::File& m_rFile;
    const char* m_strPath;
    const LogFile::Rules& m_rules;
    Buffer* m_pBuffer;
    // The file's size once the buffered lines are in it, counted from the open: while the
    // file is held no other writer appends to it. A single line thus costs no more than
    // open, one look, write and close.
    long long m_llEnd = 0;
    // The first line could not have the file, or the file was lost in the middle of the
    // batch: the rest of the batch is reported lost without trying again.
    bool m_bDropped = false;
};

namespace LogFile
{
// Appends one finished line to the file at strPath (opened and closed again): a batch of
// one line, which costs no copy.
void AppendToFile(File& rFile, const char* strPath, const char* strLine, const Rules& rules);

// Sends one finished line where the log type says: under TYPE_FILE appended to the file
// (as AppendToFile), under TYPE_CONSOLE to the console.
void WriteLine(unsigned long dwType, File& rFile, const char* strPath, const char* strLine, const Rules& rules);
}  // namespace LogFile
