#pragma once
// Turns one glyph record into the printer command sequence that defines it as a
// user-defined character and prints it at once:
//
//   ESC & 3 c c W, the 3W strip bytes, ESC % 1, [BS,] c, ESC % 0, ESC % 0xAA
//
// with c = 0x80 for a 24-column glyph and 0x41 otherwise; the backspace comes before a
// combining mark, so that the mark is printed over the previous cell.
//
// Before the strip goes out, a justifiable glyph may be moved sideways and a combining mark
// that may attach vertically is moved to within 2 dot rows of the previous cell, whose
// margins the caller's metrics hold; the metrics then receive the margins of what was
// printed for the next character of the line.
//
// No shared data: any thread may call. The metrics and the output belong to the caller.

#include "TextTypes.h"

#include <cstdint>
#include <vector>

// The longest sequence: a combining mark 24 columns wide.
constexpr int GLYPH_SEQUENCE_MAX_SIZE = 17 + 3 * 24;

// Writes the sequence into pOutput, which must hold GLYPH_SEQUENCE_MAX_SIZE bytes, and
// returns its length: 16 + 3W, or 17 + 3W with the backspace. pMetrics may be null: then
// no mark is attached and nothing is recorded. A null output, or a record that does not
// hold exactly iColumns columns, or more than 24, is refused with -1 and nothing is written.
int WriteGlyphSequence(std::vector<unsigned char> vecRecord, uint32_t dwFlags, int iColumns, unsigned char* pOutput,
                       _SWFONTINFO* pMetrics, _SWFONT_JUSTIFICATION eJustification);
