#include "CodePages.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr int32_t kSupportedCodePages[] = {
    1256,   // Arabic (Windows)
    864,    // Arabic (IBM PC)
    720,    // Arabic (DOS)
    1098,   // Farsi (IBM PC)
    862,    // Hebrew (DOS)
    1255,   // Hebrew (Windows)
    290,    // Japanese Katakana (IBM EBCDIC)
    20290,  // Japanese Katakana extended (IBM EBCDIC, Windows number)
    932,    // Japanese (Shift JIS)
    936,    // Simplified Chinese (GBK)
    54936,  // Simplified Chinese (GB 18030)
};
}  // namespace

bool IsCPSupported(int32_t iCodePage)
{
    return std::find(std::begin(kSupportedCodePages), std::end(kSupportedCodePages), iCodePage) !=
           std::end(kSupportedCodePages);
}
