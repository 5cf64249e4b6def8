#pragma once
// How a Windows transport's Write goes in passes (WriteInPasses): a pass that raises the
// error flag ends the write at once, with the bytes of the passes before it as the count; a
// pass that moves nothing without raising it is repeated from the same position, three
// times in a row at most. Each transport writes its chunk in its own WritePass.

#include "WriteInPasses.h"

class WindowsWritePasses : public WriteInPasses::Passes
{
protected:
    ~WindowsWritePasses() = default;

    bool OnEmptyPass(unsigned long, unsigned long dwErr, int) override { return dwErr == 0; }
};
