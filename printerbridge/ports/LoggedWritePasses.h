#pragma once
// The write passes of the Linux TCP and serial ports, which log the end of each pass and
// their giving up alike, under "Write". Each port writes its chunk and reports a failed
// pass in its own words.

#include "WriteInPasses.h"

class LoggedWritePasses : public WriteInPasses::Passes
{
protected:
    ~LoggedWritePasses() = default;

    void OnGivingUp() override;
    void OnPassDone(unsigned long dwMoved, unsigned long dwTotal, unsigned long dwLength) override;
};
