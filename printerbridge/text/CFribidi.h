#pragma once
// Puts a line of text cells from logical order (as stored) into visual order (left to right
// on paper), with GNU FriBidi's implementation of the Unicode bidirectional algorithm.
//
// Cells always move whole: the character in the low 16 bits is never replaced (brackets
// are not mirrored, Arabic is not shaped) and bits 16 to 63 stay with their character.
// Nothing is reported: when FriBidi fails, or the line is longer than FriBidi can index,
// or memory runs out, the cells concerned stay as they were.
//
// No shared data: any thread may call at any time.

#include "TextTypes.h"

#include <cstdint>

class CCFribidi
{
public:
    // The whole line is one paragraph whose direction comes from its first strong
    // character (left to right when there is none). Trailing U+0000 and U+0015 cells take
    // no part and stay at the end.
    static void ReverseTextRWC(TextCell* pCells, uint64_t n);

    // Words and separators keep their places; only a word of two or more characters that
    // holds a right-to-left character is reordered, as a paragraph of its own.
    static void ReverseTextRWCWordMode(TextCell* pCells, uint64_t n);

    // U+0000, space, ! # $ % & ' ( ) * , / : ; < = > ? @ [ \ ] { }
    static bool IsWordSeparator(uint16_t wChar);
};
