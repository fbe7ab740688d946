// One long line without wrapping: the editor control, driven through its
// messages, on a single paragraph of 1, 4, 16 and (in the full run) 100 MB.
// Two kinds of line: `words` (ASCII words, a tab now and then) and `cjk`
// (mostly three-byte CJK characters with ASCII words between them); the
// words in the test font and in DejaVu Sans, the CJK line in test-utf8 and
// in DejaVu Sans.
//
//   Load          HM_SETTEXT into a fresh control (the full layout)
//   Left, Right   one caret step with the caret at the start, in the middle
//                 or at the end of the line (each iteration one step, to the
//                 left and back to the right in turn), painted
//   HomeEnd       Home and End in turn: the view jumps between the two ends
//   Type          one HM_CHAR at the start, middle or end, painted; removed
//                 again outside the timed part
//   Backspace     Backspace in the middle, painted (the character typed again
//                 outside the timed part)
//   Delete        the Delete key in the middle, likewise
//   ReturnTyped   a line return typed in the middle (the line split), painted
//   ReturnDeleted Backspace over that line return (the halves joined), painted
//   Click         a press and a release at a random point of the view, with
//                 the view at the middle of the line
//   PaintView     invalidating and painting the whole view, at the start, the
//                 middle and the end of the line
//   TypeRun       10 000, 20 000 and 40 000 characters typed one HM_CHAR
//                 after the other into an empty control, as textedit-run's
//                 `type` does (no paint in between); per character
//
// TE_BENCH_FULL=1 adds the 100 MB lines and runs each benchmark for 0.1 s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_docs.h"
#include "bench_host.h"

namespace {

using bench_host::Editor;
using bench_host::kViewW;

enum LineKind { WORDS, CJK };

struct LineShape {
    size_t bytes;
    LineKind kind;
    bool dejavu;

    const char* font_name() const { return dejavu ? "DejaVu Sans" : kind == CJK ? "test-utf8" : "test"; }
    std::string text_key() const { return std::to_string(bytes) + (kind == CJK ? "c" : "w"); }
    std::string key() const { return text_key() + font_name(); }
    std::string make_text() const {
        std::string text;
        text.reserve(bytes + 4096);
        bench_docs::Rng r(bytes * 7 + (size_t)kind);
        bench_docs::append_paragraph(text, r, SIZE_MAX, kind == CJK ? bench_docs::CJK : bench_docs::PARA, bytes + 16);
        bench_docs::cut_at_boundary(text, bytes);
        return text;
    }
    std::unique_ptr<Editor> make_editor() const { return std::make_unique<Editor>(false, font_name()); }
};

bench_host::Loaded g_cur;

enum Where { START, MIDDLE, END };

// Puts the caret at the start, middle or end of the line and paints.
int go(Editor& ed, Where w) {
    int chars = ed.para_chars(0);
    int col = w == START ? 0 : w == MIDDLE ? chars / 2 : chars;
    ed.caret_to(0, col);
    ed.paint();
    tvkTestLogClear();
    return col;
}

int typed_char(const LineShape& s) { return s.kind == CJK ? 0xADB8E4 : 'x'; }

constexpr int kLeft = 105, kRight = 106, kHome = 102, kEnd = 107, kDelete = 111;

void BM_Load(benchmark::State& state, LineShape s) {
    g_cur.timed_loads(state, s, [] {}, [] {});
}

// One caret step an iteration: away from `where` (to the left, or to the
// right at the start) and back in turn.
void BM_Step(benchmark::State& state, LineShape s, Where where) {
    Editor* ed = g_cur.control(state, s);
    if (!ed) return;
    go(*ed, where);
    int away = where == START ? kRight : kLeft, back = where == START ? kLeft : kRight;
    size_t i = 0;
    for (auto _ : state) {
        ed->key(i++ & 1 ? back : away);
        ed->paint();
    }
}

void BM_HomeEnd(benchmark::State& state, LineShape s) {
    Editor* ed = g_cur.control(state, s);
    if (!ed) return;
    go(*ed, START);
    size_t i = 0;
    for (auto _ : state) {
        ed->key(i++ & 1 ? kHome : kEnd);
        ed->paint();
    }
}

void BM_Type(benchmark::State& state, LineShape s, Where where) {
    Editor* ed = g_cur.control(state, s);
    if (!ed) return;
    go(*ed, where);
    const int code = typed_char(s);
    bench_host::timed_edits(state, *ed, [&] { ed->ch(code); }, [&] { ed->ch(8); });
}

// Backspace (or Delete) in the middle, timed; the character is put back
// outside the timed part.
void BM_Remove(benchmark::State& state, LineShape s, bool forward) {
    Editor* ed = g_cur.control(state, s);
    if (!ed) return;
    int col = go(*ed, MIDDLE);
    const int code = typed_char(s);
    auto remove = [&] {
        if (forward)
            ed->key(kDelete);
        else
            ed->ch(8);
    };
    auto put_back = [&] {
        ed->ch(code);
        if (forward) ed->caret_to(0, col);
    };
    put_back();
    ed->paint();
    bench_host::timed_edits(state, *ed, remove, put_back);
    remove();
    ed->paint();
}

// A line return typed in the middle (the line split in two), or Backspace
// over it (the two joined again), timed with the paint.
void BM_Return(benchmark::State& state, LineShape s, bool deleted) {
    Editor* ed = g_cur.control(state, s);
    if (!ed) return;
    go(*ed, MIDDLE);
    auto split = [&] { ed->ch('\r'); };
    auto join = [&] { ed->ch(8); };
    if (!deleted) return bench_host::timed_edits(state, *ed, split, join);
    split();
    ed->paint();
    bench_host::timed_edits(state, *ed, join, split);
    join();
    ed->paint();
}

void BM_Click(benchmark::State& state, LineShape s) {
    Editor* ed = g_cur.control(state, s);
    if (!ed) return;
    go(*ed, MIDDLE);
    bench_docs::Rng r(11);
    // Within the line's own height, so that every click lands on the line.
    bench_host::timed_clicks(state, *ed, [&](size_t) { return (LPARAM)((int)r.below(kViewW) | ((int)r.below(16) << 16)); });
}

void BM_PaintView(benchmark::State& state, LineShape s, Where where) {
    Editor* ed = g_cur.control(state, s);
    if (!ed) return;
    go(*ed, where);
    for (auto _ : state) {
        InvalidateRect(ed->edit, nullptr, TRUE);
        ed->paint();
    }
}

// `count` characters typed into an empty unwrapped control, one HM_CHAR each.
void BM_TypeRun(benchmark::State& state, const char* font) {
    const int count = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto ed = std::make_unique<Editor>(false, font);
        state.ResumeTiming();
        for (int i = 0; i < count; ++i) ed->ch('a' + i % 26);
        state.PauseTiming();
        if (ed->text_length() != count) state.SkipWithError("not every character was typed");
        ed.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * count);
}

// --- registration ----------------------------------------------------------------------

bool g_full = false;

benchmark::internal::Benchmark* timed(benchmark::internal::Benchmark* b) { return g_full ? b->MinTime(0.1) : b; }

std::string name_of(const char* op, const LineShape& s, const char* where = nullptr) {
    std::string n = std::string(op) + "/" + std::to_string(s.bytes >> 20) + "MB/" + (s.kind == CJK ? "cjk" : "words") +
                    "/" + (s.dejavu ? "dejavu" : "test");
    return where ? n + "/" + where : n;
}

void register_line(const LineShape& s) {
    auto us = benchmark::kMicrosecond;
    auto Register = [](const std::string& name, auto&&... args) {
        return timed(benchmark::RegisterBenchmark(name.c_str(), args...));
    };
    const struct {
        const char* name;
        Where where;
    } places[] = {{"start", START}, {"middle", MIDDLE}, {"end", END}};
    Register(name_of("Load", s), BM_Load, s)->Unit(benchmark::kMillisecond);
    for (const auto& p : places) Register(name_of("Step", s, p.name), BM_Step, s, p.where)->Unit(us);
    Register(name_of("HomeEnd", s), BM_HomeEnd, s)->Unit(us);
    for (const auto& p : places) Register(name_of("Type", s, p.name), BM_Type, s, p.where)->Unit(us);
    Register(name_of("Backspace", s), BM_Remove, s, false)->Unit(us);
    Register(name_of("Delete", s), BM_Remove, s, true)->Unit(us);
    Register(name_of("ReturnTyped", s), BM_Return, s, false)->Unit(us);
    Register(name_of("ReturnDeleted", s), BM_Return, s, true)->Unit(us);
    Register(name_of("Click", s), BM_Click, s)->Unit(us);
    for (const auto& p : places) Register(name_of("PaintView", s, p.name), BM_PaintView, s, p.where)->Unit(us);
}

int register_all() {
    const char* full = getenv("TE_BENCH_FULL");
    g_full = full && *full && *full != '0';
    std::vector<size_t> sizes = {1u << 20, 4u << 20, 16u << 20};
    if (g_full) sizes.push_back(100u << 20);
    for (size_t bytes : sizes)
        for (LineKind kind : {WORDS, CJK})
            for (bool dejavu : {false, true}) register_line({bytes, kind, dejavu});
    for (const char* font : {"test", "DejaVu Sans"})
        timed(benchmark::RegisterBenchmark((std::string("TypeRun/") + (font[0] == 't' ? "test" : "dejavu")).c_str(),
                                           BM_TypeRun, font))
            ->Arg(10000)
            ->Arg(20000)
            ->Arg(40000)
            ->Unit(benchmark::kMillisecond);
    return 0;
}

const int g_registered = register_all();

}  // namespace
