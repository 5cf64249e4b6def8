#pragma once
// How every transport writes a buffer: in passes of at most its largest chunk, each pass
// going on where the last one stopped (a short pass moves on by what it moved). A pass
// that moves nothing (one that raised the error flag, or moved no byte while some were left) is
// tried again from the same place; after MAX_EMPTY_PASSES of them in a row the write gives
// up and reports what went out before. A transport may also stop at the first, and may hand
// a buffer shorter than one chunk to a single pass (ShortBuffer::OneCall).
//
// Shared by every system's transports; it knows nothing of devices, logs nothing and
// touches nothing but the error flag.

namespace WriteInPasses
{
constexpr int MAX_EMPTY_PASSES = 3;

// What a transport does in a pass and around it.
class Passes
{
public:
    // Writes one chunk, with the flag cleared before; returns the bytes moved and sets
    // *dwErr on a hard failure.
    virtual unsigned long WritePass(const unsigned char* pBytes, unsigned long dwCount, unsigned long* dwErr) = 0;
    // A pass moved nothing; iInRow counts such passes in a row, from 1. Returns whether the
    // write may go on (it gives up after MAX_EMPTY_PASSES whatever this says).
    virtual bool OnEmptyPass(unsigned long dwMoved, unsigned long dwErr, int iInRow) { return true; }
    // The write gives up after MAX_EMPTY_PASSES empty passes in a row.
    virtual void OnGivingUp() {}
    // After each pass that does not end the write by failing: what it moved and the total.
    virtual void OnPassDone(unsigned long dwMoved, unsigned long dwTotal, unsigned long dwLength) {}

protected:
    ~Passes() = default;
};

// What a write does with a buffer shorter than one chunk.
enum class ShortBuffer
{
    InPasses,  // as with any other: in passes, repeated and reported through the hooks
    OneCall,   // one WritePass, whose result is the write's: no repeat, no hook
};

// Makes at least one pass (a write of nothing makes one pass of nothing). Returns the
// bytes moved by all passes; *dwErr stays as the last pass left it.
unsigned long Write(Passes& passes, const unsigned char* pBuffer, unsigned long dwLength, unsigned long dwMaxChunk,
                    unsigned long* dwErr, ShortBuffer shortBuffer = ShortBuffer::InPasses);
}  // namespace WriteInPasses
