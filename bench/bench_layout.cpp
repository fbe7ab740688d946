// Layout speed: a full layout of 1 MB and 10 MB of text, wrapped and
// unwrapped, laid out from an empty layout (every line a new node) and again
// in place (reset); and one character typed and deleted in the middle of it.
//
// The test suite's layout context is compiled in here (it uses no test
// framework), so the benchmark measures the layout as the editor drives it.
#include <benchmark/benchmark.h>

#include <string>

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

// args: MB, wrapped
void BM_LayoutFromEmpty(benchmark::State& state) {
    const std::string& text = text_of((size_t)state.range(0));
    LayoutPair* last = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        delete last;
        last = new LayoutPair("test", width_of((int)state.range(1)));
        state.ResumeTiming();
        last->set_text(text);
    }
    report(state, *last, text.size());
    delete last;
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
void BM_TypeInTheMiddle(benchmark::State& state) {
    const std::string& text = text_of((size_t)state.range(0));
    LayoutPair p("test", width_of((int)state.range(1)));
    p.set_text(text);
    const int mid = p.count() / 2;
    for (auto _ : state) {
        p.replace(mid, 0, "x");
        p.replace(mid, 1, "");
    }
    state.SetItemsProcessed((int64_t)state.iterations() * 2);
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

}  // namespace
