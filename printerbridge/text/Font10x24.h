#pragma once
// The 10 x 24 dot bitmap font: Arabic letters, marks and presentation forms, Katakana,
// punctuation, box drawing and a dozen ideographs, 885 code points in all.
// The glyphs are constant data of the library; no font file is read.

#include <cstdint>
#include <vector>

class CFont10x24
{
public:
    // The 34-byte glyph record of the code point and its flags (GlyphFlags.h) in
    // *pdwFlags, which must be valid; an empty vector and flags 0 when the font lacks the
    // code point (also for negative code points and those above U+FFFF). Thread-safe.
    static std::vector<unsigned char> GetBuffer10x24(int32_t iCodePoint, uint32_t* pdwFlags);
};
