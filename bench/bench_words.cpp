// Word keys (TEX_WORDKEYS): a step of Ctrl+Right across the words of one
// 2 MB paragraph, wrapped, in a UTF-8 font (the text read in place) and in
// the ISO-8859-1 test font (converted a window at a time); and a plain Right
// with the bits off and on, which the extension must not slow down.
// Grapheme clusters (TEX_CLUSTERS), with the bit off and on, over a wrapped
// 2 MB paragraph of words with combining marks, jamo, ideographs and emoji
// sequences: a step of Right, a Backspace in the middle of the paragraph and
// a keystroke there (typed and painted).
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

// One paragraph of about `bytes` bytes whose words carry clusters of
// several characters.
std::string cluster_paragraph(size_t bytes) {
    static const char* const words[] = {
        "Cre\xCC\x80me ", "bru\xCC\x82le\xCC\x81" "e ", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB ", "plain ",
        "\xE6\x97\xA5\xE6\x9C\xAC ", "\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD\xE2\x80\x8D\xF0\x9F\x92\xBB ", "words ",
        "Z\xCD\xA7\xCC\x81o "};
    std::string s;
    s.reserve(bytes + 32);
    for (size_t i = 0; s.size() < bytes; ++i) s += words[(i * 5 + i / 8) % 8];
    return s;
}

// The same in GBK: words and ideographs.
std::string gbk_paragraph(size_t bytes) {
    static const char* const words[] = {"plain ", "\xD6\xD0\xCE\xC4 ", "words ", "\xB0\xA1\xB0\xA2\xB0\xA3 "};
    std::string s;
    s.reserve(bytes + 32);
    for (size_t i = 0; s.size() < bytes; ++i) s += words[(i * 3 + i / 4) % 4];
    return s;
}

enum Text { PLAIN_PARA, CLUSTER_PARA };
std::string make_text(Text t) {
    return t == CLUSTER_PARA ? cluster_paragraph(2u << 20) : bench_docs::make(2u << 20, bench_docs::PARA);
}

// One key press per iteration from the start of the paragraph; back to the
// start (untimed) at its end.
void BM_Step(benchmark::State& state, const char* font, DWORD extensions, DWORD flags, Text text) {
    Editor ed(make_text(text), font, extensions);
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

// Backspace (or typing a character, painted) in the middle of the cluster
// paragraph, one per iteration; the paragraph is set again (untimed) when
// the Backspaces have taken a tenth of it.
void BM_Edit(benchmark::State& state, DWORD extensions, bool backspace, const char* font) {
    const std::string text = font == std::string("test-gbk") ? gbk_paragraph(2u << 20) : cluster_paragraph(2u << 20);
    Editor ed(text, font, extensions);
    const WPARAM middle = (WPARAM)SendMessage(ed.edit, TEM_GETPARAMCHARLEN, 0, 0) / 2;
    SendMessage(ed.edit, TEM_SETCARETPOS, 0, (LPARAM)middle);
    UpdateWindow(ed.top);
    const LRESULT floor = (LRESULT)(text.size() * 9 / 10);
    size_t i = 0;
    for (auto _ : state) {
        SendMessage(ed.edit, HM_CHAR, backspace ? 0x08 : (WPARAM)"abc d"[i++ % 5], 0);
        UpdateWindow(ed.top);
        if (backspace && SendMessage(ed.edit, HM_GETTEXTLENGTH, 0, 0) < floor) {
            state.PauseTiming();
            SendMessage(ed.edit, HM_SETTEXT, 0, (LPARAM)text.c_str());
            SendMessage(ed.edit, TEM_SETCARETPOS, 0, (LPARAM)middle);
            UpdateWindow(ed.top);
            state.ResumeTiming();
        }
    }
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
    benchmark::RegisterBenchmark("WordRight/2MB/para/utf8", BM_Step, "test-utf8", TEX_WORDKEYS, KS_CTRL, PLAIN_PARA)->Unit(us);
    benchmark::RegisterBenchmark("WordRight/2MB/para/DejaVu", BM_Step, "DejaVu Sans", TEX_WORDKEYS, KS_CTRL, PLAIN_PARA)
        ->Unit(us);
    benchmark::RegisterBenchmark("WordRight/2MB/para/latin1", BM_Step, "test", TEX_WORDKEYS, KS_CTRL, PLAIN_PARA)->Unit(us);
    benchmark::RegisterBenchmark("Right/2MB/para/off", BM_Step, "test-utf8", 0u, 0u, PLAIN_PARA)->Unit(us);
    benchmark::RegisterBenchmark("Right/2MB/para/all", BM_Step, "test-utf8", TEX_ALL, 0u, PLAIN_PARA)->Unit(us);
    for (DWORD bits : {0u, (DWORD)TEX_CLUSTERS}) {
        const std::string tag = bits ? "/clusters" : "/off";
        benchmark::RegisterBenchmark(("ClusterRight/2MB/para" + tag).c_str(), BM_Step, "test-utf8", bits, 0u,
                                     CLUSTER_PARA)
            ->Unit(us);
        benchmark::RegisterBenchmark(("ClusterBackspace/2MB/para" + tag).c_str(), BM_Edit, bits, true, "test-utf8")
            ->Unit(us);
        benchmark::RegisterBenchmark(("ClusterKeystroke/2MB/para" + tag).c_str(), BM_Edit, bits, false, "test-utf8")
            ->Unit(us);
        benchmark::RegisterBenchmark(("ClusterKeystroke/2MB/para/gbk" + tag).c_str(), BM_Edit, bits, false,
                                     "test-gbk")
            ->Unit(us);
    }
    benchmark::RegisterBenchmark("StopQuery/2MB/para/utf8", BM_StopQuery, TE_CS_UTF8)->Unit(us);
    benchmark::RegisterBenchmark("StopQuery/2MB/para/latin1", BM_StopQuery, TE_CS_LATIN1)->Unit(us);
    return 0;
}

const int g_registered = register_all();

}  // namespace
