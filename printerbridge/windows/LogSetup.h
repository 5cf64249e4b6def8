#pragma once
// What the Windows log set-up native needs of the logger beyond the shared interface.

#include <string>
#include <vector>

// Sets the logger up as CCLog::SetLogEnable does and writes the banner's texts under
// strNative's name, in one hold of the logger's lock, but only while no line has been
// written to the log file since the last set-up (whether or not its folder could be
// prepared); true when it did. Once a line has been, Java's further set-ups are ignored until
// the library is loaded again. Of file set-ups at the same moment, the first thus writes its
// banner as the file's first line before the next one looks, and the others change nothing.
bool SetLogEnableBeforeFirstFileLine(unsigned long dwtype, bool bLogDataToo, const char* strLogPath,
                                     const char* strNative, const std::vector<std::string>& banner);
