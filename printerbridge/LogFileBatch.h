#pragma once
// Appends many finished lines to one log file with one open and one close, leaving the
// file as AppendToFile would leave it after appending them one by one: the line that
// takes the file past MAX_LOG_FILE_SIZE is written and the file deleted after it, and the
// next line begins a new file. A byte dump writes about 80,000 lines per MiB of data, and
// opening and closing the file for each of them made logging cost a second per MiB.
//
// Lines are gathered in a buffer and appended BLOCK_SIZE bytes at a time while the file
// stays open, so that memory stays small whatever the size of the dump. The buffer is the
// caller's and outlives the batch: memory fresh from the system for every dump cost more
// in page faults than the formatting. A failure is reported as AppendToFile reports it,
// once for every line it loses. Not thread-safe: the caller keeps other writers of the
// file and of the buffer out from the first Add to Finish.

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

    // rFile is the logger's handle of the file: open only while the batch runs.
    LogFileBatch(int& rFile, const char* strPath, const char* strOpenError, void (*pfnVideo)(const char*),
                 Buffer& rBuffer);
    ~LogFileBatch() { Finish(); }
    LogFileBatch(const LogFileBatch&) = delete;
    LogFileBatch& operator=(const LogFileBatch&) = delete;

    // One finished line, "\r\n" included.
    void Add(const char* pLine, size_t dwLength);
    // Appends what is left and closes the file.
    void Finish();

private:
    bool Open();
    // Appends the buffered lines; the file stays open unless the write fails.
    void Flush();
    // Closes the file and deletes it when it has grown past the limit.
    void Close();

    int& m_rFile;
    const char* m_strPath;
    const char* m_strOpenError;
    void (*m_pfnVideo)(const char*);
    std::vector<char>& m_buffer;
    std::vector<size_t>& m_lineEnds;
    long long m_llFileSize = 0;  // the file's size once the buffered lines are in it
};
