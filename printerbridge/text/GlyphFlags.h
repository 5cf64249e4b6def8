#pragma once
// Flags that every font lookup writes beside the glyph record; 0 when the font lacks the
// code point. The values that occur are 0, GLYPH_COMBINING, GLYPH_COMBINING |
// GLYPH_ATTACH_VERTICAL and GLYPH_JUSTIFIABLE.

#include <cstdint>

// A mark printed over the previous cell: the renderer backs up one cell before it.
constexpr uint32_t GLYPH_COMBINING = 0x01;
// Only with GLYPH_COMBINING: the mark may move up or down to within 2 dot rows of the
// previous glyph.
constexpr uint32_t GLYPH_ATTACH_VERTICAL = 0x02;
// The glyph may be shifted sideways until one blank column remains at its left or right.
constexpr uint32_t GLYPH_JUSTIFIABLE = 0x10;
