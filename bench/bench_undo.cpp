// Undo (TEX_UNDO): what recording costs per keystroke, with the history off
// and on, in a 10 MB document of lines and in one paragraph of 2 MB; what
// undoing and redoing a 1 MB paste costs; and the heap the history holds
// after 100,000 typed characters (words of seven letters and a space).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_docs.h"
#include "bench_host.h"
#include "bench_memory.h"
#include "mredact.h"
#include "tolvik/tvkbackend.h"

namespace {

struct Editor {
    HWND top = 0, edit = 0;
    Editor(const std::string& text, bool undo) {
        bench_host::register_once("bench-undo-top");
        top = CreateWindowEx("bench-undo-top", "", HWS_VISIBLE, 0, 0, 0, 0, 700, 500, 0, 0);
        edit = CreateWindowEx("textedit", "", HWS_CHILD | HWS_VISIBLE | HWS_VSCROLL | HWS_HSCROLL, 0, 100, 4, 4, 660,
                              460, top, 0);
        SetFocus(edit);
        send(HM_SETTEXT, 0, (LPARAM)text.c_str());
        if (undo) send(TEM_SETEXTENSIONS, TEX_UNDO, TEX_UNDO);
        send(TEM_SETCARETPOS, (WPARAM)(send(TEM_GETPARACOUNT) / 2), 0);
        UpdateWindow(top);
    }
    ~Editor() { DestroyWindow(top); }
    LRESULT send(int msg, WPARAM wp = 0, LPARAM lp = 0) const { return SendMessage(edit, msg, wp, lp); }
};

const char kWord[] = "abcdefg ";

// Typing words at the middle of the text, each keystroke painted.
void BM_Typing(benchmark::State& state, size_t bytes, bench_docs::Kind kind, bool undo) {
    std::string text = bench_docs::make(bytes, kind);
    Editor ed(text, undo);
    size_t i = 0;
    for (auto _ : state) {
        ed.send(HM_CHAR, (WPARAM)kWord[i++ % 8], 0);
        UpdateWindow(ed.top);
    }
    tvkTestLogClear();
}

// Undo and redo of one paste of 1 MB into a 1 MB document.
void BM_UndoPaste1MB(benchmark::State& state) {
    Editor ed(bench_docs::make(1u << 20, bench_docs::LINES), true);
    std::string paste = bench_docs::make(1u << 20, bench_docs::LINES);
    ed.send(TEM_INSERTTEXT, (WPARAM)paste.size(), (LPARAM)paste.c_str());
    for (auto _ : state) {
        if (!ed.send(TEM_UNDO)) state.SkipWithError("nothing undone");
        UpdateWindow(ed.top);
        state.PauseTiming();
        ed.send(TEM_REDO);
        UpdateWindow(ed.top);
        state.ResumeTiming();
    }
    tvkTestLogClear();
}

// The heap that 100,000 typed characters (lines of ten words) leave in the
// history: the heap in use before and after the history is emptied.
void BM_HistoryAfter100kChars(benchmark::State& state) {
    int64_t history = 0;
    for (auto _ : state) {
        Editor ed("", true);
        for (int i = 0; i < 100000; ++i) ed.send(HM_CHAR, (WPARAM)(i % 80 == 79 ? '\r' : kWord[i % 8]), 0);
        int64_t with = bench_mem::live();
        ed.send(TEM_EMPTYUNDOBUFFER);
        history = with - bench_mem::live();
        if (ed.send(TEM_GETTEXTLIMIT) != -1 || ed.send(HM_GETTEXTLENGTH) != 100000) state.SkipWithError("text");
    }
    state.counters["history_MB"] = (double)history / (1 << 20);
    tvkTestLogClear();
}

int register_all() {
    auto us = benchmark::kMicrosecond;
    for (bool undo : {false, true}) {
        const char* tag = undo ? "/undo" : "/off";
        benchmark::RegisterBenchmark((std::string("Typing/10MB/lines") + tag).c_str(), BM_Typing, 10u << 20,
                                     bench_docs::LINES, undo)
            ->Unit(us);
        benchmark::RegisterBenchmark((std::string("Typing/2MB/para") + tag).c_str(), BM_Typing, 2u << 20,
                                     bench_docs::PARA, undo)
            ->Unit(us);
    }
    benchmark::RegisterBenchmark("UndoPaste1MB", BM_UndoPaste1MB)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("HistoryAfter100kChars", BM_HistoryAfter100kChars)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    return 0;
}

const int g_registered = register_all();

}  // namespace
