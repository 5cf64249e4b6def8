#pragma once
// Renders a character that the printer cannot print by itself into the command sequence
// that defines it as a user-defined character and prints it (see GlyphSequence.h), drawn
// from the built-in fonts: 24 dots high and 10, 13, 18 or 24 dots wide.
//
// Failures are negative results, checked in this order: -2 height not 24, -3 code page not
// supported, -4 width not supported, -1 no glyph for the character. On a failure nothing is
// written and the metrics stay as they were.
//
// No shared data: any thread may call. The metrics and the output belong to the caller.

#include "GlyphSequence.h"
#include "TextTypes.h"

class CFntMngr
{
public:
    // The output must hold GLYPH_SEQUENCE_MAX_SIZE bytes. Returns the number of bytes
    // written; with a null output only the size of the glyph record (4 + 3 x width), and
    // the metrics are left alone. pMetrics may be null.
    static int GetFontDrawBuffer(int iChar, int iCodePage, int iFontWidth, int iFontHeight, unsigned char* pOutput,
                                 _SWFONTINFO* pMetrics, _SWFONT_JUSTIFICATION eJustification);

    // True when GetFontDrawBuffer can render the character in that font and code page.
    static bool CharAvailable(int iChar, int iCodePage, int iFontWidth, int iFontHeight);

    // 10, 13, 18 and 24.
    static bool IsFontWidthSupported(int iFontWidth);
};
