#include "GlyphSequence.h"

#include "GlyphFlags.h"
#include "GlyphStrip.h"

#include <algorithm>
#include <initializer_list>

namespace
{
constexpr int DOT_ROWS = 24;
constexpr int MAX_COLUMNS = 24;
constexpr int MARGIN_NOT_SET = _SWFONTINFO::MARGIN_NOT_SET;
// Blank dot rows left between an attached mark and the ink of the cell under or over it.
constexpr int ATTACH_GAP = 2;

// The printer commands of the sequence (ESC/POS).
constexpr unsigned char ESC = 0x1B;
// ESC & y c1 c2, then per character x and its y * x column bytes: define user-defined
// characters c1 to c2, y bytes to a column.
constexpr unsigned char DEFINE_USER_CHARACTERS = '&';
constexpr unsigned char BYTES_PER_COLUMN = 3;  // 24 dots
// ESC % n: select (n = 1) or cancel (n = 0) the user-defined character set; only the
// lowest bit of n counts, so the closing ESC % 0xAA leaves the set cancelled.
constexpr unsigned char SELECT_USER_CHARACTERS = '%';
constexpr unsigned char USER_CHARACTERS_ON = 1;
constexpr unsigned char USER_CHARACTERS_OFF = 0;
constexpr unsigned char SEQUENCE_END = 0xAA;
// Back one cell, so that a combining mark is printed over the previous character.
constexpr unsigned char BACKSPACE = 0x08;
// The code under which the glyph is defined and printed.
constexpr unsigned char WIDE_CHARACTER_CODE = 0x80;  // the 24-dot font
constexpr unsigned char NARROW_CHARACTER_CODE = 0x41;

struct Margins
{
    int L, R, T, B;

    bool IsSet() const
    {
        return L != MARGIN_NOT_SET && R != MARGIN_NOT_SET && T != MARGIN_NOT_SET && B != MARGIN_NOT_SET;
    }
};

Margins Measure(const std::vector<unsigned char>& vecRecord, int iColumns)
{
    Margins m{};
    CalcMarginDataVector(vecRecord, iColumns, m.L, m.R, m.T, m.B);
    return m;
}

// Left: until one blank column remains at the left; right: likewise at the right.
int JustifyShift(const Margins& m, _SWFONT_JUSTIFICATION eJustification)
{
    if (eJustification == SWFONT_JUSTIFY_LEFT && m.L > 1)
        return 1 - m.L;
    if (eJustification == SWFONT_JUSTIFY_RIGHT && m.R > 1)
        return m.R - 1;
    return 0;
}

// A mark above the previous cell moves down, one below it moves up, until ATTACH_GAP blank
// rows remain between them; a mark already that close, or overlapping, stays.
int AttachShift(const Margins& mark, const _SWFONTINFO& previous)
{
    const int iGapAbove = previous.TopMargin + mark.B - DOT_ROWS;
    if (iGapAbove > ATTACH_GAP)
        return ATTACH_GAP - iGapAbove;
    const int iGapBelow = mark.T + previous.BottomMargin - DOT_ROWS;
    if (iGapBelow > ATTACH_GAP)
        return iGapBelow - ATTACH_GAP;
    return 0;
}

bool IsPreviousCellKnown(const _SWFONTINFO& previous)
{
    return Margins{previous.LeftMargin, previous.RightMargin, previous.TopMargin, previous.BottomMargin}.IsSet();
}
}  // namespace

int WriteGlyphSequence(std::vector<unsigned char> vecRecord, uint32_t dwFlags, int iColumns, unsigned char* pOutput,
                       _SWFONTINFO* pMetrics, _SWFONT_JUSTIFICATION eJustification)
{
    if (pOutput == nullptr || iColumns < 1 || iColumns > MAX_COLUMNS ||
        vecRecord.size() != 4 + 3 * static_cast<size_t>(iColumns))
        return -1;

    // The stored header is used as it stands; only a moved strip is measured again.
    Margins m{vecRecord[0], vecRecord[1], vecRecord[2], vecRecord[3]};

    if ((dwFlags & GLYPH_JUSTIFIABLE) != 0) {
        const int iShift = JustifyShift(m, eJustification);
        if (iShift != 0) {
            vecRecord = ShiftH(std::move(vecRecord), iShift, iColumns);
            m = Measure(vecRecord, iColumns);
        }
    }

    const bool bCombining = (dwFlags & GLYPH_COMBINING) != 0;
    if (pMetrics != nullptr && bCombining && (dwFlags & GLYPH_ATTACH_VERTICAL) != 0 && m.IsSet() &&
        IsPreviousCellKnown(*pMetrics)) {
        const int iShift = AttachShift(m, *pMetrics);
        if (iShift != 0) {
            vecRecord = ShiftV(std::move(vecRecord), iShift, iColumns);
            m = Measure(vecRecord, iColumns);
        }
        // From here on the metrics describe the mark and the cell under it together.
        m.L = std::min<int>(m.L, pMetrics->LeftMargin);
        m.R = std::min<int>(m.R, pMetrics->RightMargin);
        m.T = std::min<int>(m.T, pMetrics->TopMargin);
        m.B = std::min<int>(m.B, pMetrics->BottomMargin);
    }

    const unsigned char c = iColumns == MAX_COLUMNS ? WIDE_CHARACTER_CODE : NARROW_CHARACTER_CODE;
    unsigned char* p = pOutput;
    const auto put = [&p](std::initializer_list<unsigned char> bytes) {
        for (unsigned char b : bytes)
            *p++ = b;
    };
    put({ESC, DEFINE_USER_CHARACTERS, BYTES_PER_COLUMN, c, c, static_cast<unsigned char>(iColumns)});
    p = std::copy(vecRecord.begin() + 4, vecRecord.end(), p);
    put({ESC, SELECT_USER_CHARACTERS, USER_CHARACTERS_ON});
    if (bCombining)
        put({BACKSPACE});
    put({c, ESC, SELECT_USER_CHARACTERS, USER_CHARACTERS_OFF, ESC, SELECT_USER_CHARACTERS, SEQUENCE_END});

    if (pMetrics != nullptr) {
        pMetrics->LeftMargin = static_cast<uint8_t>(m.L);
        pMetrics->RightMargin = static_cast<uint8_t>(m.R);
        pMetrics->TopMargin = static_cast<uint8_t>(m.T);
        pMetrics->BottomMargin = static_cast<uint8_t>(m.B);
        pMetrics->Combining = bCombining ? 1 : 0;
        pMetrics->Justifiable = (dwFlags & GLYPH_JUSTIFIABLE) != 0 ? 1 : 0;
    }
    return static_cast<int>(p - pOutput);
}
