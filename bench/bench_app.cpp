// The control as an application creates it: scroll bars shown when the text
// needs them (TES_AUTOSCROLL), 800 x 600, DejaVu Sans Mono 12 px, holding the
// 9.7 MB, 120,000-line document of the comparison with other widgets
// (peers/peer_text.h):
//
//   AppLoad              HM_SETTEXT into a fresh control, unwrapped and wrapped
//   AppLoadInserted      the same text inserted (TEM_INSERTTEXT) into a fresh
//                        wrapped control: laid out at the full width, then
//                        again once the vertical bar is in (what a load cost
//                        before a load took the bar's width in advance)
//   AppLoadParagraph     one 10 MB paragraph of words set into a fresh wrapped
//                        control: too few line returns to tell in advance, its
//                        layout at the full width stops once the lines overflow
//                        the view and starts again at the width the bar leaves
//   AppLoadParagraphInserted  the same paragraph inserted: laid out whole at
//                        the full width, then again once the bar is in (what
//                        setting it cost before)
//   AppResize            the wrapped control's width changed by 20 px, and back
//   AppFontChange        the wrapped control's font changed between 12 and 13 px
//   CaretJump            TEM_SETCARETPOS to a random paragraph, the view
//                        following it; the paint is left out of the time
//   CaretJumpPainted     the same with the paint that follows it
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_docs.h"
#include "bench_host.h"
#include "peers/peer_text.h"

namespace {

using bench_host::Editor;
using bench_host::EditorOptions;

constexpr int kWidth = 800, kHeight = 600;

const std::string& document() {
    static const std::string text = peer_text::make();
    return text;
}

std::unique_ptr<Editor> app_editor(bool wrap) {
    return std::make_unique<Editor>(EditorOptions{.wrap = wrap,
                                                  .font = "DejaVu Sans Mono",
                                                  .font_size = 12,
                                                  .width = kWidth,
                                                  .height = kHeight,
                                                  .bars = TES_AUTOSCROLL | HWS_VSCROLL | HWS_HSCROLL});
}

// One paragraph of words, 10 MB, no line return.
const std::string& paragraph() {
    static const std::string text = [] {
        std::string s;
        bench_docs::Rng r(11);
        while (s.size() < (size_t)10 << 20) {
            bench_docs::append_word(s, r);
            s += ' ';
        }
        return s;
    }();
    return text;
}

// A loaded control kept for the benchmarks that do not load.
Editor* loaded(bool wrap) {
    static std::unique_ptr<Editor> kept[2];
    std::unique_ptr<Editor>& e = kept[wrap];
    if (!e) {
        e = app_editor(wrap);
        e->send(HM_SETTEXT, 0, (LPARAM)document().c_str());
        e->paint();
    }
    return e.get();
}

void BM_AppLoad(benchmark::State& state, bool wrap, bool insert, const std::string& (*doc)()) {
    const std::string& text = doc();
    int lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Editor> e = app_editor(wrap);
        state.ResumeTiming();
        if (insert)
            e->send(TEM_INSERTTEXT, text.size(), (LPARAM)text.c_str());
        else
            e->send(HM_SETTEXT, 0, (LPARAM)text.c_str());
        state.PauseTiming();
        if (e->text_length() != (int)text.size()) state.SkipWithError("the text was not loaded whole");
        lines = e->lines();
        e.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = lines;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}

void BM_AppResize(benchmark::State& state) {
    Editor* e = loaded(true);
    int i = 0;
    for (auto _ : state) {
        MoveWindow(e->edit, 4, 4, kWidth - (++i % 2) * 20, kHeight);
        state.PauseTiming();
        e->paint();
        state.ResumeTiming();
    }
}

void BM_AppFontChange(benchmark::State& state) {
    Editor* e = loaded(true);
    PLOGFONT fonts[2] = {CreateLogFontByName("DejaVu Sans Mono", 13), CreateLogFontByName("DejaVu Sans Mono", 12)};
    int i = 0;
    for (auto _ : state) {
        SetWindowFont(e->edit, fonts[i++ % 2]);
        state.PauseTiming();
        e->paint();
        state.ResumeTiming();
    }
    SetWindowFont(e->edit, e->font);
    for (PLOGFONT f : fonts) DestroyLogFont(f);
}

void BM_CaretJump(benchmark::State& state, bool wrap, bool paint) {
    Editor* e = loaded(wrap);
    bench_docs::Rng r(7);
    std::vector<int> paras(4096);
    for (int& p : paras) p = (int)r.below(peer_text::kLines);
    size_t i = 0;
    for (auto _ : state) {
        e->caret_to(paras[i++ % paras.size()], 3);
        if (paint) {
            e->paint();
        } else {
            state.PauseTiming();
            e->paint();
            state.ResumeTiming();
        }
    }
}

BENCHMARK_CAPTURE(BM_AppLoad, nowrap, false, false, document)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_AppLoad, wrapped, true, false, document)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_AppLoad, wrappedInserted, true, true, document)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_AppLoad, paragraph, true, false, paragraph)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_AppLoad, paragraphInserted, true, true, paragraph)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AppResize)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_AppFontChange)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_CAPTURE(BM_CaretJump, nowrap, false, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CaretJump, wrapped, true, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CaretJump, paintedNowrap, false, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CaretJump, paintedWrapped, true, true)->Unit(benchmark::kMicrosecond);

}  // namespace
