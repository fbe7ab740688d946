// Measuring speed of the fonts: ASCII (table lookups), UTF-8 CJK (decoding and
// the advance cache) and character-length walks, per byte.
#include <benchmark/benchmark.h>

#include <string>

#include "tolvik/tvkfont_internal.h"

static std::string ascii_line(size_t n) {
    std::string s;
    const char* words = "the quick brown fox\tjumps over the lazy dog ";
    while (s.size() < n) s += words;
    s.resize(n);
    return s;
}

static std::string cjk_line(size_t n) {
    std::string s;
    while (s.size() < n) s += "\xE4\xB8\xAD\xE6\x96\x87 text ";
    s.resize(n - n % 3);
    return s;
}

static void measure_font(benchmark::State& state, const char* family, const std::string& text) {
    PLOGFONT f = CreateLogFontByName(family, 16);
    if (!f) {
        state.SkipWithError("font not available");
        return;
    }
    for (auto _ : state) {
        TvkTextExtent e = tvk_font_measure(f, text.data(), (int)text.size(), 0, nullptr, nullptr);
        benchmark::DoNotOptimize(e);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    DestroyLogFont(f);
}

static void BM_MeasureAsciiTestFont(benchmark::State& s) { measure_font(s, "test-utf8", ascii_line(s.range(0))); }
static void BM_MeasureAsciiDejaVu(benchmark::State& s) { measure_font(s, "DejaVu Sans", ascii_line(s.range(0))); }
static void BM_MeasureCjkWenQuanYi(benchmark::State& s) {
    measure_font(s, "WenQuanYi Micro Hei", cjk_line(s.range(0)));
}
BENCHMARK(BM_MeasureAsciiTestFont)->Arg(80)->Arg(4096);
BENCHMARK(BM_MeasureAsciiDejaVu)->Arg(80)->Arg(4096);
BENCHMARK(BM_MeasureCjkWenQuanYi)->Arg(80)->Arg(4096);

static void BM_CharLenWalkUtf8(benchmark::State& state) {
    PLOGFONT f = CreateLogFontByName("test-utf8", 16);
    std::string text = cjk_line(4096);
    for (auto _ : state) {
        int n = 0;
        for (int i = 0; i < (int)text.size();) {
            int l = GetFirstMCharLen(f, text.data() + i, (int)text.size() - i);
            i += l > 0 ? l : 1;
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    DestroyLogFont(f);
}
BENCHMARK(BM_CharLenWalkUtf8);
