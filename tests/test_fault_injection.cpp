// Allocation failure at every allocation site of a representative session.
//
// The session (create a control, set its text, place the caret, type, return,
// Backspace, select, cut, paste, set a title, insert, query, scroll, resize,
// paint, destroy) is run once cleanly to count its allocations; then once for
// every n from 1 to that count with the n-th allocation failing. In every run:
//  - nothing crashes and nothing leaks (the sanitizer build checks leaks);
//  - after each step the content is what it was before the step or what the
//    step makes of it (computed from the content, the selection and the
//    clipboard before the step), never anything else;
//  - a step that changed nothing answers its failure value, and a query
//    answers what it answers without failures, or its failure value;
//  - the editor (its buffer, and its layout and cursor whenever no relayout
//    is left pending) and the host are consistent after every step; after
//    the session a clean edit brings the layout back in step with the text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "textedit/mredact/editor_internal.h"
#include "tolvik/tvkbackend.h"

namespace {

const char* const kTopClass = "te-fault-top";
const char* const kText = "hello world\nsecond line of text\nthird line here";
const char* const kTitle = "Name: ";

void register_once() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterTextEditControl();
    WNDCLASS wc{};
    wc.spClassName = kTopClass;
    wc.WinProc = __tvk_def_proc[0];
    AddNewControlClass(&wc);
}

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
            if ((size_t)e->title_idx > c.size() || c.compare(0, (size_t)e->title_idx, kTitle) != 0)
                return "the title covers " + std::to_string(e->title_idx) + " bytes of \"" + c + "\"";
        }
        std::string host;
        if (!tvkCheckHost(&host)) return "host: " + host;
        return "";
    }
};

// What a step may leave: the content before it, or one of these.
struct Step {
    const char* name;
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
    return {name, [code](Session& s, const std::string& before, std::string*) {
                int from, to, title;
                s.selection(&from, &to, &title);
                s.send(HM_CHAR, (WPARAM)(unsigned char)code, 0);
                return std::vector<std::string>{replaced(before, from, to, std::string(1, code == '\r' ? '\n' : code))};
            }};
}

// A query: under failure it answers what it answers without one, or -1 or 0.
Step query_step(const char* name, std::function<LRESULT(Session&)> q) {
    return {name, [q](Session& s, const std::string&, std::string* why) {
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
    return {name, [f](Session& s, const std::string&, std::string*) {
                f(s);
                return std::vector<std::string>{};
            }};
}

std::vector<Step> session_steps() {
    std::vector<Step> v;
    v.push_back({"set text", [](Session& s, const std::string& before, std::string* why) {
                     int from, to, title;
                     s.selection(&from, &to, &title);
                     LRESULT r = s.send(HM_SETTEXT, 0, (LPARAM)kText);
                     std::string after = before.substr(0, std::min((size_t)title, before.size())) + kText;
                     if (s.content() == before && before != after && r > 0)
                         *why = "refused but answered " + std::to_string(r);
                     if (s.content() == after && r != (LRESULT)strlen(kText))
                         *why = "done but answered " + std::to_string(r);
                     return std::vector<std::string>{after};
                 }});
    v.push_back(still_step("caret to paragraph 0, column 5", [](Session& s) { s.send(TEM_SETCARETPOS, 0, 5); }));
    v.push_back(type_step("type X", 'X'));
    v.push_back(type_step("type Y", 'Y'));
    v.push_back(type_step("type a line return", '\r'));
    v.push_back({"Backspace", [](Session& s, const std::string& before, std::string*) {
                     int from, to, title;
                     s.selection(&from, &to, &title);
                     s.send(HM_CHAR, 8, 0);
                     if (from == to) from = from > title ? from - 1 : from;
                     return std::vector<std::string>{replaced(before, from, to, "")};
                 }});
    v.push_back(still_step("select to paragraph 1, column 6", [](Session& s) { s.send(TEM_SETSELPOS, 1, 6); }));
    v.push_back({"cut", [](Session& s, const std::string& before, std::string*) {
                     int from, to, title;
                     s.selection(&from, &to, &title);
                     s.send(TEM_CUT);
                     return std::vector<std::string>{replaced(before, from, to, "")};
                 }});
    v.push_back(still_step("caret to the end", [](Session& s) { s.send(TEM_SETCARETPOS, 2, 100); }));
    v.push_back({"paste", [](Session& s, const std::string& before, std::string*) {
                     int from, to, title;
                     s.selection(&from, &to, &title);
                     std::string clip = without_failures(clipboard);
                     s.send(TEM_PASTE);
                     // Without a buffer for the clipboard's bytes, only the selection goes.
                     return std::vector<std::string>{replaced(before, from, to, clip), replaced(before, from, to, "")};
                 }});
    v.push_back(still_step("select all", [](Session& s) { s.send(HM_KEYDOWN, SCANCODE_A, KS_LEFTCTRL); }));
    v.push_back({"title", [](Session& s, const std::string& before, std::string*) {
                     int from, to, title;
                     s.selection(&from, &to, &title);
                     s.send(TEM_SETTITLETEXT, 0, (LPARAM)kTitle);
                     return std::vector<std::string>{kTitle + before.substr(std::min((size_t)title, before.size()))};
                 }});
    v.push_back(still_step("caret to paragraph 1, column 2", [](Session& s) { s.send(TEM_SETCARETPOS, 1, 2); }));
    v.push_back({"insert", [](Session& s, const std::string& before, std::string* why) {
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
    tvkTestResetAllocationCount();
    tvkTestFailAllocation(fail_at);
    Session s;
    s.top = CreateWindowEx(kTopClass, "", HWS_VISIBLE, 0, 0, 0, 0, 240, 140, 0, 0);
    if (s.top)
        s.edit = CreateWindowEx("textedit", "", HWS_CHILD | HWS_VISIBLE | TES_TITLE | TES_AUTOWRAP | HWS_VSCROLL, 0, 100,
                                4, 4, 200, 100, s.top, 0);
    auto fail = [&](const std::string& what) { out.failures.push_back(what); };
    if (s.edit) {
        std::string why = s.check();
        if (!why.empty()) fail("create: " + why);
        for (const Step& step : session_steps()) {
            if (!te_editor_ready(s.ed())) break;  // the editor could not be made whole
            std::string before = s.content(), problem;
            std::vector<std::string> allowed = step.run(s, before, &problem);
            std::string after = s.content();
            bool ok = after == before;
            for (const std::string& a : allowed) ok = ok || after == a;
            if (!ok) fail(std::string(step.name) + ": content \"" + after + "\" is neither \"" + before + "\" nor what the step makes of it");
            if (!problem.empty()) fail(std::string(step.name) + ": " + problem);
            why = s.check();
            if (!why.empty()) fail(std::string(step.name) + ": " + why);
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
    std::string host;
    if (!tvkCheckHost(&host)) fail("after destroying: host: " + host);
    tvkResetHost();
    return out;
}

}  // namespace

TEST(FaultInjection, EveryAllocationOfASessionMayFail) {
    register_once();
    RunResult clean = run_session(0);
    ASSERT_TRUE(clean.failures.empty()) << "clean run: " << clean.failures.front();
    ASSERT_GT(clean.allocations, 10);
    long sites_failed = 0;
    for (long n = 1; n <= clean.allocations; ++n) {
        RunResult r = run_session(n);
        for (const std::string& f : r.failures) ADD_FAILURE() << "allocation " << n << " of " << clean.allocations << ": " << f;
        if (!r.failures.empty() && ++sites_failed > 20) FAIL() << "stopping after 20 failing allocation sites";
    }
}
