#pragma once
// Whether a run of characters holds a strong right-to-left character: the letters and other
// strong characters of the Hebrew, Arabic, Syriac, Thaana, NKo, Samaritan and Mandaic
// scripts, their presentation forms, U+200F and nine historic scripts beyond U+FFFF
// (1,575 code points in all). Combining marks, digits, the bidi controls and the Arabic
// letters added to Unicode after this set was fixed are not in it.
//
// Reads only constant data: any thread may call at any time.

#include <cstdint>
#include <cwchar>

// 1 when one of the first count values lies in the set, else 0. Each value is one code
// point; a surrogate pair is two values and never matches. Reading stops at the first hit.
uint16_t TextContainsRTOLChars(const wchar_t* values, unsigned long count);
