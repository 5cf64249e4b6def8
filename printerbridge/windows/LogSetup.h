#pragma once
// What the Windows log set-up native needs of the logger beyond the shared interface.

// Sets the logger up as CCLog::SetLogEnable does, but only while no line has been written to
// the log file since the last set-up (whether or not its folder could be prepared); true when
// it did. Once a line has been, Java's further set-ups are ignored until the library is
// loaded again.
bool SetLogEnableBeforeFirstFileLine(unsigned long dwtype, bool bLogDataToo, const char* strLogPath);
