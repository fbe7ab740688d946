// Measuring speed of the fonts: ASCII (table lookups), UTF-8 CJK (decoding and
// the advance cache: two repeated ideographs, and ideographs at random over
// the whole CJK block as a document has them) and character-length walks, per
// byte; and the opening of a FreeType font.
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

// Ideographs at random from U+4E00..U+9FA5 with a few ASCII words between them.
static std::string cjk_random_line(size_t n) {
    std::string s;
    uint32_t r = 12345;
    while (s.size() + 3 <= n) {
        r = r * 1664525u + 1013904223u;
        if ((r >> 28) == 0 && s.size() + 6 <= n) {
            s += " text ";
            continue;
        }
        uint32_t cp = 0x4E00 + (r >> 8) % (0x9FA5 - 0x4E00);
        s += (char)(0xE0 | (cp >> 12));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
    return s;
}

static void measure_font(benchmark::State& state, const char* family, const std::string& text) {
    PLOGFONT f = CreateLogFontByName(family, 16);
    if (!f) {
        state.SkipWithError("font not available");
        return;
    }
    // Once untimed, so that the figures are of warm caches (the first sight of
    // thousands of ideographs loads each glyph's advance from FreeType).
    tvk_font_measure(f, text.data(), (int)text.size(), 0, nullptr, nullptr);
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
static void BM_MeasureCjkRandomWenQuanYi(benchmark::State& s) {
    measure_font(s, "WenQuanYi Micro Hei", cjk_random_line(s.range(0)));
}
// DejaVu Sans has no ideographs: every one is the face's missing glyph.
static void BM_MeasureCjkRandomDejaVu(benchmark::State& s) { measure_font(s, "DejaVu Sans", cjk_random_line(s.range(0))); }
BENCHMARK(BM_MeasureAsciiTestFont)->Arg(80)->Arg(4096);
BENCHMARK(BM_MeasureAsciiDejaVu)->Arg(80)->Arg(4096);
BENCHMARK(BM_MeasureCjkWenQuanYi)->Arg(80)->Arg(4096);
BENCHMARK(BM_MeasureCjkRandomWenQuanYi)->Arg(1 << 20);
BENCHMARK(BM_MeasureCjkRandomDejaVu)->Arg(1 << 20);

static void char_len_walk(benchmark::State& state, const char* family, const std::string& text) {
    PLOGFONT f = CreateLogFontByName(family, 16);
    if (!f) {
        state.SkipWithError("font not available");
        return;
    }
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
static void BM_CharLenWalkUtf8(benchmark::State& s) { char_len_walk(s, "test-utf8", cjk_line(4096)); }
static void BM_CharLenWalkCjkRandomDejaVu(benchmark::State& s) { char_len_walk(s, "DejaVu Sans", cjk_random_line(1 << 20)); }
BENCHMARK(BM_CharLenWalkUtf8);
BENCHMARK(BM_CharLenWalkCjkRandomDejaVu);

// Opening a FreeType font at a size: the face, the advances of code points
// below 256, and the rows' ascent and descent from the reach of the glyphs'
// ink. The last logical font of a family and size frees its face, so every
// round opens it again.
static void open_font(benchmark::State& state, const char* family) {
    for (auto _ : state) {
        PLOGFONT f = CreateLogFontByName(family, 16);
        if (!f) {
            state.SkipWithError("font not available");
            return;
        }
        DestroyLogFont(f);
    }
}
static void BM_OpenDejaVuSans(benchmark::State& s) { open_font(s, "DejaVu Sans"); }
static void BM_OpenDejaVuSansMono(benchmark::State& s) { open_font(s, "DejaVu Sans Mono"); }
static void BM_OpenWenQuanYi(benchmark::State& s) { open_font(s, "WenQuanYi Micro Hei"); }
BENCHMARK(BM_OpenDejaVuSans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDejaVuSansMono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWenQuanYi)->Unit(benchmark::kMillisecond);
