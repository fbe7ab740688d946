// Shaped text at work: 1 MB of Devanagari (lines of words of conjuncts,
// vowel signs and marks, in "DejaVu Sans", whose face has no Devanagari:
// every word is shaped and drawn by a fallback face) loaded into the control,
// a keystroke in the middle of it (with the relayout and the paint that
// follow), and a paint of the whole view; and measuring a line of it through
// the host, beside a Latin line with one combining mark (shaped too) and the
// same line without it (the fast path).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_docs.h"
#include "bench_host.h"
#include "tolvik/tvkfont_internal.h"

namespace {

// Devanagari words: syllables of a consonant, now and then a conjunct
// (consonant + virama + consonant) and a vowel sign, a nasal mark at times.
void append_deva_word(std::string& s, bench_docs::Rng& r) {
    auto put = [&](uint32_t cp) {
        s += (char)(0xE0 | (cp >> 12));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    };
    int syllables = 1 + (int)r.below(4);
    for (int i = 0; i < syllables; ++i) {
        put(0x0915 + r.below(0x0939 - 0x0915));  // KA .. HA
        if (r.below(5) == 0) {
            put(0x094D);  // virama: a conjunct
            put(0x0915 + r.below(0x0939 - 0x0915));
        }
        if (r.below(2) == 0) put(0x093E + r.below(0x094C - 0x093E));  // a vowel sign
        if (r.below(8) == 0) put(0x0902);                              // anusvara
    }
}

std::string deva_text(size_t bytes) {
    bench_docs::Rng r(bytes + 11);
    std::string s;
    s.reserve(bytes + 256);
    while (s.size() < bytes) {
        size_t len = bench_docs::para_length(r), start = s.size();
        while (s.size() - start < len * 3) {
            append_deva_word(s, r);
            s += ' ';
        }
        s += '\n';
    }
    bench_docs::cut_at_boundary(s, bytes);
    return s;
}

struct DevaDoc {
    size_t bytes;
    std::string text_key() const { return "deva" + std::to_string(bytes); }
    std::string key() const { return text_key() + "u"; }
    std::string make_text() const { return deva_text(bytes); }
    std::unique_ptr<bench_host::Editor> make_editor() const {
        return std::make_unique<bench_host::Editor>(false, "DejaVu Sans");
    }
};

bench_host::Loaded g_cur;
const DevaDoc kDoc{1u << 20};

bench_host::Editor* ready_in_middle(benchmark::State& state) {
    bench_host::Editor* ed = g_cur.control(state, kDoc);
    if (!ed) return nullptr;
    int p = ed->paras() / 2;
    ed->caret_to(p, ed->para_chars(p) / 2);
    ed->paint();
    return ed;
}

void BM_DevaLoad(benchmark::State& state) {
    if (!g_cur.timed_loads(state, kDoc, [] {}, [] {})) return;
    state.counters["lines"] = g_cur.ed ? g_cur.ed->lines() : 0;
}

// A Devanagari letter typed in the middle (UTF-8 packed lowest byte first), and Backspace.
void BM_DevaTypeMiddle(benchmark::State& state) {
    bench_host::Editor* ed = ready_in_middle(state);
    if (!ed) return;
    const int ka = 0x95A4E0;  // U+0915
    bench_host::timed_edits(state, *ed, [&] { ed->ch(ka); }, [&] { ed->ch(8); });
}

void BM_DevaPaintView(benchmark::State& state) {
    bench_host::Editor* ed = ready_in_middle(state);
    if (!ed) return;
    for (auto _ : state) {
        InvalidateRect(ed->edit, nullptr, TRUE);
        ed->paint();
    }
}

void measure(benchmark::State& state, const std::string& text) {
    PLOGFONT f = CreateLogFontByName("DejaVu Sans", 16);
    if (!f) {
        state.SkipWithError("font not available");
        return;
    }
    tvk_font_measure(f, text.data(), (int)text.size(), 0, nullptr, nullptr);  // warm caches
    for (auto _ : state) {
        TvkTextExtent e = tvk_font_measure(f, text.data(), (int)text.size(), 0, nullptr, nullptr);
        benchmark::DoNotOptimize(e);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    DestroyLogFont(f);
}

std::string latin_line() {
    std::string s = "the quick brown fox jumps over the lazy dog, cafe and naive, Angstrom and more words ";
    s.resize(80);
    return s;
}

void BM_MeasureDevaLine(benchmark::State& state) {
    std::string s = deva_text(4096);
    s = s.substr(0, s.find('\n'));
    bench_docs::cut_at_boundary(s, 240);
    measure(state, s);
}
void BM_MeasureLatinLine(benchmark::State& state) { measure(state, latin_line()); }
void BM_MeasureLatinLineWithAMark(benchmark::State& state) { measure(state, latin_line() + "e\xCC\x81"); }

BENCHMARK(BM_DevaLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DevaTypeMiddle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DevaPaintView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasureDevaLine);
BENCHMARK(BM_MeasureLatinLine);
BENCHMARK(BM_MeasureLatinLineWithAMark);

}  // namespace
