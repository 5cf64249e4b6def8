/*
 * Gives the TCP and serial ports' write passes their shared log lines, both under "Write".
 */
#include "LoggedWritePasses.h"

#include "CLog.h"

// The count logged is the fixed limit MAX_EMPTY_PASSES.
void LoggedWritePasses::OnGivingUp()
{
    CCLog::WriteLogP("Write", "There have been %d consecutive write errors, exiting", WriteInPasses::MAX_EMPTY_PASSES);
}

void LoggedWritePasses::OnPassDone(unsigned long dwMoved, unsigned long dwTotal, unsigned long dwLength)
{
    CCLog::WriteLogP("Write", "Bytes written in the last pass %lu, for a total of %lu/%lu", dwMoved, dwTotal, dwLength);
}
