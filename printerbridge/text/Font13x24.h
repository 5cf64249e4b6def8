#pragma once
// The 13 x 24 dot bitmap font: the same 885 code points as the 10- and 18-dot fonts.
// The glyphs are constant data of the library; no font file is read.

#include <cstdint>
#include <vector>

class CFont13x24
{
public:
    // The 43-byte glyph record of the code point and its flags (GlyphFlags.h) in
    // *pdwFlags, which must be valid; an empty vector and flags 0 when the font lacks the
    // code point (also for negative code points and those above U+FFFF). Thread-safe.
    static std::vector<unsigned char> GetBuffer13x24(int32_t iCodePoint, uint32_t* pdwFlags);
};
