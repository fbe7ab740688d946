// Allocation failure at every allocation site of a representative session.
//
// The session (create a control, set its text, place the caret, type, return,
// Backspace, select, cut, paste, set a title, insert, query, scroll, resize,
// paint, destroy) is run once cleanly to count its allocations; then once for
// every n from 1 to that count with the n-th allocation failing (the checks'
// own allocations never fail and are not counted). In every run:
//  - nothing crashes and nothing leaks (the sanitizer build checks leaks);
//  - after each step the content is what it was before the step or what the
//    step makes of it (computed from the content, the selection and the
//    clipboard before the step), never anything else;
//  - a change either completes or is refused: refused, every query answers
//    as before the step (the same text, lines, paragraphs, caret and
//    selection, pixel positions included), the step answers its failure value
//    and the parent hears nothing; completed, the parent hears of it;
//  - whatever happened, every query (counts, lengths and texts of every
//    paragraph and line, the caret and the selection by paragraph and by
//    line, the selected text, the title) answers what it answers on a fresh
//    control given the same title, text, selection and size;
//  - a query answers what it answers without failures, or its failure value;
//  - the buffer, the layout and the host are consistent after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "textedit/mredact/editor_internal.h"
#include "tolvik/tvkbackend.h"

namespace {

const char* const kTopClass = "te-fault-top";
// A session's font, text and title: single-byte, and multi-byte (whose
// positions the layout measures through text iterators).
struct Variant {
    const char* font;  // null: the system font
    const char* text;
    const char* title;
    DWORD style = 0;  // added to the session's style
};
// Forty lines: enough for a load to build the line tree in bulk.
#define FOUR_LINES "one\ntwo two\nthree three three\nfour four four four\n"
#define FORTY_LINES FOUR_LINES FOUR_LINES FOUR_LINES FOUR_LINES FOUR_LINES FOUR_LINES FOUR_LINES FOUR_LINES \
    FOUR_LINES FOUR_LINES
const Variant kVariants[] = {
    {nullptr, "hello world\nsecond line of text\nthird line here", "Name: "},
    {nullptr, FORTY_LINES "the end", "Name: "},
    {"test-utf8", "h\xC3\xA9llo w\xC3\xB6rld\nsecond \xE4\xB8\xAD\xE6\x96\x87 of text\nthird line here",
     "N\xC3\xA4m\xC3\xA9: "},
    // One paragraph that fits the control until the resize, whose wrapped
    // lines then overflow it with the bar coming and going: the resize's
    // layout at the full width stops and starts again narrowed.
    {nullptr, "a paragraph of words that wraps into a few lines", "Name: ", TES_AUTOSCROLL},
};
const Variant* g_variant = &kVariants[0];

// The notification codes the parent has received.
std::vector<int> g_notes;

LRESULT top_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    if (message == HM_COMMAND) g_notes.push_back((int)((wParam >> 16) & 0xFFFF));
    return __tvk_def_proc[0](hwnd, message, wParam, lParam);
}

void register_once() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterTextEditControl();
    WNDCLASS wc{};
    wc.spClassName = kTopClass;
    wc.WinProc = top_proc;
    AddNewControlClass(&wc);
}

const DWORD kEditStyle = HWS_CHILD | HWS_VISIBLE | TES_TITLE | TES_AUTOWRAP | HWS_VSCROLL;

// Runs `f` outside the session's allocations: none of them fails or counts.
template <class F>
auto without_failures(F f) {
    tvkTestPauseAllocations();
    auto r = f();
    tvkTestResumeAllocations();
    return r;
}

std::string clipboard() {
    int n = GetClipBoardDataLen("text");
    std::string s(n > 0 ? (size_t)n : 0, '\0');
    if (n > 0) GetClipBoardData("text", s.data(), n);
    return s;
}

struct Session {
    HWND top = 0, edit = 0;

    mRedactor* ed() const {
        return edit ? reinterpret_cast<mRedactor*>(GetWindowAdditionalData2(edit)) : nullptr;
    }
    LRESULT send(int msg, WPARAM wp = 0, LPARAM lp = 0) const { return SendMessage(edit, msg, wp, lp); }
    std::string content() const {
        mRedactor* e = ed();
        if (!te_editor_ready(e)) return "";
        std::string s((size_t)te_buffer_count(e), '\0');
        if (!s.empty()) TE_BCALL(e, getText, 0, s.data(), (int)s.size());
        return s;
    }
    // The selection as byte positions, smaller first, and the title's length.
    void selection(int* from, int* to, int* title) const {
        mRedactor* e = ed();
        *from = *to = *title = 0;
        if (!te_editor_ready(e)) return;
        *from = std::min(e->textLayout->cursor, e->textLayout->sel_begin);
        *to = std::max(e->textLayout->cursor, e->textLayout->sel_begin);
        *title = std::max(e->title_idx, 0);
    }
    std::string check() const {
        return without_failures([&] { return check_now(); });
    }
    std::string check_now() const {
        mRedactor* e = ed();
        char why[512] = "";
        if (e && !texteditor_check(e, why, sizeof why)) return why;
        if (te_editor_ready(e) && e->title_idx > 0) {
            std::string c = content();
            if ((size_t)e->title_idx > c.size() || c.compare(0, (size_t)e->title_idx, g_variant->title) != 0)
                return "the title covers " + std::to_string(e->title_idx) + " bytes of \"" + c + "\"";
        }
        std::string host;
        if (!tvkCheckHost(&host)) return "host: " + host;
        return "";
    }
};

// Every query's answer, one per line, for comparing two controls (or one
// control before and after a step). With `pixels` also the caret's and the
// selection end's pixel places, which two controls may place differently at
// the end of a wrapped line (the same position ends one line and starts the
// next).
std::string queries_of(HWND edit, bool pixels) {
    std::string out;
    auto put = [&](const std::string& name, long long v) { out += name + " " + std::to_string(v) + "\n"; };
    auto text = [&](const std::string& name, LRESULT n, const char* buf) {
        out += name + " " + std::to_string(n) + " \"" + std::string(buf) + "\"\n";
    };
    auto send = [&](int msg, WPARAM wp = 0, LPARAM lp = 0) { return SendMessage(edit, msg, wp, lp); };
    char buf[160];
    buf[0] = '\0';
    text("text", send(HM_GETTEXT, 128, (LPARAM)buf), buf);
    put("text length", send(HM_GETTEXTLENGTH));
    buf[0] = '\0';
    text("title", send(TEM_GETTITLETEXT, 64, (LPARAM)buf), buf);
    buf[0] = '\0';
    text("selected", send(TEM_GETSELTEXT, 128, (LPARAM)buf), buf);
    put("line height", send(TEM_GETLINEHEIGHT));
    int paras = (int)send(TEM_GETPARACOUNT), lines = (int)send(TEM_GETLINECOUNT);
    put("paragraphs", paras);
    put("lines", lines);
    for (int p = 0; p <= paras; ++p) {
        std::string at = "paragraph " + std::to_string(p);
        put(at + " length", send(TEM_GETPARALENGTH, p));
        put(at + " characters", send(TEM_GETPARAMCHARLEN, p));
        TEXTPOSINFO tp{p, 0, 0, 128, buf};
        buf[0] = '\0';
        text(at + " text", send(TEM_GETPARATEXT, (WPARAM)&tp), buf);
    }
    for (int l = 0; l <= lines; ++l) {
        std::string at = "line " + std::to_string(l);
        put(at + " length", send(TEM_GETLINELENGTH, l));
        put(at + " characters", send(TEM_GETLINEMCHARLEN, l));
        TEXTPOSINFO tp{0, l, 0, 128, buf};
        buf[0] = '\0';
        text(at + " text", send(TEM_GETLINETEXT, (WPARAM)&tp), buf);
    }
    const struct {
        const char* name;
        int msg;
    } carets[] = {{"caret by paragraph", TEM_GETCARETPOS},
                  {"selection end by paragraph", TEM_GETSELPOS},
                  {"caret by line", TEM_GETLINECARETPOS},
                  {"selection end by line", TEM_GETLINESELPOS}};
    for (const auto& c : carets) {
        int a = -7, b = -7;
        LRESULT r = send(c.msg, (WPARAM)&a, (LPARAM)&b);
        out += std::string(c.name) + " " + std::to_string(r) + " at " + std::to_string(a) + "," + std::to_string(b) + "\n";
    }
    mRedactor* e = reinterpret_cast<mRedactor*>(GetWindowAdditionalData2(edit));
    if (te_editor_ready(e)) {
        const mTextLayout* l = e->textLayout;
        put("cursor byte", l->cursor);
        put("selection end byte", l->sel_begin);
        int cx = 0, cy = 0;
        TE_LCALL(e, getTextBoundSize, &cx, &cy);
        put("text height", cy);
        if (pixels) {
            out += "cursor at " + std::to_string(l->cursor_x) + "," + std::to_string(l->cursor_y) + " height " +
                   std::to_string(l->cursor_height) + "\n";
            out += "selection end at " + std::to_string(l->sel_begin_x) + "," + std::to_string(l->sel_begin_y) +
                   " height " + std::to_string(l->sel_begin_height) + "\n";
            put("text width", cx);
        }
    }
    return out;
}

// The first line where two query records differ.
std::string first_difference(const std::string& got, const std::string& want) {
    size_t a = 0, b = 0;
    while (a < got.size() || b < want.size()) {
        size_t ea = got.find('\n', a), eb = want.find('\n', b);
        std::string la = got.substr(a, ea - a), lb = want.substr(b, eb - b);
        if (la != lb) return "\"" + la + "\" where it should be \"" + lb + "\"";
        a = ea == std::string::npos ? got.size() : ea + 1;
        b = eb == std::string::npos ? want.size() : eb + 1;
    }
    return "";
}

// The queries of a fresh control of the same style and size (w x h), holding
// the same title and text, with the caret and the selection end at the same
// bytes.
std::string fresh_queries(HWND top, PLOGFONT font, const std::string& title, const std::string& text, int cursor,
                          int sel, int w, int h) {
    HWND edit = CreateWindowEx("textedit", "", kEditStyle | g_variant->style, 0, 101, 4, 4, w, h, top, 0);
    if (!edit) return "no fresh control";
    SetWindowFont(edit, font);
    if (!title.empty()) SendMessage(edit, TEM_SETTITLETEXT, 0, (LPARAM)title.c_str());
    SendMessage(edit, HM_SETTEXT, 0, (LPARAM)text.c_str());
    mRedactor* e = reinterpret_cast<mRedactor*>(GetWindowAdditionalData2(edit));
    std::string out = "no fresh editor";
    if (te_editor_ready(e)) {
        int c = TE_LCALL(e, textLen2Count, cursor, 0, nullptr, nullptr, nullptr);
        int s = TE_LCALL(e, textLen2Count, sel, 0, nullptr, nullptr, nullptr);
        TE_LCALL(e, setCursor, c, FALSE);
        TE_LCALL(e, setCursor, s, TRUE);
        out = queries_of(edit, false);
    }
    DestroyWindow(edit);
    return out;
}

// What a step may leave: the content before it, or one of these.
struct Step {
    const char* name;
    int note;  // what the parent hears when the step changed the text (0: nothing)
    // Performs the step and answers the outcomes it may have besides the
    // content before it; a wrong answer of the step goes to *why.
    std::function<std::vector<std::string>(Session&, const std::string& before, std::string* why)> run;
};

// `s` with bytes from..to replaced; positions outside `s` (a selection the
// checks will also report) are kept inside it.
std::string replaced(const std::string& s, int from, int to, const std::string& with) {
    size_t a = std::min((size_t)std::max(from, 0), s.size()), b = std::min((size_t)std::max(to, from), s.size());
    return s.substr(0, a) + with + s.substr(std::max(a, b));
}

// A typed character: the selection (or nothing) becomes the byte.
Step type_step(const char* name, char code) {
    return {name, TEN_CHANGE, [code](Session& s, const std::string& before, std::string*) {
                int from, to, title;
                s.selection(&from, &to, &title);
                s.send(HM_CHAR, (WPARAM)(unsigned char)code, 0);
                return std::vector<std::string>{replaced(before, from, to, std::string(1, code == '\r' ? '\n' : code))};
            }};
}

// A query: under failure it answers what it answers without one, or -1 or 0.
Step query_step(const char* name, std::function<LRESULT(Session&)> q) {
    return {name, 0, [q](Session& s, const std::string&, std::string* why) {
                LRESULT faulty = q(s);
                LRESULT clean = without_failures([&] { return q(s); });
                if (faulty != clean && faulty != -1 && faulty != 0)
                    *why = "answered " + std::to_string(faulty) + " instead of " + std::to_string(clean) +
                           " or a failure value";
                return std::vector<std::string>{};
            }};
}

// A step that must not change the content.
Step still_step(const char* name, std::function<void(Session&)> f) {
    return {name, 0, [f](Session& s, const std::string&, std::string*) {
                f(s);
                return std::vector<std::string>{};
            }};
}

std::vector<Step> session_steps() {
    std::vector<Step> v;
    v.push_back({"set text", TEN_UPDATE, [](Session& s, const std::string& before, std::string* why) {
                     int from, to, title;
                     s.selection(&from, &to, &title);
                     const char* text = g_variant->text;
                     LRESULT r = s.send(HM_SETTEXT, 0, (LPARAM)text);
                     std::string after = before.substr(0, std::min((size_t)title, before.size())) + text;
                     if (s.content() == before && before != after && r > 0)
                         *why = "refused but answered " + std::to_string(r);
                     if (s.content() == after && r != (LRESULT)strlen(text))
                         *why = "done but answered " + std::to_string(r);
                     return std::vector<std::string>{after};
                 }});
    v.push_back(still_step("caret to paragraph 0, column 5", [](Session& s) { s.send(TEM_SETCARETPOS, 0, 5); }));
    v.push_back(type_step("type X", 'X'));
    v.push_back(type_step("type Y", 'Y'));
    v.push_back(type_step("type a line return", '\r'));
    v.push_back({"Backspace", TEN_CHANGE, [](Session& s, const std::string& before, std::string*) {
                     int from, to, title;
                     s.selection(&from, &to, &title);
                     s.send(HM_CHAR, 8, 0);
                     if (from == to) from = from > title ? from - 1 : from;
                     return std::vector<std::string>{replaced(before, from, to, "")};
                 }});
    v.push_back(still_step("select to paragraph 1, column 6", [](Session& s) { s.send(TEM_SETSELPOS, 1, 6); }));
    v.push_back({"cut", TEN_CHANGE, [](Session& s, const std::string& before, std::string*) {
                     int from, to, title;
                     s.selection(&from, &to, &title);
                     s.send(TEM_CUT);
                     return std::vector<std::string>{replaced(before, from, to, "")};
                 }});
    v.push_back(still_step("caret to the end", [](Session& s) { s.send(TEM_SETCARETPOS, 2, 100); }));
    v.push_back({"paste", TEN_CHANGE, [](Session& s, const std::string& before, std::string*) {
                     int from, to, title;
                     s.selection(&from, &to, &title);
                     std::string clip = without_failures(clipboard);
                     s.send(TEM_PASTE);
                     // Without a buffer for the clipboard's bytes, only the selection goes.
                     return std::vector<std::string>{replaced(before, from, to, clip), replaced(before, from, to, "")};
                 }});
    v.push_back(still_step("select all", [](Session& s) { s.send(HM_KEYDOWN, SCANCODE_A, KS_LEFTCTRL); }));
    v.push_back({"title", 0, [](Session& s, const std::string& before, std::string*) {
                     int from, to, title;
                     s.selection(&from, &to, &title);
                     s.send(TEM_SETTITLETEXT, 0, (LPARAM)g_variant->title);
                     return std::vector<std::string>{g_variant->title +
                                                     before.substr(std::min((size_t)title, before.size()))};
                 }});
    v.push_back(still_step("caret to paragraph 1, column 2", [](Session& s) { s.send(TEM_SETCARETPOS, 1, 2); }));
    v.push_back({"insert", TEN_CHANGE, [](Session& s, const std::string& before, std::string* why) {
                     int from, to, title;
                     s.selection(&from, &to, &title);
                     LRESULT r = s.send(TEM_INSERTTEXT, 5, (LPARAM) "inser");
                     std::string after = replaced(before, from, to, "inser");
                     if (s.content() == before && r > 0) *why = "refused but answered " + std::to_string(r);
                     if (s.content() == after && r != 5) *why = "done but answered " + std::to_string(r);
                     return std::vector<std::string>{after};
                 }});
    v.push_back(query_step("line count", [](Session& s) { return s.send(TEM_GETLINECOUNT); }));
    v.push_back(query_step("paragraph count", [](Session& s) { return s.send(TEM_GETPARACOUNT); }));
    v.push_back(query_step("paragraph length", [](Session& s) { return s.send(TEM_GETPARALENGTH, 1); }));
    v.push_back(query_step("line length", [](Session& s) { return s.send(TEM_GETLINEMCHARLEN, 1); }));
    v.push_back(query_step("text length", [](Session& s) { return s.send(HM_GETTEXTLENGTH); }));
    v.push_back(query_step("text", [](Session& s) {
        char buf[129] = "";
        return s.send(HM_GETTEXT, 128, (LPARAM)buf);
    }));
    v.push_back(query_step("line text", [](Session& s) {
        char buf[33] = "";
        TEXTPOSINFO tp{0, 1, 0, 32, buf};
        return s.send(TEM_GETLINETEXT, (WPARAM)&tp);
    }));
    v.push_back(query_step("paragraph text", [](Session& s) {
        char buf[33] = "";
        TEXTPOSINFO tp{1, 0, 1, 32, buf};
        return s.send(TEM_GETPARATEXT, (WPARAM)&tp);
    }));
    v.push_back(query_step("caret by line", [](Session& s) {
        int line = 0, col = 0;
        return s.send(TEM_GETLINECARETPOS, (WPARAM)&line, (LPARAM)&col);
    }));
    v.push_back(query_step("title", [](Session& s) {
        char buf[17] = "";
        return s.send(TEM_GETTITLETEXT, 16, (LPARAM)buf);
    }));
    v.push_back(still_step("paint", [](Session& s) { UpdateWindow(s.top); }));
    v.push_back(still_step("page down", [](Session& s) { s.send(HM_VSCROLL, SB_PAGEDOWN, 0); }));
    v.push_back(still_step("resize", [](Session& s) { MoveWindow(s.edit, 4, 4, 90, 50); }));
    v.push_back(still_step("paint again", [](Session& s) { UpdateWindow(s.top); }));
    v.push_back(still_step("font", [](Session& s) { SendMessage(s.edit, HM_FONTCHANGED, 0, 0); }));
    return v;
}

struct RunResult {
    std::vector<std::string> failures;
    long allocations = 0;
};

// One session; with fail_at > 0 the fail_at-th allocation from its start fails.
RunResult run_session(long fail_at) {
    RunResult out;
    tvkResetHost();
    PLOGFONT font = g_variant->font ? CreateLogFontByName(g_variant->font, 16) : nullptr;
    tvkTestResetAllocationCount();
    tvkTestFailAllocation(fail_at);
    Session s;
    s.top = CreateWindowEx(kTopClass, "", HWS_VISIBLE, 0, 0, 0, 0, 240, 140, 0, 0);
    if (s.top) s.edit = CreateWindowEx("textedit", "", kEditStyle | g_variant->style, 0, 100, 4, 4, 200, 100, s.top, 0);
    if (s.edit && font) SetWindowFont(s.edit, font);
    auto fail = [&](const std::string& what) { out.failures.push_back(what); };
    if (s.edit) {
        std::string why = s.check();
        if (!why.empty()) fail("create: " + why);
        // The size the lines were last laid out for.
        int laid_w = 200, laid_h = 100;
        for (const Step& step : session_steps()) {
            if (!te_editor_ready(s.ed())) break;  // the editor could not be made whole
            std::string before = s.content(), problem;
            std::string queries_before = without_failures([&] { return queries_of(s.edit, true); });
            g_notes.clear();
            std::vector<std::string> allowed = step.run(s, before, &problem);
            std::vector<int> notes = g_notes;
            std::string after = s.content();
            bool ok = after == before;
            // Refused: a change that left the text as it was.
            bool refused = after == before && !allowed.empty();
            for (const std::string& a : allowed) {
                ok = ok || after == a;
                refused = refused && a != before;
            }
            std::string name = step.name;
            if (!ok) fail(name + ": content \"" + after + "\" is neither \"" + before + "\" nor what the step makes of it");
            if (!problem.empty()) fail(name + ": " + problem);
            why = s.check();
            if (!why.empty()) fail(name + ": " + why);
            if (!te_editor_ready(s.ed())) break;
            if (refused) {
                std::string d = first_difference(without_failures([&] { return queries_of(s.edit, true); }), queries_before);
                if (!d.empty()) fail(name + ": refused, yet it answers " + d);
                if (!notes.empty()) fail(name + ": refused, yet the parent heard code " + std::to_string(notes[0]));
            } else if (after != before && step.note && std::find(notes.begin(), notes.end(), step.note) == notes.end()) {
                fail(name + ": done, yet the parent did not hear code " + std::to_string(step.note));
            }
            // Every query as a fresh control answers it.
            if (!s.ed()->textLayout->relayout_pending) {
                RECT rc{};
                GetWindowRect(s.edit, &rc);
                laid_w = rc.right - rc.left;
                laid_h = rc.bottom - rc.top;
            }
            std::string d = without_failures([&] {
                mRedactor* e = s.ed();
                int t = std::max(e->title_idx, 0);
                std::string c = s.content();
                return first_difference(queries_of(s.edit, false),
                                        fresh_queries(s.top, GetWindowFont(s.edit), c.substr(0, (size_t)t), c.substr((size_t)t),
                                                      e->textLayout->cursor, e->textLayout->sel_begin, laid_w, laid_h));
            });
            if (!d.empty()) fail(name + ": answers " + d);
        }
        // Nothing fails any more: one edit re-lays what a failure left pending.
        tvkTestFailAllocation(0);
        if (te_editor_ready(s.ed())) {
            s.send(HM_CHAR, 'q', 0);
            s.send(HM_CHAR, 8, 0);
            mRedactor* e = s.ed();
            char w[256] = "";
            if (!textlayout_check(e->textLayout, w, sizeof w)) fail(std::string("after the session: layout: ") + w);
        }
    }
    out.allocations = tvkTestAllocationCount();
    tvkTestFailAllocation(0);
    if (s.top) DestroyWindow(s.top);
    if (font) DestroyLogFont(font);
    std::string host;
    if (!tvkCheckHost(&host)) fail("after destroying: host: " + host);
    tvkResetHost();
    return out;
}

}  // namespace

TEST(FaultInjection, EveryAllocationOfASessionMayFail) {
    register_once();
    for (const Variant& v : kVariants) {
        g_variant = &v;
        SCOPED_TRACE(v.font ? v.font : "system font");
        RunResult clean = run_session(0);
        ASSERT_TRUE(clean.failures.empty()) << "clean run: " << clean.failures.front();
        ASSERT_GT(clean.allocations, 10);
        long sites_failed = 0;
        for (long n = 1; n <= clean.allocations; ++n) {
            RunResult r = run_session(n);
            for (const std::string& f : r.failures)
                ADD_FAILURE() << "allocation " << n << " of " << clean.allocations << ": " << f;
            if (!r.failures.empty() && ++sites_failed > 20) FAIL() << "stopping after 20 failing allocation sites";
        }
    }
}
