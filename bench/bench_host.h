// The host for the editor benchmarks: the control's registration and a
// top-level window class, once per program; and the editor control in a
// headless host window, for the benchmarks that drive it through its
// messages: one control with both scroll bars (mode "always"), so that its
// content area is kViewW x kViewH whatever the text, in a top-level window
// of its own.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "textedit/mredact.h"
#include "tolvik/tvkbackend.h"

namespace bench_host {

constexpr int kViewW = 600, kViewH = 400;  // the content area: scroll bars are always shown
constexpr int kBar = TVK_SCROLLBAR_SIZE;

// Registers the control and the top-level class `name` (background colour
// `background`) the first time it is called.
inline void register_once(const char* name, gal_pixel background = 0) {
    static bool done = false;
    if (done) return;
    RegisterTextEditControl();
    WNDCLASS wc{};
    wc.spClassName = name;
    wc.iBkColor = background;
    wc.WinProc = __tvk_def_proc[0];
    AddNewControlClass(&wc);
    done = true;
}

inline void register_host() { register_once("bench-top", 0x808080); }

// How an Editor is made: by default both bars always shown around a
// kViewW x kViewH content area, in the test font.
struct EditorOptions {
    bool wrap = false;
    const char* font = "test";  // "test" (the window's default font) or another font by name
    int font_size = 16;
    int width = kViewW + kBar, height = kViewH + kBar;  // the control's window
    DWORD bars = HWS_VSCROLL | HWS_HSCROLL;             // TES_AUTOSCROLL: shown when the text needs them
};

struct Editor {
    HWND top = 0, edit = 0;
    PLOGFONT font = nullptr;

    // `font_name`: "test" (the window's default font) or another font by name.
    Editor(bool wrap, const char* font_name) : Editor(EditorOptions{.wrap = wrap, .font = font_name}) {}
    explicit Editor(const EditorOptions& o) {
        register_host();
        top = CreateWindowEx("bench-top", "", HWS_VISIBLE, 0, 0, 0, 0, o.width + 40, o.height + 40, 0, 0);
        DWORD style = HWS_CHILD | HWS_VISIBLE | o.bars | (o.wrap ? TES_AUTOWRAP : 0u);
        edit = CreateWindowEx("textedit", "", style, 0, 100, 4, 4, o.width, o.height, top, 0);
        if (std::string(o.font) != "test") {
            font = CreateLogFontByName(o.font, o.font_size);
            if (font) SetWindowFont(edit, font);
        }
        SetFocus(edit);
    }
    ~Editor() {
        DestroyWindow(top);
        if (font) DestroyLogFont(font);
    }
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    bool ok() const { return top && edit && (font || edit); }
    LRESULT send(int msg, WPARAM wp = 0, LPARAM lp = 0) const { return SendMessage(edit, msg, wp, lp); }
    void paint() const { UpdateWindow(top); }
    void ch(int code) const { send(HM_CHAR, (WPARAM)code, 0); }
    LRESULT key(int scan, DWORD flags = 0) const { return send(HM_KEYDOWN, (WPARAM)scan, (LPARAM)flags); }
    int para_chars(int para) const { return (int)send(TEM_GETPARAMCHARLEN, (WPARAM)para); }
    void caret_to(int para, int col) const { send(TEM_SETCARETPOS, (WPARAM)para, (LPARAM)col); }
    int lines() const { return (int)send(TEM_GETLINECOUNT); }
    int paras() const { return (int)send(TEM_GETPARACOUNT); }
    int text_length() const { return (int)send(HM_GETTEXTLENGTH); }
};

inline bool load(Editor& ed, const std::string& text) {
    ed.send(HM_SETTEXT, 0, (LPARAM)text.c_str());
    return ed.text_length() == (int)text.size();
}

// The document text and the loaded control of the benchmark running now.
// The benchmarks of one document are registered one after the other, so each
// text is made and loaded about once. A Shape names its text (text_key()),
// its control (key(): the text with the control's options) and makes both
// (make_text(), make_editor()).
struct Loaded {
    std::string text_key, key, text;
    std::unique_ptr<Editor> ed;
    // The host's own tables may be gone when this is destroyed at exit: the
    // last control is left to the end of the process.
    ~Loaded() { (void)ed.release(); }

    template <class Shape>
    const std::string& text_for(const Shape& s) {
        if (text_key != s.text_key()) {
            ed.reset();
            key.clear();
            text = s.make_text();
            text_key = s.text_key();
        }
        return text;
    }

    // The loaded control for `s`, or null (the state is then skipped).
    template <class Shape>
    Editor* control(benchmark::State& state, const Shape& s) {
        text_for(s);
        if (key != s.key() || !ed) {
            ed.reset();
            std::unique_ptr<Editor> fresh = s.make_editor();
            if (!fresh->ok() || !load(*fresh, text)) {
                state.SkipWithError("the control could not be created or loaded");
                return nullptr;
            }
            ed = std::move(fresh);
            key = s.key();
        }
        return ed.get();
    }

    // Each iteration loads the text into a new control, timed (`before` and
    // `after` run just outside the timed part); the last one stays loaded.
    // False when a load fails (the state is then skipped).
    template <class Shape, class Before, class After>
    bool timed_loads(benchmark::State& state, const Shape& s, Before before, After after) {
        text_for(s);
        for (auto _ : state) {
            state.PauseTiming();
            ed.reset();
            key.clear();
            std::unique_ptr<Editor> fresh = s.make_editor();
            before();
            state.ResumeTiming();
            bool loaded = load(*fresh, text);
            state.PauseTiming();
            if (!loaded) {
                state.SkipWithError("the text was not loaded whole");
                return false;
            }
            after();
            ed = std::move(fresh);
            key = s.key();
            state.ResumeTiming();
        }
        state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
        return ed != nullptr;
    }
};

// Each iteration: `edit` and the paint after it, timed; then `undo` and its
// paint outside the timed part, so that every iteration sees the same text.
template <class Edit, class Undo>
void timed_edits(benchmark::State& state, const Editor& ed, Edit edit, Undo undo) {
    for (auto _ : state) {
        edit();
        ed.paint();
        state.PauseTiming();
        undo();
        ed.paint();
        state.ResumeTiming();
    }
}

// Each iteration: a press and a release of the left button at client point
// `at(i)` (an LPARAM) for the i-th click; the view is painted every 64
// clicks outside the timed part.
template <class At>
void timed_clicks(benchmark::State& state, const Editor& ed, At at) {
    size_t i = 0;
    for (auto _ : state) {
        LPARAM point = at(i);
        ed.send(HM_LBUTTONDOWN, KS_LEFTBUTTON, point);
        ed.send(HM_LBUTTONUP, 0, point);
        if (++i % 64 == 0) {
            state.PauseTiming();
            ed.paint();
            state.ResumeTiming();
        }
    }
}

}  // namespace bench_host
