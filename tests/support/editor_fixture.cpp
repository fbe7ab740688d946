/*
 * Hosts the control in a top-level window, feeds it messages and reads its state back. Both window
 * procedures are static functions, so two maps lead from a window handle to its TeEdit: the
 * parent's procedure records notifications, the control's counts nested messages in depth_. Direct
 * calls raise the same counter, and check_after runs the checker only when it is back at zero. The
 * top window enters its map before the control is created, so notifications sent during creation
 * already find their host.
 */
#include "support/editor_fixture.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "run_internal.h"
#include "support/recording_window.h"

namespace {

const char* const kTopClass = "te-fixture-top";

// Length of a sequence by its first byte. 0xC0, 0xC1 and anything above 0xF4 cannot begin
// well-formed UTF-8 and count as single bytes, as do continuation bytes.
int utf8_len(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 1;
}

}  // namespace

// The top-level windows of the living hosts, and their procedure.
struct TeEditParent {
    static std::map<HWND, TeEdit*>& hosts() {
        static std::map<HWND, TeEdit*> by_top;
        return by_top;
    }

    static LRESULT proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
        if (message == HM_COMMAND) {
            auto it = hosts().find(hwnd);
            // A host that is being destroyed has already left the map, so its last notifications
            // go only to the default procedure.
            if (it != hosts().end()) {
                TeEdit* h = it->second;
                // The notification code is in the upper 16 bits of wParam; lParam carries the
                // control's handle.
                int code = (int)((wParam >> 16) & 0xFFFF);
                h->notes_.push_back(code);
                if (h->notify_) h->notify_((HWND)lParam, code);
            }
        }
        return __tvk_def_proc[0](hwnd, message, wParam, lParam);
    }

    static void register_once() {
        RegisterTextEditControl();
        // A background unlike the control's, so that stray paints show.
        te_register_window_class(kTopClass, proc, 0x808080);
    }
};

// The controls of the living hosts, and the procedure put in front of each
// control's own: once the outermost message of the control returns, the
// editor's checker runs.
struct TeEditChecked {
    static std::map<HWND, TeEdit*>& edits() {
        static std::map<HWND, TeEdit*> by_edit;
        return by_edit;
    }

    static LRESULT proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
        auto it = edits().find(hwnd);
        // A control whose host has forgotten it, as during recreate() and destruction, still gets
        // its normal handling, without counting or checks.
        if (it == edits().end()) return mRedactCtrlProc(hwnd, message, wParam, lParam);
        const TeEdit* h = it->second;
        // Messages the control sends itself while handling this one arrive here too: the depth
        // goes 1, 2, 1, 0, and only the last step runs the checker, when the outer change is
        // complete.
        ++h->depth_;
        LRESULT r = h->control_proc_(hwnd, message, wParam, lParam);
        if (--h->depth_ == 0) h->check_after(nullptr, message, wParam, lParam);
        return r;
    }

    static void watch(TeEdit* h) {
        edits()[h->edit] = h;
        h->control_proc_ = SetWindowCallbackProc(h->edit, proc);
        // control_proc_ is called unconditionally in proc, so it must not stay null.
        if (!h->control_proc_) h->control_proc_ = mRedactCtrlProc;
    }
    static void forget(TeEdit* h) { edits().erase(h->edit); }
};

TeEdit::TeEdit(const char* font, DWORD style, int w, int h, const char* caption)
    : TeEdit(TeEditOptions{.font = font, .style = style, .width = w, .height = h, .caption = caption}) {}

TeEdit::TeEdit(const TeEditOptions& options)
    : options_(options), caption_(options.caption ? options.caption : "") {
    // The caption was copied into caption_ and the caller's pointer may not outlive this call, so
    // recreate() uses the copy.
    options_.caption = nullptr;
    TeEditParent::register_once();
    // The 8 extra pixels leave a border of 4 on every side of the control: a width of 200 gives a
    // top window of 208.
    top = CreateWindowEx(kTopClass, "", HWS_VISIBLE, 0, 0, options_.at.x, options_.at.y, options_.width + 8,
                         options_.height + 8, 0, 0);
    TeEditParent::hosts()[top] = this;
    recreate();
    options_.font = nullptr;  // made once; the host keeps it in `font`
    // Notifications from the creation are dropped, so a test's first notes() holds only what it
    // caused itself.
    notes_.clear();
}

TeEdit::~TeEdit() {
    // Both map entries go before the windows do, so that messages sent during the destruction no
    // longer reach this object.
    TeEditParent::hosts().erase(top);
    TeEditChecked::forget(this);
    // The font has to be asked for while the control still exists.
    PLOGFONT current = IsWindow(edit) ? GetWindowFont(edit) : nullptr;
    if (IsWindow(top)) DestroyWindow(top);
    // A font set by the test is freed here, after the window that used it. The host's own font is
    // left to the next line, or it would be freed twice.
    if (current && current != GetSystemFont() && current != font) DestroyLogFont(current);
    if (font) DestroyLogFont(font);
}

void TeEdit::recreate() {
    TeEditChecked::forget(this);
    if (IsWindow(edit)) DestroyWindow(edit);
    edit = CreateWindowEx("textedit", caption_.c_str(), options_.style | HWS_CHILD | HWS_VISIBLE,
                          options_.exStyle, 100, 4, 4, options_.width, options_.height, top, 0);
    // The checking procedure is in place only after creation has finished, which is why the new
    // control is checked explicitly on the next line.
    if (edit) TeEditChecked::watch(this);
    check_after("the control's creation");
    const char* name = options_.font;
    // "test" makes no font, so the control keeps its default one. On later calls the name is null
    // and the font made the first time is set again.
    if (!font && name && std::string(name) != "test") font = CreateLogFontByName(name, 16);
    if (font) SetWindowFont(edit, font);
}

mRedactor* TeEdit::ed() const {
    // The editor is found through the window's extra data on each call, so a control destroyed by
    // a handler gives null rather than a stale pointer.
    return IsWindow(edit) ? reinterpret_cast<mRedactor*>(GetWindowAdditionalData2(edit)) : nullptr;
}

LRESULT TeEdit::send(int msg, WPARAM wp, LPARAM lp) const { return SendMessage(edit, msg, wp, lp); }

std::vector<int> TeEdit::notes() {
    std::vector<int> n;
    n.swap(notes_);
    return n;
}

// --- reading ----------------------------------------------------------------------------

std::string TeEdit::content() const {
    mRedactor* e = ed();
    // Reads the buffer directly, without sending a message, unlike text().
    int n = e && e->textBuffer ? te_buffer_count(e) : 0;
    return n > 0 ? std::string(e->textBuffer->buffer, (size_t)n) : std::string();
}

std::string TeEdit::text() const {
    int n = (int)send(HM_GETTEXTLENGTH);
    // One byte more than the reported length leaves room for a terminating zero; the string is
    // then cut to the count HM_GETTEXT returns.
    std::string s((size_t)n + 1, '\0');
    int got = (int)send(HM_GETTEXT, (WPARAM)n, (LPARAM)s.data());
    s.resize(got > 0 ? (size_t)got : 0);
    return s;
}

int TeEdit::count() const { return te_buffer_count(ed()); }

std::pair<int, int> TeEdit::sel() const {
    mTextLayout* l = ed()->textLayout;
    // The two are not sorted: the cursor may stand before or after the selection's beginning.
    return {l->text_cursor, l->text_sel_begin};
}

static std::string text_request(const TeEdit& h, int message, int index, int start, int len) {
    // The non-zero filler makes bytes that are counted but were never written visible in the
    // result.
    std::string buf((size_t)std::max(len, 0) + 1, '\x55');
    TEXTPOSINFO info{index, index, start, len, buf.data()};
    int n = (int)h.send(message, &info, 0);
    if (n <= 0) return "";
    return std::string(buf.data(), (size_t)n);
}

std::string TeEdit::para_text(int index, int start, int len) const {
    return text_request(*this, TEM_GETPARATEXT, index, start, len);
}

std::string TeEdit::line_text(int index, int start, int len) const {
    return text_request(*this, TEM_GETLINETEXT, index, start, len);
}

SIZE TeEdit::extent() const {
    mRedactor* e = ed();
    SIZE s{0, 0};
    TE_LCALL(e, getTextBoundSize, &s.cx, &s.cy);
    return s;
}

RECT TeEdit::view_rect() const {
    RECT rc{};
    texteditor_get_view_rect(ed(), &rc);
    return rc;
}

// --- changing ---------------------------------------------------------------------------

void TeEdit::set_text(const std::string& text) const { send(HM_SETTEXT, 0, text.c_str()); }

void TeEdit::set_title(const std::string& title) const { send(TEM_SETTITLETEXT, 0, title.c_str()); }

void TeEdit::replace(int at, int count, const std::string& text) const {
    mRedactor* e = ed();
    // No message passes through the checking procedure here, so direct() does the counting and the
    // check.
    direct("the buffer's replace", [&] { TE_BCALL(e, replace, at, count, text.data(), (int)text.size()); });
}

void TeEdit::replace_all(const std::string& text) const { replace(0, count(), text); }

void TeEdit::type(const std::string& s) const {
    for (size_t i = 0; i < s.size();) {
        unsigned char b = (unsigned char)s[i];
        size_t n = (size_t)utf8_len(b);
        // A sequence cut off by the end of the string is sent byte by byte.
        if (i + n > s.size()) n = 1;
        uint32_t code = 0;
        // The bytes E4 B8 AD give the code 0xADB8E4.
        for (size_t k = 0; k < n; ++k) code |= (uint32_t)(unsigned char)s[i + k] << (8 * k);
        send(HM_CHAR, (WPARAM)code, 0);
        i += n;
    }
}

void TeEdit::type_gbk(const std::string& s) const {
    for (size_t i = 0; i < s.size();) {
        unsigned char b = (unsigned char)s[i];
        // A lead byte at the very end has no partner and goes alone; D6 D0 together give 0xD0D6.
        size_t n = (b >= 0x81 && b <= 0xFE && i + 1 < s.size()) ? 2 : 1;
        uint32_t code = b;
        if (n == 2) code |= (uint32_t)(unsigned char)s[i + 1] << 8;
        send(HM_CHAR, (WPARAM)code, 0);
        i += n;
    }
}

LRESULT TeEdit::key(int code, DWORD flags) const { return send(HM_KEYDOWN, (WPARAM)code, (LPARAM)flags); }
int TeEdit::key_result(int code, DWORD flags) const {
    mRedactor* e = ed();
    int r = 0;
    direct("the key handler", [&] { r = klass(e)->base.onKeyDown(&e->base, code, flags); });
    return r;
}
LRESULT TeEdit::ch(int code, DWORD flags) const { return send(HM_CHAR, (WPARAM)(uint32_t)code, (LPARAM)flags); }

// The 16-bit casts keep a negative x out of the y half: (-1, 2) packs as 0x0002FFFF.
static LPARAM point(int x, int y) { return (LPARAM)(((uint32_t)(uint16_t)y << 16) | (uint16_t)x); }

void TeEdit::mouse_down(int x, int y) const { send(HM_LBUTTONDOWN, 0x100, point(x, y)); }
void TeEdit::mouse_move(int x, int y) const {
    if (GetCapture() == edit) ClientToScreen(edit, &x, &y);
    send(HM_MOUSEMOVE, 0x100, point(x, y));
}
void TeEdit::mouse_up(int x, int y) const { send(HM_LBUTTONUP, 0, point(x, y)); }

void TeEdit::set_limit(int limit) const {
    // A non-zero result means the limit was refused.
    if (send(TEM_SETTEXTLIMIT, (WPARAM)(intptr_t)limit, 0) != 0) ADD_FAILURE() << "the limit " << limit << " refused";
}

void TeEdit::set_cursor(int text_index, bool isSel) const {
    mRedactor* e = ed();
    direct("the layout's setCursor", [&] { TE_LCALL(e, setCursor, text_index, isSel ? TRUE : FALSE); });
}

void TeEdit::set_margins(RECT margins) const { send(TEM_SETMARGINS, 0, &margins); }

void TeEdit::force_margins_unclamped(RECT margins) const {
    mRedactor* e = ed();
    // The steps form one direct call, so the checker never sees the new margins with the old view.
    direct("margins written as given", [&] {
        e->margins = margins;
        _update_content_view(e, FALSE);
        InvalidateRect(edit, nullptr, TRUE);
    });
}

void TeEdit::resize(int width, int height) const { MoveWindow(edit, 4, 4, width, height); }

void TeEdit::paint() const { UpdateWindow(top); }

// --- checks ---------------------------------------------------------------------------

void TeEdit::check_after(const char* what, int message, WPARAM wParam, LPARAM lParam) const {
    // Because faulted_ stays set, one broken state gives one failure instead of one for every
    // later message.
    if (!options_.check_each_message || faulted_ || depth_ > 0) return;
    mRedactor* e = ed();
    if (!e) return;
    char why[512] = "";
    // The checker's own allocations must not use up a countdown the test has set, and counting
    // resumes before either way out.
    tvkTestPauseAllocations();
    bool ok = texteditor_check(e, why, sizeof why);
    tvkTestResumeAllocations();
    if (ok) return;
    faulted_ = true;
    std::string after = what ? what : "";
    if (!what) {
        // The number may have no known name, in which case the plain word "message" stands in.
        const terun::MessageInfo* m = terun::message_by_number(message);
        char text[96];
        snprintf(text, sizeof text, "%s (0x%04X) wParam %#llx lParam %#llx", m ? m->name : "message", message,
                 (unsigned long long)wParam, (unsigned long long)lParam);
        after = text;
    }
    ADD_FAILURE() << "after " << after << ": " << why;
}

::testing::AssertionResult TeEdit::consistent() const {
    mRedactor* e = ed();
    // Readiness is tested first because fault() also returns "" when there is no editor.
    if (!te_editor_ready(e)) return ::testing::AssertionFailure() << "no editor";
    std::string why = fault();
    if (!why.empty()) return ::testing::AssertionFailure() << why;
    return ::testing::AssertionSuccess();
}

std::string TeEdit::fault() const {
    mRedactor* e = ed();
    char why[512] = "";
    // Runs the checker whatever check_each_message says, and leaves faulted_ untouched.
    return !e || texteditor_check(e, why, sizeof why) ? "" : why;
}

// --- the clipboard and texts ------------------------------------------------------------

std::string te_clipboard() {
    int n = GetClipBoardDataLen("text");
    if (n <= 0) return std::string();
    std::string s((size_t)n, '\0');
    GetClipBoardData("text", s.data(), n);
    return s;
}

void te_set_clipboard(const std::string& bytes) {
    // The length is passed explicitly, without a terminating zero.
    SetClipBoardData("text", bytes.data(), bytes.size(), CBOP_NORMAL);
}

std::string te_numbered_lines(int lines, int pad) {
    std::string s;
    for (int i = 0; i < lines; ++i) {
        s += "line " + std::to_string(i) + std::string((size_t)std::max(pad, 0), 'x');
        if (i + 1 < lines) s += '\n';
    }
    return s;
}
