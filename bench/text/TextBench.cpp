// The text paths natively, against what the machine allows:
// - reorder: CCFribidi::ReverseTextRWC on a 40-character receipt line and a 4,000-character
//   line against a direct fribidi_log2vis call on the same characters with its arrays made
//   beforehand; word mode against direct fribidi_log2vis calls on the line's words that
//   hold right-to-left characters, split beforehand.
// - glyph: CFntMngr::GetFontDrawBuffer per glyph, over every glyph of a font in turn.
// - lookup: the bisecting glyph lookup in tables of 8 entries up to the largest font, and
//   each font's lookup across all code points U+0000 to U+FFFF (most of them misses).

#include "DirectReorder.h"
#include "ReceiptLine.h"
#include "text/CFribidi.h"
#include "text/FntMngr.h"
#include "text/FontGlyphTables.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int CODE_PAGE_ARABIC = 1256;

void LineLengths(benchmark::internal::Benchmark* b) { b->Arg(40)->Arg(4000); }

void BM_ReorderDirect(benchmark::State& state)
{
    const std::vector<TextCell> cells = LineCells(static_cast<size_t>(state.range(0)));
    DirectLine line(cells.data(), cells.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(line.Reorder());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReorderDirect)->Name("reorder/direct")->Apply(LineLengths);

// Each iteration reorders a fresh copy of the line, as the native does with Java's array.
void BM_ReorderNative(benchmark::State& state)
{
    const std::vector<TextCell> logical = LineCells(static_cast<size_t>(state.range(0)));
    std::vector<TextCell> cells(logical.size());
    for (auto _ : state) {
        std::copy(logical.begin(), logical.end(), cells.begin());
        CCFribidi::ReverseTextRWC(cells.data(), cells.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReorderNative)->Name("reorder/native")->Apply(LineLengths);

void BM_ReorderWordsDirect(benchmark::State& state)
{
    std::vector<DirectLine> words = RightToLeftWords(LineCells(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        for (auto& word : words)
            benchmark::DoNotOptimize(word.Reorder());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReorderWordsDirect)->Name("reorder_words/direct")->Apply(LineLengths);

void BM_ReorderWordsNative(benchmark::State& state)
{
    const std::vector<TextCell> logical = LineCells(static_cast<size_t>(state.range(0)));
    std::vector<TextCell> cells(logical.size());
    for (auto _ : state) {
        std::copy(logical.begin(), logical.end(), cells.begin());
        CCFribidi::ReverseTextRWCWordMode(cells.data(), cells.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReorderWordsNative)->Name("reorder_words/native")->Apply(LineLengths);

const GlyphTable& FontOfWidth(int iWidth)
{
    switch (iWidth) {
    case 10:
        return g_Font10x24Glyphs;
    case 13:
        return g_Font13x24Glyphs;
    case 18:
        return g_Font18x24Glyphs;
    default:
        return g_Font24x24Glyphs;
    }
}

void FontWidths(benchmark::internal::Benchmark* b) { b->Arg(10)->Arg(13)->Arg(18)->Arg(24); }

// Every glyph of the font in turn, with the metrics carried from one glyph to the next as
// along a printed line.
void BM_GlyphNative(benchmark::State& state)
{
    const int iWidth = static_cast<int>(state.range(0));
    const GlyphTable& table = FontOfWidth(iWidth);
    unsigned char output[GLYPH_SEQUENCE_MAX_SIZE];
    _SWFONTINFO metrics;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CFntMngr::GetFontDrawBuffer(table.pEntries[i].iCodePoint, CODE_PAGE_ARABIC, iWidth, 24,
                                                             output, &metrics, SWFONT_JUSTIFY_NONE));
        if (++i == table.nCount)
            i = 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_GlyphNative)->Name("glyph/native")->Apply(FontWidths);

// The bisecting lookup in the first n entries of the largest font's table (0: all of them),
// each of them looked up in turn; the counter log2_n lets the report set the time against
// the depth of the search.
void BM_LookupTableSize(benchmark::State& state)
{
    const GlyphTable& full = g_Font10x24Glyphs;
    const size_t n = state.range(0) == 0 ? full.nCount : std::min(static_cast<size_t>(state.range(0)), full.nCount);
    const GlyphTable table{full.pEntries, n, full.pRecords, full.nRecordSize};
    uint32_t dwFlags = 0;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LookupGlyph(table, table.pEntries[i].iCodePoint, &dwFlags));
        if (++i == n)
            i = 0;
    }
    state.counters["entries"] = static_cast<double>(n);
    state.counters["log2_n"] = std::log2(static_cast<double>(n));
}
BENCHMARK(BM_LookupTableSize)->Name("lookup/table_size")->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Arg(0);

// What CharAvailable pays for a character of the Basic Multilingual Plane on average: one
// lookup for every code point U+0000 to U+FFFF.
void BM_LookupAllCodePoints(benchmark::State& state)
{
    const int iWidth = static_cast<int>(state.range(0));
    int32_t iCodePoint = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CFntMngr::CharAvailable(iCodePoint, CODE_PAGE_ARABIC, iWidth, 24));
        iCodePoint = (iCodePoint + 1) & 0xFFFF;
    }
    state.counters["entries"] = static_cast<double>(FontOfWidth(iWidth).nCount);
}
BENCHMARK(BM_LookupAllCodePoints)->Name("lookup/all_code_points")->Apply(FontWidths);
}  // namespace

BENCHMARK_MAIN();
