/*
 * Copies a NUL-terminated text byte by byte and lets SequenceLength decide whether a well-formed
 * sequence starts at each position. A sequence is copied whole; any other byte becomes one '?' and
 * the scan moves on by one byte.
 */
#include "ModifiedUtf8.h"

namespace
{
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed sequence of at most three bytes at p, or 0.
size_t SequenceLength(const unsigned char* p)
{
    const unsigned char c = p[0];
    if (c >= 0x01 && c <= 0x7F)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return IsContinuation(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // p[2] is read only after p[1] has proved to be a continuation byte, so the terminating
        // NUL stops the reads.
        if (!IsContinuation(p[1]) || !IsContinuation(p[2]))
            return 0;
        if (c == 0xE0 && p[1] < 0xA0)
            return 0;  // overlong
        if (c == 0xED && p[1] >= 0xA0)
            return 0;  // a lone surrogate
        return 3;
    }
    return 0;
}
}  // namespace

namespace ModifiedUtf8
{
std::string Sanitize(const char* strText)
{
    std::string strOut;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(strText);
    while (*p != 0) {
        size_t len = SequenceLength(p);
        if (len == 0) {
            strOut += '?';
            ++p;
        } else {
            strOut.append(reinterpret_cast<const char*>(p), len);
            p += len;
        }
    }
    return strOut;
}
}  // namespace ModifiedUtf8
