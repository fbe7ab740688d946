// Position lookups of the layout: line and paragraph of an index, index of
// a line or paragraph column, and the byte / character conversions, on a
// document of a million lines (the default) and on documents of 10 MB and
// 100 MB (the 100 MB one with TE_BENCH_FULL=1). Each lookup descends the line
// tree once or twice, so its cost grows with the tree's height, not with the
// number of lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/layout_fixture.cpp"

namespace {

// Paragraphs of 8 to 40 bytes, every seventh wrapping once at 200 px: a
// million of them (mb 0), or as many as make `mb` megabytes.
struct Document {
    LayoutPair pair{"test", 200};
    std::vector<int> bytes, lines, paras;  // random arguments
    int total_bytes = 0, total_lines = 0, total_paras = 0;

    explicit Document(int mb) {
        std::string text;
        std::mt19937 rng(42);
        std::uniform_int_distribution<int> len(8, 40);
        char buf[64];
        const size_t size = (size_t)mb << 20;
        for (int i = 0; mb ? text.size() < size : i < 1000000; ++i) {
            int n = i % 7 == 0 ? 30 : len(rng);
            snprintf(buf, sizeof buf, "%07d", i);
            std::string line(buf);
            line.resize(n, 'x');
            text += line;
            text += '\n';
        }
        pair.set_text(text);
        total_bytes = textlayout_get_str_count(pair.layout);
        total_lines = (int)pair.layout->base.rootNode->numLeaves;
        total_paras = textlayout_root(pair.layout)->para_count;
        std::uniform_int_distribution<int> b(0, total_bytes), l(0, total_lines - 1), p(0, total_paras - 1);
        for (int i = 0; i < 4096; ++i) {
            bytes.push_back(b(rng));
            lines.push_back(l(rng));
            paras.push_back(p(rng));
        }
    }
};

// The document of `mb` megabytes (0: a million lines), made on first use
// and kept: only one size is built at a time.
Document& doc(int mb) {
    static std::map<int, Document*> docs;
    Document*& d = docs[mb];
    if (!d) {
        for (auto& other : docs) {
            delete other.second;
            other.second = nullptr;
        }
        d = new Document(mb);
    }
    return *d;
}

template <class F>
void run(benchmark::State& state, std::vector<int> Document::*which, F f) {
    Document& d = doc((int)state.range(0));
    const std::vector<int>& args = d.*which;
    if (!d.pair.ok()) {
        state.SkipWithError("no layout");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(d.pair.layout, args[i & 4095]));
        ++i;
    }
    state.counters["lines"] = d.total_lines;
    state.counters["MB"] = (double)d.total_bytes / (1 << 20);
}

void BM_LineByIndex(benchmark::State& s) {
    run(s, &Document::bytes, [](mTextLayout* l, int a) { int c; return mTextLayout_getLineByIndex(l, a, &c, FALSE) + c; });
}
void BM_ParaByIndex(benchmark::State& s) {
    run(s, &Document::bytes, [](mTextLayout* l, int a) { int c; return mTextLayout_getParaByIndex(l, a, &c, FALSE) + c; });
}
void BM_IndexByLine(benchmark::State& s) {
    run(s, &Document::lines, [](mTextLayout* l, int a) { BOOL o = 0; return mTextLayout_getIndexByLine(l, a, 3, &o, TRUE); });
}
void BM_IndexByPara(benchmark::State& s) {
    run(s, &Document::paras, [](mTextLayout* l, int a) { BOOL o = 0; return mTextLayout_getIndexByPara(l, a, 3, &o, FALSE); });
}
void BM_TextCount2Len(benchmark::State& s) {
    run(s, &Document::bytes, [](mTextLayout* l, int a) { int n; return mTextLayout_textCount2Len(l, a, 4, &n) + n; });
}
void BM_TextLen2Count(benchmark::State& s) {
    run(s, &Document::bytes, [](mTextLayout* l, int a) {
        int n, p, m;
        return mTextLayout_textLen2Count(l, a, 4, &n, &p, &m) + n;
    });
}

// Document sizes: 0 (a million lines), 10 MB, and 100 MB in the full run.
void sizes(benchmark::internal::Benchmark* b) {
    const char* full = getenv("TE_BENCH_FULL");
    b->ArgName("MB")->Arg(0)->Arg(10);
    if (full && *full && *full != '0') b->Arg(100);
}

BENCHMARK(BM_LineByIndex)->Apply(sizes);
BENCHMARK(BM_ParaByIndex)->Apply(sizes);
BENCHMARK(BM_IndexByLine)->Apply(sizes);
BENCHMARK(BM_IndexByPara)->Apply(sizes);
BENCHMARK(BM_TextCount2Len)->Apply(sizes);
BENCHMARK(BM_TextLen2Count)->Apply(sizes);

}  // namespace
