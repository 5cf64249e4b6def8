#pragma once
// The printer library's logger: one interface, which each system's build implements
// (Linux: CLog.cpp). Type 0 is off, 1 prints each line on standard output, 2 appends it to
// "data.log" in a folder of the caller's choice and, on Linux, byte dumps also to
// "hexdata.log" beside it. Nothing is written unless the enable flag is set too. Every line
// names the function that wrote it.
//
// The texts that the natives and the transports log, like the messages they throw to Java,
// are read by existing log readers and scripts: they are a contract and stay as they are,
// byte for byte, spellings such as "Genereted", "devic" and "Coudn't" included.
//
// All operations may be called from any thread; lines stay whole. Texts longer than the
// logger's buffers are cut. No failure reaches the caller.

// Which way the bytes of a dump went.
enum LogDataDirection : unsigned char
{
    LOG_DATA_SENT = 1,      // marked ">>" in the hex log
    LOG_DATA_RECEIVED = 2,  // marked "<<"
};

class CCLog
{
public:
    static void SetLogEnable(unsigned long dwtype, bool bLogDataToo, const char* strLogPath);
    static void WriteLog(const char* strMainClassName, const char* strLine);
    static void WriteLogP(const char* strMainClassName, const char* pstrFormat, ...)
        __attribute__((format(printf, 2, 3)));
    // Dumps the bytes: 16 a line with a character column to the text log or console and,
    // under type 2, 64 a line to the hex log, marked with their direction.
    static void WriteLogData(const char* strMainClassName, const char* strLine, const unsigned char* bBuffer,
                             unsigned long dwBufferSize, unsigned char direction);
};
