/*
 * Sends a buffer in passes of at most dwMaxPass bytes until all of it is sent, a pass sets the
 * error flag, or passes repeatedly move nothing.
 */
#include "WriteInPasses.h"

#include <algorithm>

namespace
{
constexpr int MAX_EMPTY_PASSES = 3;
}

unsigned long WriteInPasses(const unsigned char* pBuffer, unsigned long dwLength, unsigned long dwMaxPass,
                            unsigned long* dwErr, const WritePass& fnPass)
{
    unsigned long dwPosition = 0;
    int iEmptyPasses = 0;
    while (dwPosition < dwLength) {
        // For example, 10 bytes with dwMaxPass 4 go as passes of 4, 4 and then 2.
        const unsigned long dwSent = fnPass(pBuffer + dwPosition, std::min(dwMaxPass, dwLength - dwPosition), dwErr);
        if (*dwErr != 0)
            break;
        if (dwSent == 0) {
            if (++iEmptyPasses == MAX_EMPTY_PASSES)
                break;
            continue;
        }
        // Any progress resets the count, so only consecutive empty passes end the write.
        iEmptyPasses = 0;
        dwPosition += dwSent;
    }
    return dwPosition;
}
