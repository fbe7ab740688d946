// Layout speed: a full layout of 1 MB and 10 MB of text, wrapped and
// unwrapped, laid out from an empty layout (every line a new node) and again
// in place (reset); and one character typed and deleted in the middle of it.
// Both also with word wrap (TEX_WORDWRAP) against the character wrap.
//
// The test suite's layout context is compiled in here (it uses no test
// framework), so the benchmark measures the layout as the editor drives it.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_docs.h"
#include "support/layout_fixture.cpp"

namespace {

constexpr int kWrapWidth = 400;  // 50 characters of the test font

// Paragraphs of 40 to 400 characters of words, tabs now and then.
std::string make_text(size_t bytes) {
    static const char* words[] = {"lorem ", "ipsum ", "dolor ", "sit ", "amet, ", "consectetur ", "adipiscing ",
                                  "elit ", "sed\t", "do ", "eiusmod ", "tempor "};
    std::string s;
    s.reserve(bytes + 64);
    unsigned r = 12345;
    size_t para = 0;
    while (s.size() < bytes) {
        r = r * 1103515245u + 12345u;
        s += words[(r >> 16) % 12];
        if (s.size() - para > 40 + (r >> 8) % 360) {
            s += '\n';
            para = s.size();
        }
    }
    s.resize(bytes);
    return s;
}

const std::string& text_of(size_t mb) {
    static std::string one = make_text(1 << 20), ten = make_text(10 << 20);
    return mb == 1 ? one : ten;
}

int width_of(int wrap) { return wrap ? kWrapWidth : TE_NO_WRAP; }

void report(benchmark::State& state, const LayoutPair& p, size_t bytes) {
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
    size_t lines = p.text_lines().size();
    state.counters["lines"] = (double)lines;
    state.counters["bytes_per_line"] = lines ? (double)bytes / (double)lines : 0;
}

void layout_from_empty(benchmark::State& state, const std::string& text, const char* font, int wrap,
                       DWORD extensions) {
    LayoutPair* last = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        delete last;
        last = new LayoutPair(font, width_of(wrap));
        last->layout->extensions = extensions;
        state.ResumeTiming();
        last->set_text(text);
    }
    report(state, *last, text.size());
    delete last;
}

// args: MB, wrapped
void BM_LayoutFromEmpty(benchmark::State& state) {
    layout_from_empty(state, text_of((size_t)state.range(0)), "test", (int)state.range(1), 0);
}

void BM_LayoutReset(benchmark::State& state) {
    const std::string& text = text_of((size_t)state.range(0));
    LayoutPair p("test", width_of((int)state.range(1)));
    p.set_text(text);
    for (auto _ : state) p.reset();
    report(state, p, text.size());
}

// One character typed in the middle, then deleted again: two relayouts an
// iteration, reported per change.
void type_in_the_middle(benchmark::State& state, size_t mb, int wrap, DWORD extensions) {
    const std::string& text = text_of(mb);
    LayoutPair p("test", width_of(wrap));
    p.layout->extensions = extensions;
    p.set_text(text);
    const int mid = p.count() / 2;
    for (auto _ : state) {
        p.replace(mid, 0, "x");
        p.replace(mid, 1, "");
    }
    state.SetItemsProcessed((int64_t)state.iterations() * 2);
}

void BM_TypeInTheMiddle(benchmark::State& state) {
    type_in_the_middle(state, (size_t)state.range(0), (int)state.range(1), 0);
}

// Word wrap (TEX_WORDWRAP) against the character wrap, 10 MB wrapped: the
// Latin text above, and the generated CJK text (UTF-8 ideographs with ASCII
// words between them, bench_docs.h) in the UTF-8 test font, whose breaks all
// come from ICU. args: word wrap off (0) or on (1), CJK (1) or not.
void BM_WordWrapLayoutFromEmpty(benchmark::State& state) {
    static const std::string cjk = bench_docs::make(10 << 20, bench_docs::CJK);
    const bool is_cjk = state.range(1) != 0;
    layout_from_empty(state, is_cjk ? cjk : text_of(10), is_cjk ? "test-utf8" : "test", 1,
                      state.range(0) ? TEX_WORDWRAP : 0);
}
void BM_WordWrapTypeInTheMiddle(benchmark::State& state) {
    type_in_the_middle(state, 10, 1, state.range(0) ? TEX_WORDWRAP : 0);
}

// The layout's share of a keystroke: the relayout after a one-byte
// replacement in the middle, without the buffer's move of the text's tail.
void BM_RelayoutInTheMiddle(benchmark::State& state) {
    const std::string& text = text_of((size_t)state.range(0));
    LayoutPair p("test", width_of((int)state.range(1)));
    p.set_text(text);
    const int mid = p.count() / 2;
    for (auto _ : state) textlayout_relayout(p.layout, mid, 1, 1);
    state.SetItemsProcessed((int64_t)state.iterations());
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int mb : {1, 10})
        for (int wrap : {0, 1}) b->Args({mb, wrap});
    b->ArgNames({"MB", "wrap"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_LayoutFromEmpty)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_LayoutReset)->Apply(sizes);
BENCHMARK(BM_TypeInTheMiddle)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RelayoutInTheMiddle)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WordWrapLayoutFromEmpty)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"word", "cjk"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordWrapTypeInTheMiddle)->Arg(0)->Arg(1)->ArgName("word")->Unit(benchmark::kMicrosecond);

}  // namespace
