// Word keys (TEX_WORDKEYS): a step of Ctrl+Right across the words of one
// 2 MB paragraph, wrapped, in a UTF-8 font (the text read in place) and in
// the ISO-8859-1 test font (converted a window at a time); and a plain Right
// with the bits off and on, which the extension must not slow down.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_docs.h"
#include "bench_host.h"
#include "textedit/mredact/editor_internal.h"
#include "textedit/mredact/te_words.h"
#include "tolvik/tvkbackend.h"

namespace {

struct Editor {
    HWND top = 0, edit = 0;
    PLOGFONT font = nullptr;
    Editor(const std::string& text, const char* font_name, DWORD extensions) {
        bench_host::register_once("bench-words-top");
        top = CreateWindowEx("bench-words-top", "", HWS_VISIBLE, 0, 0, 0, 0, 700, 500, 0, 0);
        edit = CreateWindowEx("textedit", "", HWS_CHILD | HWS_VISIBLE | HWS_VSCROLL | TES_AUTOWRAP, 0, 100, 4, 4,
                              660, 460, top, 0);
        font = CreateLogFontByName(font_name, 16);
        if (font) SetWindowFont(edit, font);
        SetFocus(edit);
        SendMessage(edit, HM_SETTEXT, 0, (LPARAM)text.c_str());
        SendMessage(edit, TEM_SETEXTENSIONS, TEX_ALL, extensions);
        UpdateWindow(top);
    }
    ~Editor() {
        DestroyWindow(top);
        if (font) DestroyLogFont(font);
    }
    // The caret's character index, read from the layout (a message would
    // cost more than the step it measures).
    int caret() const {
        auto* e = reinterpret_cast<mRedactor*>(GetWindowAdditionalData2(edit));
        return e->textLayout->text_cursor;
    }
};

// One key press per iteration from the start of the paragraph; back to the
// start (untimed) at its end.
void BM_Step(benchmark::State& state, const char* font, DWORD extensions, DWORD flags) {
    Editor ed(bench_docs::make(2u << 20, bench_docs::PARA), font, extensions);
    if (!ed.font) {
        state.SkipWithError("font missing");
        return;
    }
    int end = (int)SendMessage(ed.edit, TEM_GETPARAMCHARLEN, 0, 0);
    if (end <= 0) {
        state.SkipWithError("no text");
        return;
    }
    long long moved = 0, steps = 0;
    for (auto _ : state) {
        int before = ed.caret();
        SendMessage(ed.edit, HM_KEYDOWN, SCANCODE_RIGHT, flags);
        int after = ed.caret();
        moved += after - before;
        ++steps;
        if (after >= end) {
            state.PauseTiming();
            SendMessage(ed.edit, TEM_SETCARETPOS, 0, 0);
            state.ResumeTiming();
        }
    }
    state.counters["chars_per_step"] = steps ? (double)moved / (double)steps : 0;
    tvkTestLogClear();
}

// The boundary query alone, over the same bytes in place (UTF-8) or
// converted (ISO-8859-1): the part of a step that the word keys add.
void BM_StopQuery(benchmark::State& state, te_charset cs) {
    std::string text = bench_docs::make(2u << 20, bench_docs::PARA);
    te_words* w = te_words_new();
    if (!w) {
        state.SkipWithError("no break iterator");
        return;
    }
    int at = 0, len = (int)text.size();
    for (auto _ : state) {
        at = te_words_stop(w, cs, text.data(), len, at, true);
        if (at < 0) break;
        if (at >= len) at = 0;
    }
    te_words_free(w);
}

int register_all() {
    auto us = benchmark::kMicrosecond;
    benchmark::RegisterBenchmark("WordRight/2MB/para/utf8", BM_Step, "test-utf8", TEX_WORDKEYS, KS_CTRL)->Unit(us);
    benchmark::RegisterBenchmark("WordRight/2MB/para/DejaVu", BM_Step, "DejaVu Sans", TEX_WORDKEYS, KS_CTRL)
        ->Unit(us);
    benchmark::RegisterBenchmark("WordRight/2MB/para/latin1", BM_Step, "test", TEX_WORDKEYS, KS_CTRL)->Unit(us);
    benchmark::RegisterBenchmark("Right/2MB/para/off", BM_Step, "test-utf8", 0u, 0u)->Unit(us);
    benchmark::RegisterBenchmark("Right/2MB/para/all", BM_Step, "test-utf8", TEX_ALL, 0u)->Unit(us);
    benchmark::RegisterBenchmark("StopQuery/2MB/para/utf8", BM_StopQuery, TE_CS_UTF8)->Unit(us);
    benchmark::RegisterBenchmark("StopQuery/2MB/para/latin1", BM_StopQuery, TE_CS_LATIN1)->Unit(us);
    return 0;
}

const int g_registered = register_all();

}  // namespace
