// The editor control at work, driven through its messages in a headless host
// window, on generated documents (bench_docs.h) of 1 KB to 100 MB, wrapped at
// 600 px and unwrapped, in the test font and in "DejaVu Sans":
//
//   Load            HM_SETTEXT into a fresh control (the full layout); reports
//                   the heap's high mark during the load, what stays in use,
//                   visual lines, heap bytes per visual line and those beyond
//                   the text's own bytes
//   Type*           one HM_CHAR at the start, middle or end, with the relayout
//                   and the paint of the view that follow it
//   ReturnTyped     a line return typed in the middle (and painted)
//   ReturnDeleted   Backspace over a line return (and painted)
//   Backspace       Backspace over a character in the middle (and painted)
//   Paste1K         TEM_PASTE of 1 KB of text (and painted)
//   Click           a press and a release at a random point of the view
//   LineJump        TEM_SETLINECARETPOS to a random line, paint, then
//                   TEM_GETLINECARETPOS back
//   Q*              single queries (line and paragraph counts, lengths and
//                   texts at random lines and paragraphs, caret positions)
//   PaintView       invalidating and painting the whole view
//   ScrollPage      one page down or up by the vertical scroll bar, painted
//   CopyAll         TEM_COPY of the whole text, again and again (300 times
//                   for 1 MB, 10 for 10 MB and 100 MB); reports the heap in
//                   use after the first copy and its growth over the rest,
//                   with the host's test log off (as in programs) and on (as
//                   in the tests)
//
// Each edit is undone outside the timed part (PauseTiming), so every
// iteration sees the same document. The short run (the default) leaves out
// the 100 MB documents and wrapped single paragraphs above 1 KB;
// TE_BENCH_FULL=1 runs them too, wrapped single paragraphs up to 2 MB (above
// that only with TE_BENCH_LONG_PARA=1).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_docs.h"
#include "bench_host.h"
#include "bench_memory.h"

namespace {

using bench_docs::Kind;

using bench_host::kViewH;
using bench_host::kViewW;

struct DocShape {
    size_t bytes;
    Kind kind;
    bool wrap;
    const char* font;  // "test" (its UTF-8 twin for CJK) or a FreeType family

    std::string text_key() const { return std::to_string(bytes) + bench_docs::kind_name(kind); }
    std::string key() const { return text_key() + (wrap ? "w" : "u") + font; }
    const char* font_name() const {
        return std::string(font) == "test" && kind == bench_docs::CJK ? "test-utf8" : font;
    }
    std::string make_text() const { return bench_docs::make(bytes, kind); }
    std::unique_ptr<bench_host::Editor> make_editor() const {
        return std::make_unique<bench_host::Editor>(wrap, font_name());
    }
};

std::string size_name(size_t bytes) {
    if (bytes >= (1u << 20)) return std::to_string(bytes >> 20) + "MB";
    return std::to_string(bytes >> 10) + "KB";
}

using bench_host::Editor;

bench_host::Loaded g_cur;

// The loaded, painted control for `doc`, or null (the state is then skipped).
Editor* ready(benchmark::State& state, const DocShape& doc) {
    Editor* ed = g_cur.control(state, doc);
    if (!ed) return nullptr;
    ed->send(TEM_SETCARETPOS, 0, 0);
    ed->paint();
    return ed;
}

// --- positions -----------------------------------------------------------------

enum Where { START, MIDDLE, END };

struct Place {
    int para, col;
};

Place place_of(const Editor& ed, Where w) {
    int paras = ed.paras();
    if (w == START || paras <= 0) return {0, 0};
    if (w == END) return {paras - 1, ed.para_chars(paras - 1)};
    int p = paras / 2;
    return {p, ed.para_chars(p) / 2};
}

void go(const Editor& ed, Place p) {
    ed.caret_to(p.para, p.col);
    ed.paint();
}

// A character of the document's own kind: 'x', or a CJK character in UTF-8
// packed lowest byte first as HM_CHAR carries it.
int typed_char(const DocShape& doc) { return doc.kind == bench_docs::CJK ? 0xADB8E4 : 'x'; }

std::vector<int> random_numbers(int below, uint64_t seed) {
    bench_docs::Rng r(seed);
    std::vector<int> v(4096);
    for (int& x : v) x = below > 0 ? (int)r.below((uint32_t)below) : 0;
    return v;
}

// --- the benchmarks ------------------------------------------------------------------

void BM_Load(benchmark::State& state, DocShape doc) {
    int64_t peak = 0, retained = 0, base = 0;
    auto before = [&] {
        base = bench_mem::live();
        bench_mem::reset_peak();
    };
    auto after = [&] {
        peak = bench_mem::peak() - base;
        retained = bench_mem::live() - base;
    };
    if (!g_cur.timed_loads(state, doc, before, after)) return;
    const std::string& text = g_cur.text;
    if (!g_cur.ed) return;
    int lines = g_cur.ed->lines();
    state.counters["lines"] = lines;
    state.counters["paras"] = g_cur.ed->paras();
    state.counters["peak_MB"] = (double)peak / (1 << 20);
    state.counters["retained_MB"] = (double)retained / (1 << 20);
    state.counters["heap_B_per_line"] = lines > 0 ? (double)retained / lines : 0;
    state.counters["text_B_per_line"] = lines > 0 ? (double)text.size() / lines : 0;
    // What the control keeps per visual line beyond the bytes of the text.
    state.counters["kept_B_per_line"] = lines > 0 ? (double)(retained - (int64_t)text.size()) / lines : 0;
}

// Types `code` at `where` (timed, with the paint); then removes it again.
void BM_Type(benchmark::State& state, DocShape doc, Where where, bool line_return) {
    Editor* ed = ready(state, doc);
    if (!ed) return;
    Place p = place_of(*ed, where);
    go(*ed, p);
    const int code = line_return ? '\r' : typed_char(doc);
    bench_host::timed_edits(state, *ed, [&] { ed->ch(code); }, [&] { ed->ch(8); });
}

// Backspace over what `code` typed (timed, with the paint); then types it again.
void BM_Delete(benchmark::State& state, DocShape doc, bool line_return) {
    Editor* ed = ready(state, doc);
    if (!ed) return;
    go(*ed, place_of(*ed, MIDDLE));
    const int code = line_return ? '\r' : typed_char(doc);
    ed->ch(code);
    ed->paint();
    bench_host::timed_edits(state, *ed, [&] { ed->ch(8); }, [&] { ed->ch(code); });
    ed->ch(8);
    ed->paint();
}

void BM_Paste1K(benchmark::State& state, DocShape doc) {
    Editor* ed = ready(state, doc);
    if (!ed) return;
    const std::string clip = bench_docs::paste_text();
    SetClipBoardData("text", clip.data(), clip.size(), CBOP_NORMAL);
    Place p = place_of(*ed, MIDDLE);
    go(*ed, p);
    for (auto _ : state) {
        ed->send(TEM_PASTE);
        ed->paint();
        state.PauseTiming();
        // The selection from the pasted text's end back to where it began.
        ed->send(TEM_SETSELPOS, (WPARAM)p.para, (LPARAM)p.col);
        ed->ch(8);
        ed->paint();
        state.ResumeTiming();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)clip.size());
}

void BM_Click(benchmark::State& state, DocShape doc) {
    Editor* ed = ready(state, doc);
    if (!ed) return;
    go(*ed, place_of(*ed, MIDDLE));
    std::vector<int> xs = random_numbers(kViewW, 1), ys = random_numbers(kViewH, 2);
    bench_host::timed_clicks(state, *ed, [&](size_t i) {
        return (LPARAM)((xs[i % xs.size()] & 0xFFFF) | (ys[i % ys.size()] << 16));
    });
}

void BM_LineJump(benchmark::State& state, DocShape doc) {
    Editor* ed = ready(state, doc);
    if (!ed) return;
    std::vector<int> lines = random_numbers(ed->lines(), 3);
    size_t i = 0;
    int line = 0, col = 0;
    for (auto _ : state) {
        ed->send(TEM_SETLINECARETPOS, (WPARAM)lines[i++ % lines.size()], 0);
        ed->paint();
        ed->send(TEM_GETLINECARETPOS, (WPARAM)&line, (LPARAM)&col);
        benchmark::DoNotOptimize(line);
    }
}

// One query message; its arguments from `args(i)` for the i-th iteration.
template <class Args>
void run_query(benchmark::State& state, Editor* ed, int msg, Args args) {
    size_t i = 0;
    for (auto _ : state) {
        auto [wp, lp] = args(i++);
        benchmark::DoNotOptimize(ed->send(msg, wp, lp));
    }
}

enum Query { Q_LINECOUNT, Q_PARACOUNT, Q_LINELENGTH, Q_LINECHARS, Q_PARALENGTH, Q_PARACHARS, Q_LINETEXT,
             Q_PARATEXT, Q_CARETPOS, Q_LINECARETPOS };

void BM_Query(benchmark::State& state, DocShape doc, Query q) {
    Editor* ed = ready(state, doc);
    if (!ed) return;
    go(*ed, place_of(*ed, MIDDLE));
    std::vector<int> lines = random_numbers(ed->lines(), 4), paras = random_numbers(ed->paras(), 5);
    auto none = [](size_t) { return std::pair<WPARAM, LPARAM>(0, 0); };
    auto line = [&](size_t i) { return std::pair<WPARAM, LPARAM>((WPARAM)lines[i % lines.size()], 0); };
    auto para = [&](size_t i) { return std::pair<WPARAM, LPARAM>((WPARAM)paras[i % paras.size()], 0); };
    char buf[65];
    TEXTPOSINFO tp{};
    tp.copy_len = 64;
    tp.buff = buf;
    int a = 0, b = 0;
    switch (q) {
        case Q_LINECOUNT: run_query(state, ed, TEM_GETLINECOUNT, none); break;
        case Q_PARACOUNT: run_query(state, ed, TEM_GETPARACOUNT, none); break;
        case Q_LINELENGTH: run_query(state, ed, TEM_GETLINELENGTH, line); break;
        case Q_LINECHARS: run_query(state, ed, TEM_GETLINEMCHARLEN, line); break;
        case Q_PARALENGTH: run_query(state, ed, TEM_GETPARALENGTH, para); break;
        case Q_PARACHARS: run_query(state, ed, TEM_GETPARAMCHARLEN, para); break;
        case Q_LINETEXT:
            run_query(state, ed, TEM_GETLINETEXT, [&](size_t i) {
                tp.line_index = lines[i % lines.size()];
                return std::pair<WPARAM, LPARAM>((WPARAM)&tp, 0);
            });
            break;
        case Q_PARATEXT:
            run_query(state, ed, TEM_GETPARATEXT, [&](size_t i) {
                tp.paragraph_index = paras[i % paras.size()];
                return std::pair<WPARAM, LPARAM>((WPARAM)&tp, 0);
            });
            break;
        case Q_CARETPOS:
            run_query(state, ed, TEM_GETCARETPOS,
                      [&](size_t) { return std::pair<WPARAM, LPARAM>((WPARAM)&a, (LPARAM)&b); });
            break;
        case Q_LINECARETPOS:
            run_query(state, ed, TEM_GETLINECARETPOS,
                      [&](size_t) { return std::pair<WPARAM, LPARAM>((WPARAM)&a, (LPARAM)&b); });
            break;
    }
}

void BM_PaintView(benchmark::State& state, DocShape doc) {
    Editor* ed = ready(state, doc);
    if (!ed) return;
    go(*ed, place_of(*ed, MIDDLE));
    for (auto _ : state) {
        InvalidateRect(ed->edit, nullptr, TRUE);
        ed->paint();
    }
}

void BM_ScrollPage(benchmark::State& state, DocShape doc) {
    Editor* ed = ready(state, doc);
    if (!ed) return;
    go(*ed, place_of(*ed, MIDDLE));
    size_t i = 0;
    for (auto _ : state) {
        ed->send(HM_VSCROLL, (i++ & 1) ? SB_PAGEUP : SB_PAGEDOWN, 0);  // page down, then up again
        ed->paint();
    }
}

// Copies of the whole text: the clipboard holds one of them whatever their
// number, and the log, when on, no more than its bounds.
void BM_CopyAll(benchmark::State& state, DocShape doc, bool log) {
    Editor* ed = ready(state, doc);
    if (!ed) return;
    ed->send(TEM_SELECTALL);
    tvkTestLogEnable(log ? TRUE : FALSE);
    ed->send(TEM_COPY);
    const int64_t after_first = bench_mem::live();
    for (auto _ : state) ed->send(TEM_COPY);
    const int64_t growth = bench_mem::live() - after_first;
    tvkTestLogEnable(FALSE);
    tvkTestLogClear();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)g_cur.text_for(doc).size());
    state.counters["copies"] = (double)state.iterations() + 1;
    state.counters["heap_MB"] = (double)after_first / (1 << 20);
    state.counters["growth_MB"] = (double)growth / (1 << 20);
}

// --- registration ----------------------------------------------------------------------

std::string name_of(const char* op, const DocShape& s) {
    return std::string(op) + "/" + size_name(s.bytes) + "/" + bench_docs::kind_name(s.kind) + "/" +
           (s.wrap ? "wrap" : "nowrap") + "/" + (std::string(s.font) == "test" ? "test" : "dejavu");
}

// In the full run each benchmark measures for 0.1 s (the edits spend as much
// again outside the timed part); the short run takes the command line's
// --benchmark_min_time.
bool g_full = false;

benchmark::internal::Benchmark* timed(benchmark::internal::Benchmark* b) { return g_full ? b->MinTime(0.1) : b; }

void register_doc(const DocShape& s) {
    auto us = benchmark::kMicrosecond;
    auto RegisterBenchmark = [](const std::string& name, auto&&... args) {
        return timed(benchmark::RegisterBenchmark(name.c_str(), args...));
    };
    RegisterBenchmark(name_of("Load", s), BM_Load, s)->Unit(benchmark::kMillisecond);
    RegisterBenchmark(name_of("TypeStart", s), BM_Type, s, START, false)->Unit(us);
    RegisterBenchmark(name_of("TypeMiddle", s), BM_Type, s, MIDDLE, false)->Unit(us);
    RegisterBenchmark(name_of("TypeEnd", s), BM_Type, s, END, false)->Unit(us);
    RegisterBenchmark(name_of("ReturnTyped", s), BM_Type, s, MIDDLE, true)->Unit(us);
    RegisterBenchmark(name_of("ReturnDeleted", s), BM_Delete, s, true)->Unit(us);
    RegisterBenchmark(name_of("Backspace", s), BM_Delete, s, false)->Unit(us);
    RegisterBenchmark(name_of("Paste1K", s), BM_Paste1K, s)->Unit(us);
    RegisterBenchmark(name_of("Click", s), BM_Click, s)->Unit(us);
    RegisterBenchmark(name_of("LineJump", s), BM_LineJump, s)->Unit(us);
    static const struct {
        const char* name;
        Query q;
    } queries[] = {{"QLineCount", Q_LINECOUNT},   {"QParaCount", Q_PARACOUNT},   {"QLineLength", Q_LINELENGTH},
                   {"QLineChars", Q_LINECHARS},   {"QParaLength", Q_PARALENGTH}, {"QParaChars", Q_PARACHARS},
                   {"QLineText", Q_LINETEXT},     {"QParaText", Q_PARATEXT},     {"QCaretPos", Q_CARETPOS},
                   {"QLineCaretPos", Q_LINECARETPOS}};
    for (const auto& q : queries)
        RegisterBenchmark(name_of(q.name, s), BM_Query, s, q.q)->Unit(benchmark::kNanosecond);
    RegisterBenchmark(name_of("PaintView", s), BM_PaintView, s)->Unit(us);
    RegisterBenchmark(name_of("ScrollPage", s), BM_ScrollPage, s)->Unit(us);
    if (s.kind == bench_docs::LINES && !s.wrap && std::string(s.font) == "test" && s.bytes >= (1u << 20))
        for (bool log : {false, true})
            benchmark::RegisterBenchmark(name_of(log ? "CopyAllLogged" : "CopyAll", s).c_str(), BM_CopyAll, s, log)
                ->Iterations(s.bytes == (1u << 20) ? 299 : 9)
                ->Unit(benchmark::kMillisecond);
}

// A wrapped paragraph is laid out in time quadratic in its length for now
// (see docs/performance.md), so single wrapped paragraphs above 2 MB run only
// with TE_BENCH_LONG_PARA=1, and the short run keeps to 1 KB.
constexpr size_t kLongParaWrapped = 2u << 20;
constexpr size_t kShortParaWrapped = 1u << 10;

int register_all() {
    const bool full = getenv("TE_BENCH_FULL") && *getenv("TE_BENCH_FULL") && *getenv("TE_BENCH_FULL") != '0';
    g_full = full;
    const bool long_para = getenv("TE_BENCH_LONG_PARA") && *getenv("TE_BENCH_LONG_PARA") == '1';
    std::vector<size_t> sizes = {1u << 10, 1u << 20, 10u << 20};
    if (full) sizes.push_back(100u << 20);
    for (size_t bytes : sizes) {
        for (Kind kind : {bench_docs::LINES, bench_docs::PARA, bench_docs::CJK})
            for (const char* font : {"test", "DejaVu Sans"})
                for (bool wrap : {true, false})
                    if (!(kind == bench_docs::PARA && wrap && bytes > (full ? kLongParaWrapped : kShortParaWrapped)) ||
                        long_para)
                        register_doc({bytes, kind, wrap, font});
        // One paragraph of 2 MB, wrapped: typing into it re-wraps the rest of it.
        if (bytes == (1u << 20) && full)
            for (const char* font : {"test", "DejaVu Sans"}) register_doc({2u << 20, bench_docs::PARA, true, font});
    }
    return 0;
}

const int g_registered = register_all();

}  // namespace
