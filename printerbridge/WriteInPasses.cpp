/*
 * Runs the pass loop that every transport shares. It takes at most dwMaxChunk bytes per pass from
 * the first byte not yet sent, counts failed passes in a row, and calls the transport's hooks in a
 * fixed order.
 */
#include "WriteInPasses.h"

namespace WriteInPasses
{
unsigned long Write(Passes& passes, const unsigned char* pBuffer, unsigned long dwLength, unsigned long dwMaxChunk,
                    unsigned long* dwErr, ShortBuffer shortBuffer)
{
    // Only a buffer strictly shorter than one chunk takes the single call; one exactly dwMaxChunk
    // long still loops.
    if (shortBuffer == ShortBuffer::OneCall && dwLength < dwMaxChunk) {
        *dwErr = 0;
        return passes.WritePass(pBuffer, dwLength, dwErr);
    }
    unsigned long dwTotal = 0;
    int iEmptyInRow = 0;
    do {
        *dwErr = 0;
        const unsigned long dwLeft = dwLength - dwTotal;
        const unsigned long dwChunk = dwLeft < dwMaxChunk ? dwLeft : dwMaxChunk;
        const unsigned long dwMoved = passes.WritePass(pBuffer + dwTotal, dwChunk, dwErr);
        // A flagged pass counts as empty even if it moved bytes; those bytes are not added to
        // dwTotal, so the retry sends them again.
        if (*dwErr != 0 || (dwMoved == 0 && dwLeft > 0)) {
            ++iEmptyInRow;
            const bool bGoOn = passes.OnEmptyPass(dwMoved, *dwErr, iEmptyInRow);
            // OnEmptyPass runs before this check, so on the third empty pass it is called and then
            // OnGivingUp, whatever it returned.
            if (iEmptyInRow == MAX_EMPTY_PASSES) {
                passes.OnGivingUp();
                return dwTotal;
            }
            if (!bGoOn)
                return dwTotal;
        } else {
            dwTotal += dwMoved;
            iEmptyInRow = 0;
        }
        passes.OnPassDone(dwMoved, dwTotal, dwLength);
    } while (dwTotal < dwLength);
    return dwTotal;
}
}  // namespace WriteInPasses
