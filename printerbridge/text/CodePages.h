#pragma once
// The code pages the glyph renderer works with: Arabic, Farsi, Hebrew, Japanese Katakana
// and Chinese ones. A number is only accepted or refused; the renderer takes its
// characters as Unicode code points whatever the code page.
//
// Reads only constant data: any thread may call at any time.

#include <cstdint>

bool IsCPSupported(int32_t iCodePage);
