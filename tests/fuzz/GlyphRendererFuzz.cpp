// The renderer's arguments as Java passes them to GetFontDrawBuffer, and the strip
// operations on records of any size with any shift. Input layout, little-endian, missing
// bytes read as 0:
//   0 character, 4 code page, 8 font width, 12 font height (int32 each);
//   16 options: bit 0 no metrics, bit 1 no output buffer, bits 2-3 the strip width
//      (10, 13, 18, 24); 17 the six metrics bytes; 23 justification, 27 strip shift
//      (int32 each); 31 onwards a glyph record for the strip operations.
// A rendering writes a whole command sequence and nothing past it, or fails with a known
// code and touches neither output nor metrics.

#include "FuzzCheck.h"
#include "text/FntMngr.h"
#include "text/GlyphStrip.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{
constexpr size_t RECORD_OFFSET = 31;
constexpr unsigned char CANARY = 0xA5;
constexpr size_t OUTPUT_SIZE = 128;  // as the native supplies

class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_bytes(data, data + size)
    {
        m_bytes.resize(std::max(size, RECORD_OFFSET));
    }
    int32_t Int(size_t offset) const
    {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value |= uint32_t{m_bytes[offset + i]} << (8 * i);
        return static_cast<int32_t>(value);
    }
    uint8_t Byte(size_t offset) const { return m_bytes[offset]; }
    std::vector<unsigned char> Record() const { return {m_bytes.begin() + RECORD_OFFSET, m_bytes.end()}; }

private:
    std::vector<uint8_t> m_bytes;
};

bool SameMetrics(const _SWFONTINFO& a, const _SWFONTINFO& b) { return memcmp(&a, &b, sizeof a) == 0; }

bool Possible(const _SWFONTINFO& metrics)
{
    const uint8_t margins[] = {metrics.LeftMargin, metrics.RightMargin, metrics.TopMargin, metrics.BottomMargin};
    return std::all_of(std::begin(margins), std::end(margins), [](uint8_t m) { return m < 24; }) ||
           std::all_of(std::begin(margins), std::end(margins), [](uint8_t m) { return m == 255; });
}

void CheckMargins(int L, int R, int T, int B, int iColumns)
{
    if (L == 255 || R == 255 || T == 255 || B == 255) {
        FUZZ_CHECK(L == 255 && R == 255 && T == 255 && B == 255);
        return;
    }
    FUZZ_CHECK(L >= 0 && R >= 0 && L + R < iColumns);
    FUZZ_CHECK(T >= 0 && B >= 0 && T + B < 24);
}

void CheckRendering(const Input& in)
{
    const int iChar = in.Int(0), iCodePage = in.Int(4), iWidth = in.Int(8), iHeight = in.Int(12);
    const uint8_t options = in.Byte(16);
    const auto eJustification = static_cast<_SWFONT_JUSTIFICATION>(in.Int(23));
    _SWFONTINFO metrics;
    metrics.LeftMargin = in.Byte(17);
    metrics.RightMargin = in.Byte(18);
    metrics.TopMargin = in.Byte(19);
    metrics.BottomMargin = in.Byte(20);
    metrics.Combining = in.Byte(21);
    metrics.Justifiable = in.Byte(22);
    const _SWFONTINFO given = metrics;
    _SWFONTINFO* pMetrics = (options & 1) != 0 ? nullptr : &metrics;
    unsigned char output[OUTPUT_SIZE];
    memset(output, CANARY, sizeof output);
    unsigned char* pOutput = (options & 2) != 0 ? nullptr : output;

    const int iResult =
        CFntMngr::GetFontDrawBuffer(iChar, iCodePage, iWidth, iHeight, pOutput, pMetrics, eJustification);
    const bool bAvailable = CFntMngr::CharAvailable(iChar, iCodePage, iWidth, iHeight);
    FUZZ_CHECK(bAvailable == (CFntMngr::GetFontDrawBuffer(iChar, iCodePage, iWidth, iHeight, nullptr, nullptr,
                                                          SWFONT_JUSTIFY_NONE) > 0));
    if (iResult < 0) {
        FUZZ_CHECK(iResult >= -4);
        FUZZ_CHECK(!bAvailable);
        FUZZ_CHECK(SameMetrics(metrics, given));
        for (unsigned char b : output)
            FUZZ_CHECK(b == CANARY);
        return;
    }
    FUZZ_CHECK(bAvailable && iHeight == 24 && CFntMngr::IsFontWidthSupported(iWidth));
    if (pOutput == nullptr) {
        FUZZ_CHECK(iResult == 4 + 3 * iWidth);
        FUZZ_CHECK(SameMetrics(metrics, given));
        return;
    }
    FUZZ_CHECK(iResult == 16 + 3 * iWidth || iResult == 17 + 3 * iWidth);
    FUZZ_CHECK(iResult <= GLYPH_SEQUENCE_MAX_SIZE);
    FUZZ_CHECK(output[0] == 0x1B && output[1] == 0x26 && output[5] == iWidth);
    for (size_t i = static_cast<size_t>(iResult); i < sizeof output; ++i)
        FUZZ_CHECK(output[i] == CANARY);
    if (pMetrics != nullptr) {
        // Margins that no rendering leaves (in any font: 24 or more, but not 255) are
        // merged into the result as they are.
        if (Possible(given))
            CheckMargins(metrics.LeftMargin, metrics.RightMargin, metrics.TopMargin, metrics.BottomMargin, iWidth);
        FUZZ_CHECK(metrics.Combining <= 1 && metrics.Justifiable <= 1);
        FUZZ_CHECK((iResult == 17 + 3 * iWidth) == (metrics.Combining == 1));
    }
}

void CheckStrip(const Input& in)
{
    static const int kWidths[] = {10, 13, 18, 24};
    const int iColumns = kWidths[(in.Byte(16) >> 2) & 3];
    const int iShift = in.Int(27);
    const std::vector<unsigned char> record = in.Record();
    const size_t dwHeld = record.size() < 4 ? 0 : std::min<size_t>((record.size() - 4) / 3, iColumns);
    for (const bool bVertical : {false, true}) {
        const std::vector<unsigned char> moved =
            bVertical ? ShiftV(record, iShift, iColumns) : ShiftH(record, iShift, iColumns);
        FUZZ_CHECK(moved.size() == record.size());
        // The header and whatever lies beyond the columns held stay as they were.
        FUZZ_CHECK(std::equal(record.begin(), record.begin() + std::min<size_t>(4, record.size()), moved.begin()));
        FUZZ_CHECK(std::equal(record.begin() + std::min(record.size(), 4 + 3 * dwHeld), record.end(),
                              moved.begin() + std::min(record.size(), 4 + 3 * dwHeld)));
        int L = 0, R = 0, T = 0, B = 0;
        CalcMarginDataVector(moved, iColumns, L, R, T, B);
        CheckMargins(L, R, T, B, static_cast<int>(dwHeld));
        const int64_t lLimit = bVertical ? 24 : static_cast<int64_t>(dwHeld);
        if (iShift <= -lLimit || iShift >= lLimit)
            FUZZ_CHECK(L == 255);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Input in(data, size);
    CheckRendering(in);
    CheckStrip(in);
    return 0;
}
