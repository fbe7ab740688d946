// Paragraph and line queries on large texts, through the edit-control
// messages: counts, lengths and caret placement by paragraph and line. Each
// answer comes from descents of the layout tree, so the time per query stays
// flat from a thousand to a million lines.
#include <benchmark/benchmark.h>

#include <string>

#include "textedit/mredact/editor_internal.h"

namespace {

// Holds one text-edit control filled with numbered lines, on which the queries below run. The
// constructor builds the window and loads the whole text with a single HM_SETTEXT; the destructor
// destroys the window, so a copy of this struct would destroy the same handle twice.
struct BigControl {
    HWND hwnd = 0;
    explicit BigControl(int lines) {
        // A function-local static, so the window class is registered once however many controls
        // are built.
        static bool registered = RegisterTextEditControl();
        (void)registered;
        hwnd = CreateWindowEx("textedit", "", HWS_VISIBLE, 0, 1, 0, 0, 400, 300, 0, 0);
        std::string text;
        text.reserve((size_t)lines * 12);
        for (int i = 0; i < lines; ++i) text += "line " + std::to_string(i) + "\n";
        SendMessage(hwnd, HM_SETTEXT, 0, (LPARAM)text.c_str());
    }
    ~BigControl() { DestroyWindow(hwnd); }
};

// One control per size, kept for every benchmark of that size.
BigControl& control(int lines) {
    static BigControl* small = nullptr;
    static BigControl* big = nullptr;
    // There are only two slots, split at 1000 lines. A further size above 1000 would get whichever
    // large control was built first, so it needs its own slot.
    BigControl*& slot = lines <= 1000 ? small : big;
    // Built on first use, before the caller's timed loop, and never deleted, so later benchmarks
    // and repeated runs skip the load.
    if (!slot) slot = new BigControl(lines);
    return *slot;
}

void BM_LineCount(benchmark::State& state) {
    HWND h = control((int)state.range(0)).hwnd;
    for (auto _ : state) benchmark::DoNotOptimize(SendMessage(h, TEM_GETLINECOUNT, 0, 0));
}

void BM_ParagraphCount(benchmark::State& state) {
    HWND h = control((int)state.range(0)).hwnd;
    for (auto _ : state) benchmark::DoNotOptimize(SendMessage(h, TEM_GETPARACOUNT, 0, 0));
}

void BM_LineLengthInTheMiddle(benchmark::State& state) {
    HWND h = control((int)state.range(0)).hwnd;
    // Half the line count, 500 or 500000, is always a valid index.
    WPARAM mid = (WPARAM)(state.range(0) / 2);
    for (auto _ : state) benchmark::DoNotOptimize(SendMessage(h, TEM_GETLINEMCHARLEN, mid, 0));
}

void BM_ParagraphCharsInTheMiddle(benchmark::State& state) {
    HWND h = control((int)state.range(0)).hwnd;
    WPARAM mid = (WPARAM)(state.range(0) / 2);
    for (auto _ : state) benchmark::DoNotOptimize(SendMessage(h, TEM_GETPARAMCHARLEN, mid, 0));
}

void BM_CaretByLineSetAndGet(benchmark::State& state) {
    HWND h = control((int)state.range(0)).hwnd;
    WPARAM mid = (WPARAM)(state.range(0) / 2);
    int line = 0, col = 0;
    // One iteration times the pair: the caret is placed, then read back through the two pointers.
    for (auto _ : state) {
        benchmark::DoNotOptimize(SendMessage(h, TEM_SETLINECARETPOS, mid, 2));
        benchmark::DoNotOptimize(SendMessage(h, TEM_GETLINECARETPOS, (WPARAM)&line, (LPARAM)&col));
    }
}

void BM_CaretByParagraphSetAndGet(benchmark::State& state) {
    HWND h = control((int)state.range(0)).hwnd;
    WPARAM mid = (WPARAM)(state.range(0) / 2);
    int para = 0, col = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SendMessage(h, TEM_SETCARETPOS, mid, 3));
        benchmark::DoNotOptimize(SendMessage(h, TEM_GETCARETPOS, (WPARAM)&para, (LPARAM)&col));
    }
}

}  // namespace

// Each argument is the line count that control() receives, and 1000 and 1000000 fall into
// different slots.
BENCHMARK(BM_LineCount)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_ParagraphCount)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_LineLengthInTheMiddle)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_ParagraphCharsInTheMiddle)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_CaretByLineSetAndGet)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_CaretByParagraphSetAndGet)->Arg(1000)->Arg(1000000);
