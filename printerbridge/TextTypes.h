#pragma once
// Types that travel between the text natives and the text rendering code.

#include <cstdint>

// One character of a line as Java hands it over: the low 16 bits are a UTF-16 code unit,
// the upper 48 bits belong to the caller and move with their character, never read.
typedef uint64_t TextCell;

constexpr TextCell TEXT_CELL_CHAR_MASK = 0xFFFF;

// Margins of the cell printed last on the current line, kept by Java between calls as a
// 6-byte array in this order. 255 in a margin means "not set".
struct _SWFONTINFO
{
    uint8_t LeftMargin;
    uint8_t RightMargin;
    uint8_t TopMargin;
    uint8_t BottomMargin;
    uint8_t Combining;
    uint8_t Justifiable;

    static constexpr uint8_t MARGIN_NOT_SET = 255;

    _SWFONTINFO() { Empty(); }

    void Empty()
    {
        LeftMargin = RightMargin = TopMargin = BottomMargin = MARGIN_NOT_SET;
        Combining = Justifiable = 0;
    }
};
static_assert(sizeof(_SWFONTINFO) == 6, "_SWFONTINFO is exchanged with Java byte for byte");

// Where a justifiable glyph goes; any other value acts like SWFONT_JUSTIFY_NONE.
enum _SWFONT_JUSTIFICATION : int32_t
{
    SWFONT_JUSTIFY_NONE = 0,
    SWFONT_JUSTIFY_LEFT = 1,
    SWFONT_JUSTIFY_RIGHT = 2,
};
