// Zero bytes in the text: each one is a line of its own. The editor control,
// driven through its messages, wrapped at 600 px and unwrapped, in the test
// font:
//
//   Insert        TEM_INSERTTEXT of n zero bytes into the middle of a
//                 paragraph of words (n = 40 000, 80 000, 160 000, 320 000;
//                 1 and 10 million in the full run), into a fresh control;
//                 per zero byte
//   Type          one HM_CHAR at the start, in the middle and at the end of a
//                 paragraph holding 400 000 zero bytes (between two
//                 paragraphs of words), painted; removed outside the timed
//                 part
//   Delete        the Delete key at the start and in the middle of that
//                 paragraph, painted (the zero byte put back outside the
//                 timed part)
//   Backspace     Backspace at the end of it, likewise
//
// TE_BENCH_FULL=1 adds the larger insertions and runs each benchmark for 0.1 s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench_host.h"

namespace {

using bench_host::Editor;

constexpr int kZeros = 400000;

const char kWords[] = "lorem ipsum dolor sit amet, consectetur adipiscing elit";

void BM_Insert(benchmark::State& state, bool wrap) {
    const int n = (int)state.range(0);
    const std::string zeros((size_t)n, '\0');
    for (auto _ : state) {
        state.PauseTiming();
        auto ed = std::make_unique<Editor>(wrap, "test");
        ed->send(HM_SETTEXT, 0, (LPARAM)kWords);
        ed->caret_to(0, 20);
        state.ResumeTiming();
        ed->send(TEM_INSERTTEXT, (WPARAM)n, (LPARAM)zeros.data());
        state.PauseTiming();
        if (ed->text_length() != n + (int)sizeof kWords - 1) state.SkipWithError("the zero bytes were not inserted");
        ed.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * n);
}

// A control holding a paragraph of words, a paragraph of kZeros zero bytes
// and another paragraph of words; one per wrapping, loaded once.
Editor* zero_paragraph(bool wrap) {
    static std::unique_ptr<Editor> eds[2];
    std::unique_ptr<Editor>& ed = eds[wrap];
    if (!ed) {
        ed = std::make_unique<Editor>(wrap, "test");
        std::string text = std::string(kWords) + "\n" + std::string(kZeros, '\0') + "\n" + kWords + "\n";
        ed->send(TEM_INSERTTEXT, (WPARAM)text.size(), (LPARAM)text.data());
        if (ed->text_length() != (int)text.size()) ed.reset();
    }
    return ed.get();
}

enum Where { START, MIDDLE, END };

int col_of(Where w) { return w == START ? 0 : w == MIDDLE ? kZeros / 2 : kZeros; }

void place(Editor* ed, int col) {
    ed->caret_to(1, col);
    ed->paint();
}

void BM_Type(benchmark::State& state, bool wrap, Where where) {
    Editor* ed = zero_paragraph(wrap);
    if (!ed) return state.SkipWithError("the control could not be loaded");
    place(ed, col_of(where));
    bench_host::timed_edits(state, *ed, [&] { ed->ch('x'); }, [&] { ed->ch(8); });
}

// Delete at `where` (forward) or Backspace there, timed; the zero byte is put
// back outside the timed part.
void BM_Remove(benchmark::State& state, bool wrap, Where where, bool forward) {
    Editor* ed = zero_paragraph(wrap);
    if (!ed) return state.SkipWithError("the control could not be loaded");
    const int col = col_of(where);
    place(ed, col);
    bench_host::timed_edits(
        state, *ed,
        [&] {
            if (forward)
                ed->key(SCANCODE_DELETE);
            else
                ed->ch(8);
        },
        [&] {
            ed->send(TEM_INSERTTEXT, 1, (LPARAM) "");
            ed->caret_to(1, col);
        });
}

bool g_full = false;

benchmark::internal::Benchmark* timed(benchmark::internal::Benchmark* b) { return g_full ? b->MinTime(0.1) : b; }

int register_all() {
    const char* full = getenv("TE_BENCH_FULL");
    g_full = full && *full && *full != '0';
    auto us = benchmark::kMicrosecond;
    auto Register = [](const std::string& name, auto&&... args) {
        return timed(benchmark::RegisterBenchmark(name.c_str(), args...));
    };
    for (bool wrap : {false, true}) {
        std::string w = wrap ? "/wrap" : "/nowrap";
        auto* b = Register("Insert" + w, BM_Insert, wrap)->Unit(benchmark::kMillisecond);
        for (int n : {40000, 80000, 160000, 320000}) b->Arg(n);
        if (g_full) b->Arg(1000000)->Arg(10000000);
        Register("Type" + w + "/start", BM_Type, wrap, START)->Unit(us);
        Register("Type" + w + "/middle", BM_Type, wrap, MIDDLE)->Unit(us);
        Register("Type" + w + "/end", BM_Type, wrap, END)->Unit(us);
        Register("Delete" + w + "/start", BM_Remove, wrap, START, true)->Unit(us);
        Register("Delete" + w + "/middle", BM_Remove, wrap, MIDDLE, true)->Unit(us);
        Register("Backspace" + w + "/end", BM_Remove, wrap, END, false)->Unit(us);
    }
    return 0;
}

const int g_registered = register_all();

}  // namespace
