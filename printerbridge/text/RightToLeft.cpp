#include "RightToLeft.h"

#include <algorithm>
#include <iterator>

namespace
{
struct CodePointRange
{
    int32_t iFirst;
    int32_t iLast;
};

// Sorted and disjoint, both ends included.
// A table, laid out by hand.
// clang-format off
constexpr CodePointRange kRightToLeft[] = {
    // Hebrew
    {0x05BE, 0x05BE}, {0x05C0, 0x05C0}, {0x05C3, 0x05C3}, {0x05C6, 0x05C6}, {0x05D0, 0x05EA}, {0x05F0, 0x05F4},
    // Arabic
    {0x0608, 0x0608}, {0x060B, 0x060B}, {0x060D, 0x060D}, {0x061B, 0x061B}, {0x061E, 0x064A}, {0x066D, 0x066F},
    {0x0671, 0x06D5}, {0x06E5, 0x06E6}, {0x06EE, 0x06EF}, {0x06FA, 0x06FF},
    // Syriac
    {0x0700, 0x070D}, {0x0710, 0x0710}, {0x0712, 0x072F}, {0x074D, 0x074F},
    // Arabic Supplement
    {0x0750, 0x077F},
    // Thaana
    {0x0780, 0x07A5}, {0x07B1, 0x07B1},
    // NKo
    {0x07C0, 0x07EA}, {0x07F4, 0x07F5}, {0x07FA, 0x07FA},
    // Samaritan
    {0x0800, 0x0815}, {0x081A, 0x081A}, {0x0824, 0x0824}, {0x0828, 0x0828}, {0x0830, 0x083E},
    // Mandaic
    {0x0840, 0x0858}, {0x085E, 0x085E},
    // RIGHT-TO-LEFT MARK
    {0x200F, 0x200F},
    // Hebrew presentation forms
    {0xFB1D, 0xFB1D}, {0xFB1F, 0xFB28}, {0xFB2A, 0xFB36}, {0xFB38, 0xFB3C}, {0xFB3E, 0xFB3E}, {0xFB40, 0xFB41},
    {0xFB43, 0xFB44}, {0xFB46, 0xFB4F},
    // Arabic Presentation Forms-A
    {0xFB50, 0xFBC1}, {0xFBD3, 0xFD3D}, {0xFD50, 0xFD8F}, {0xFD92, 0xFDC7}, {0xFDF0, 0xFDFC},
    // Arabic Presentation Forms-B
    {0xFE70, 0xFE74}, {0xFE76, 0xFEFC},
    // Cypriot Syllabary
    {0x10800, 0x10805}, {0x10808, 0x10808}, {0x1080A, 0x10835}, {0x10837, 0x10838}, {0x1083C, 0x1083C},
    {0x1083F, 0x1083F},
    // Imperial Aramaic
    {0x10840, 0x10855}, {0x10857, 0x1085F},
    // Phoenician
    {0x10900, 0x1091B},
    // Lydian
    {0x10920, 0x10939}, {0x1093F, 0x1093F},
    // Kharoshthi
    {0x10A00, 0x10A00}, {0x10A10, 0x10A13}, {0x10A15, 0x10A17}, {0x10A19, 0x10A33}, {0x10A40, 0x10A47},
    {0x10A50, 0x10A58},
    // Old South Arabian
    {0x10A60, 0x10A7F},
    // Avestan
    {0x10B00, 0x10B35},
    // Inscriptional Parthian
    {0x10B40, 0x10B55}, {0x10B58, 0x10B5F},
    // Inscriptional Pahlavi
    {0x10B60, 0x10B72}, {0x10B78, 0x10B7F},
};
// clang-format on

bool IsRightToLeft(int32_t iCodePoint)
{
    // The first range that ends at or after the code point is the only one that can hold it.
    const auto* pRange = std::lower_bound(std::begin(kRightToLeft), std::end(kRightToLeft), iCodePoint,
                                          [](const CodePointRange& range, int32_t i) { return range.iLast < i; });
    return pRange != std::end(kRightToLeft) && pRange->iFirst <= iCodePoint;
}
}  // namespace

uint16_t TextContainsRTOLChars(const wchar_t* values, unsigned long count)
{
    if (values == nullptr)
        return 0;
    for (unsigned long i = 0; i < count; ++i) {
        if (IsRightToLeft(static_cast<int32_t>(values[i])))
            return 1;
    }
    return 0;
}
