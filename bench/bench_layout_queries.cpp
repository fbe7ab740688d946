// Position lookups of the layout on a document of a million lines: line and
// paragraph of an index, index of a line or paragraph column, and the byte /
// character conversions. Each lookup descends the line tree once or twice, so
// its cost grows with the tree's height, not with the number of lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/layout_fixture.cpp"

namespace {

const int kLines = 1000000;

// One million paragraphs of 8 to 40 bytes; every seventh wraps once at 200 px.
struct Document {
    LayoutPair pair{"test", 200};
    std::vector<int> bytes, lines, paras;  // random arguments
    int total_bytes = 0, total_lines = 0, total_paras = 0;

    Document() {
        std::string text;
        std::mt19937 rng(42);
        std::uniform_int_distribution<int> len(8, 40);
        char buf[64];
        for (int i = 0; i < kLines; ++i) {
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

Document& doc() {
    static Document d;
    return d;
}

template <class F>
void run(benchmark::State& state, const std::vector<int>& args, F f) {
    Document& d = doc();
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
}

void BM_LineByIndex(benchmark::State& s) {
    run(s, doc().bytes, [](mTextLayout* l, int a) { int c; return mTextLayout_getLineByIndex(l, a, &c, FALSE) + c; });
}
void BM_ParaByIndex(benchmark::State& s) {
    run(s, doc().bytes, [](mTextLayout* l, int a) { int c; return mTextLayout_getParaByIndex(l, a, &c, FALSE) + c; });
}
void BM_IndexByLine(benchmark::State& s) {
    run(s, doc().lines, [](mTextLayout* l, int a) { BOOL o = 0; return mTextLayout_getIndexByLine(l, a, 3, &o, TRUE); });
}
void BM_IndexByPara(benchmark::State& s) {
    run(s, doc().paras, [](mTextLayout* l, int a) { BOOL o = 0; return mTextLayout_getIndexByPara(l, a, 3, &o, FALSE); });
}
void BM_TextCount2Len(benchmark::State& s) {
    run(s, doc().bytes, [](mTextLayout* l, int a) { int n; return mTextLayout_textCount2Len(l, a, 4, &n) + n; });
}
void BM_TextLen2Count(benchmark::State& s) {
    run(s, doc().bytes, [](mTextLayout* l, int a) {
        int n, p, m;
        return mTextLayout_textLen2Count(l, a, 4, &n, &p, &m) + n;
    });
}

BENCHMARK(BM_LineByIndex);
BENCHMARK(BM_ParaByIndex);
BENCHMARK(BM_IndexByLine);
BENCHMARK(BM_IndexByPara);
BENCHMARK(BM_TextCount2Len);
BENCHMARK(BM_TextLen2Count);

}  // namespace
