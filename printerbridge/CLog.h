#pragma once
// The printer library's logger. Type 0 is off, 1 prints each line on standard output,
// 2 appends it to "data.log" in a folder of the caller's choice and byte dumps also to
// "hexdata.log" beside it. Nothing is written unless the enable flag is set too.
//
// All operations may be called from any thread: one lock keeps every line whole and the
// per-line open/append/close of the files sound. Texts longer than the 1024-character
// buffers are cut. No failure reaches the caller.

#include <cstddef>

class CCLog
{
public:
    static constexpr size_t BUFFER_SIZE = 1024;

    static void SetLogEnable(unsigned long dwtype, bool bLogDataToo, const char* strLogPath);
    static void WriteLog(const char* strMainClassName, const char* strLine);
    static void WriteLogP(const char* strMainClassName, const char* pstrFormat, ...)
        __attribute__((format(printf, 2, 3)));
    // Dumps the bytes: 16 a line with a character column to the text log or console and,
    // under type 2, 64 a line to the hex log; direction 1 marks bytes sent, 2 bytes received.
    static void WriteLogData(const char* strMainClassName, const char* strLine, const unsigned char* bBuffer,
                             unsigned long dwBufferSize, unsigned char direction);

private:
    static void SetLogEnableLocked(unsigned long dwtype, bool bLogDataToo, const char* strLogPath);
    static bool IsOn();
    static void WriteLogLocked(const char* strMainClassName, const char* strLine);
    static void WriteLine(const char* strLine);
    static bool FolderExistsAMode2(const char* strFolder);
    static bool CreateFolderA(const char* strFolder);

    static unsigned long m_dwLogType;
    static bool m_bLogDataToo;
    static char m_strLogFullPath[BUFFER_SIZE];
    static char m_strLogFullPathHex[BUFFER_SIZE];
    static int m_TextFile;
    static int m_TextFileHex;
};
