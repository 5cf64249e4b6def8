#pragma once
// Operations on a glyph record: a 4-byte margin header (blank columns at the left and at
// the right, blank dot rows at the top and at the bottom) followed by W columns of 3 bytes.
// A column read as one 24-bit value has the top dot row in bit 23 and the bottom one in
// bit 0.
//
// Only the whole columns that the record holds, up to W, are read or written, so a short
// record is never read past its end. The header is never read; the shifts copy it
// unchanged and leave it to the caller to measure the moved strip again.
//
// Pure functions: any thread may call at any time.

#include <vector>

// Moves the glyph iShift columns to the right (positive) or to the left (negative). Columns
// pushed past an edge are lost and blank ones come in from the other side.
std::vector<unsigned char> ShiftH(std::vector<unsigned char> vecRecord, int iShift, int iColumns);

// Moves every column iShift dot rows up (positive) or down (negative). Dots pushed past the
// top or bottom row are lost and blank rows come in from the other side.
std::vector<unsigned char> ShiftV(std::vector<unsigned char> vecRecord, int iShift, int iColumns);

// Measures the blank columns at the left (L) and right (R) and the blank dot rows at the
// top (T) and bottom (B) of the strip; 255 in all four when the strip is blank.
void CalcMarginDataVector(const std::vector<unsigned char>& vecRecord, int iColumns, int& L, int& R, int& T, int& B);
