#pragma once
// The discovery library's logger. It writes the printer library's line format (one file
// per line opened, appended to and closed; deleted once a line takes it past 5 MiB), but
// only to one file, "RE_DEZUDuzIzeve.log", in a folder that it neither tests nor creates.
// Type 0 is off, 2 writes to the file, 1 prints each line on standard output; nothing is
// written unless the enable flag is set too.
//
// The texts logged through it are a contract with existing log readers, as the printer
// library's are (printerbridge/CLog.h): " Device informations not complete... skip it" stays
// as it is.
//
// Texts and lines are built in 260-character buffers; longer ones are cut. All operations
// may run on any thread: one lock keeps every line whole and the shared file handle sound.
// No failure reaches the caller.

#include "printerbridge/LogFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

class CCLog
{
public:
    static constexpr size_t BUFFER_SIZE = 260;
    static constexpr size_t PATH_SIZE = 1024;

    static void SetLogEnable(uint32_t dwtype, bool bLogDataToo, const char* strLogPath);
    static void WriteLog(const char* strMainClassName, const char* strLine);
    static void WriteLogP(const char* strMainClassName, const char* pstrFormat, ...)
        __attribute__((format(printf, 2, 3)));

private:
    static void WriteLogLocked(const char* strMainClassName, const char* strLine);

    static uint32_t m_dwLogType;
    static bool m_bLogDataToo;
    static char m_strLogFullPath[PATH_SIZE];
    static LogFile::File m_TextFile;
};
