// textedit-run: every command and output format, checked on two window
// classes of this file (a probe that logs what it receives, answers, paints
// and notifies, and a fake editor whose editor object is built by hand), so
// that the runner is tested independently of the editor's behaviour; then
// the errors, the safety checks on pointer arguments, screenshots, and
// random scripts that must never crash the runner.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "run.h"
#include "textedit/mredact.h"
#include "tolvik/tolvik.h"

namespace {

// Global because a window procedure has no other way to reach the test. run() empties it before a
// script starts, so a test reads g_log right after its run() and before any further one.
std::vector<std::string> g_log;  // what the probe received, in order

// The attribute makes the compiler check each call's arguments against the format: parameter 1 is
// the format and the variadic arguments start at 2.
void logf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void logf(const char* fmt, ...) {
    // Longer text is cut at 255 characters by vsnprintf, so an insert of any length from a random
    // script still fits here.
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    g_log.push_back(buf);
}

// The control's own id travels with the code, and that is what the transcript shows: a control
// made with id=7 gives "notify 7 TEN_CHANGE". Codes with no known name, such as 0x0999, appear
// there in hex.
void notify(HWND hwnd, int code) { NotifyParentEx(hwnd, GetDlgCtrlID(hwnd), code, 0); }

// The probe: logs input, answers edit-control messages through the pointers
// it is given, paints its caption and reports paints as notification 0x0999.
LRESULT probe_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    // The two halves of lParam are signed 16-bit coordinates. Without the int16_t step "mouse up
    // -1 -2" would log 65535 and 65534. They are unpacked for every message but mean something in
    // the mouse cases alone.
    int x = (int16_t)(uint16_t)(lParam & 0xFFFF), y = (int16_t)(uint16_t)((lParam >> 16) & 0xFFFF);
    switch (message) {
        // BeginPaint and EndPaint must bracket the drawing, since they also validate the window.
        // That is why a second "paint" command in PaintsOnlyWhenAsked finds nothing to do.
        case HM_PAINT: {
            HDC hdc = BeginPaint(hwnd);
            RECT rc;
            GetClientRect(hwnd, &rc);
            SetDCAttr(hdc, HDCA_BRUSHCOLOR, 0xFF0000);
            FillBox(hdc, 0, 0, rc.right, rc.bottom);
            const char* cap = GetWindowCaption(hwnd);
            TabbedTextOutLen(hdc, 2, 2, cap, (int)strlen(cap));
            EndPaint(hwnd, hdc);
            // Sent after EndPaint, so one completed paint leaves exactly one line in the
            // transcript.
            notify(hwnd, 0x0999);
            return 0;
        }
        // wParam holds the bytes of one character with the first byte lowest: C3 A9 arrives as
        // 0xa9c3. The notification lets a test count the characters a "type" command produced.
        case HM_CHAR:
            logf("char 0x%lx flags %ld", (unsigned long)wParam, (long)lParam);
            notify(hwnd, TEN_CHANGE);
            return 0;
        case HM_KEYDOWN:
            logf("key %lu flags 0x%lx", (unsigned long)wParam, (unsigned long)lParam);
            // A distinctive return value shows that the runner prints what the control answered
            // and not a constant: key A has scancode 30, so the transcript reads "= 1030".
            return (LRESULT)wParam + 1000;
        case HM_LBUTTONDOWN:
            logf("down %d %d flags 0x%lx", x, y, (unsigned long)wParam);
            // Capture changes how later moves arrive: with the control at (20, 30) in a client
            // area at (10, 10), "mouse move 7 8" is logged as 37 48. The move sent before the
            // button went down is logged unchanged.
            SetCapture(hwnd);
            return 0;
        case HM_MOUSEMOVE:
            logf("move %d %d flags 0x%lx", x, y, (unsigned long)wParam);
            return 0;
        case HM_LBUTTONUP:
            logf("up %d %d flags 0x%lx", x, y, (unsigned long)wParam);
            // A script may send "mouse up" with no "mouse down" before it, so the capture is
            // released only when this window holds it.
            if (GetCapture() == hwnd) ReleaseCapture();
            notify(hwnd, TEN_CLICKED);
            return 0;
        case HM_LBUTTONDBCLK:
            logf("dblclk %d %d", x, y);
            notify(hwnd, 0x0777);
            return 0;
        case HM_SETFOCUS:
        case HM_KILLFOCUS:
            // wParam names the window on the other side of the focus change. Logging "parent" or
            // "other" keeps a handle value, which differs between runs, out of the expected text.
            logf("%s %s", message == HM_SETFOCUS ? "setfocus" : "killfocus",
                 (HWND)wParam == GetParent(hwnd) ? "parent" : "other");
            return 0;
        case HM_SIZECHANGED: {
            const RECT* rc = reinterpret_cast<const RECT*>(lParam);
            // lParam may be null here, in which case nothing is logged. Otherwise the size is
            // logged as width and height, whatever the rectangle's origin.
            if (rc) logf("size %d %d", rc->right - rc->left, rc->bottom - rc->top);
            return 0;
        }
        case HM_FONTCHANGED:
            logf("font %s", GetWindowFont(hwnd)->name);
            return 0;
        case HM_HSCROLL:
        case HM_VSCROLL:
            logf("%cscroll %ld %ld", message == HM_HSCROLL ? 'h' : 'v', (long)wParam, (long)lParam);
            return 0;
        case HM_SETTEXT:
            // The caption is the probe's only text, so "show text" reads back what this message
            // stored. Nothing is invalidated, which PaintsOnlyWhenAsked counts on, and the 1
            // returned appears as "= 1".
            SetWindowCaption(hwnd, reinterpret_cast<const char*>(lParam));
            return 1;
        // Up to wParam bytes plus a terminator are written, so the caller needs room for wParam +
        // 1 bytes. With wParam 3 the buffer receives "hel" and a zero, and the answer is 3.
        case TEM_GETSELTEXT: {  // up to wParam bytes of "hello"
            char* buf = reinterpret_cast<char*>(lParam);
            int n = std::min<int>((int)wParam, 5);
            // A null buffer must be answered with something other than a length: "send
            // TEM_GETSELTEXT 0 null" gives -1.
            if (!buf || n < 0) return -1;
            memcpy(buf, "hello", (size_t)n);
            buf[n] = 0;
            return n;
        }
        // Both pointers are optional. The answer 7 differs from the two values written, so a
        // transcript that mixed them up would not match, and -4 shows that the int is printed
        // signed.
        case TEM_GETSELPOS:
            if (wParam) *reinterpret_cast<int*>(wParam) = 3;
            if (lParam) *reinterpret_cast<int*>(lParam) = -4;
            return 7;
        case TEM_GETMARGINS:
            if (lParam) *reinterpret_cast<RECT*>(lParam) = RECT{1, 2, 3, 4};
            return 0;
        // Echoes the request fields as text, which proves the runner filled in the structure.
        // snprintf returns the full length even when it cuts: "p1 l2 s3" with copy_len 4 stores
        // "p1 l" and answers 8.
        case TEM_GETPARATEXT: {
            TEXTPOSINFO* tp = reinterpret_cast<TEXTPOSINFO*>(wParam);
            if (!tp || !tp->buff || tp->copy_len < 0) return 0;
            return snprintf(tp->buff, (size_t)tp->copy_len + 1, "p%d l%d s%d", tp->paragraph_index, tp->line_index,
                            tp->start_pos);
        }
        // A negative length means "up to the zero byte". A positive one is taken at its word and
        // len bytes are read, so the runner has to refuse a length beyond what the argument holds
        // before it sends this.
        case TEM_INSERTTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            int len = (int)wParam;
            if (!text) return 0;
            if (len < 0) len = (int)strlen(text);
            // The copy supplies a terminator at len, because the caller's text need not end there.
            // c_str then stops the log at the first zero byte, while the answer is still len.
            logf("insert %s", std::string(text, (size_t)len).c_str());
            return len;
        }
        // These two private messages give a script something to trigger for "show pings" and "show
        // clipboard". ShowOnAProbe sends them by number, as 0x0805 and 0x0806.
        case HM_USER + 5:
            Ping();
            return 0;
        case HM_USER + 6:
            // The length 5 is passed explicitly: c, l, a line return, i and p, without the
            // terminator.
            SetClipBoardData("text", "cl\nip", 5, 0);
            return 0;
        default:
            return __tvk_def_proc[2](hwnd, message, wParam, lParam);
    }
}

// A hand-built editor object: two lines of text and the empty last line.
struct FakeEditor {
    // Must stay the first member. The window keeps the address of the whole FakeEditor, and that
    // equals the address of ed only at offset 0.
    mRedactor ed;
    mTextBuffer buf;
    mTextLayout lay;
    mTextLayoutNode root, leaf[3];
    // Its size must agree with the max_size of 80 set when the window is created.
    char text[80];
};

LRESULT fake_editor_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    if (message == HM_CREATE) {
        // The empty braces zero everything, so fields not assigned below are null or 0.
        FakeEditor* f = new FakeEditor{};
        // Seven bytes: "ab" and a line return, "cd" and a line return, then byte 1. The terminator
        // is not counted; char_len alone says where the content ends. The leaves below must add up
        // to the same seven: 3 + 4 + 0.
        memcpy(f->text, "ab\ncd\n\x01", 7);
        f->buf.buffer = f->text;
        f->buf.max_size = 80;
        f->buf.char_len = 7;
        f->ed.textBuffer = &f->buf;
        f->ed.textLayout = &f->lay;
        // The values from here to text_sel_begin all differ, so a "show" command that read the
        // wrong field would print a number the test does not expect.
        f->ed.offX = 5;
        f->ed.offY = 6;
        f->ed.visWidth = 100;
        f->ed.visHeight = 50;
        f->lay.text_cursor = 4;
        f->lay.text_sel_begin = 2;
        // A tree of one level: the root points at the first leaf, and the leaves are chained
        // through next with the root as their parent. The chain has to end in null for a walk over
        // the lines to stop.
        f->lay.base.rootNode = &f->root.base;
        f->root.base.level = 1;
        f->root.base.numChildren = 3;
        f->root.base.children = &f->leaf[0].base;
        // One row per line: bytes, width, height. The y printed by "show lines" is stored nowhere;
        // it is the sum of the heights above: 0, 18, 36.
        const int counts[3][3] = {{3, 16, 18}, {4, 24, 18}, {0, 0, 18}};
        for (int i = 0; i < 3; i++) {
            f->leaf[i].base.parent = &f->root.base;
            f->leaf[i].base.next = i < 2 ? &f->leaf[i + 1].base : nullptr;
            f->leaf[i].str_count = f->leaf[i].text_count = counts[i][0];
            f->leaf[i].width = counts[i][1];
            f->leaf[i].height = counts[i][2];
        }
        f->leaf[1].text_count = 3;  // a two-byte character
        // From here on the window owns the structure; HM_DESTROY takes the pointer back and frees
        // it.
        SetWindowAdditionalData2(hwnd, (DWORD_PTR)f);
        CreateCaret(hwnd, nullptr, 1, 16);
        SetCaretPos(hwnd, 7, 8);
        ShowCaretEx(hwnd, TRUE);
        // The fields are the mask, minimum, maximum, page and position, which "show bars" prints
        // as min=0 max=99 page=50 pos=10.
        SCROLLINFO si{SIF_ALL, 0, 99, 50, 10};
        SetScrollInfo(hwnd, HSB_VERT, &si, FALSE);
        // The two bars are left in opposite states, vertical shown and enabled, horizontal hidden
        // and disabled, so that "show bars" cannot confuse them unnoticed.
        ShowScrollBar(hwnd, HSB_VERT, TRUE);
        EnableScrollBar(hwnd, HSB_HORZ, FALSE);
        return 0;
    }
    if (message == HM_DESTROY) {
        delete reinterpret_cast<FakeEditor*>(GetWindowAdditionalData2(hwnd));
        // Clearing the pointer makes a second HM_DESTROY harmless, as deleting null does nothing.
        // ShowReadsTheEditorObject needs that: it sends the message by hand, expects "no editor
        // attached", then runs "destroy" as well.
        SetWindowAdditionalData2(hwnd, 0);
        DestroyCaret(hwnd);
        return 0;
    }
    return __tvk_def_proc[2](hwnd, message, wParam, lParam);
}

// Class names can be registered once per process, while run() calls this for every script, hence
// the flag. The function returns void because ASSERT_EQ leaves it with a plain return.
void register_classes() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASS wc{};
    wc.spClassName = "run-probe";
    wc.WinProc = probe_proc;
    ASSERT_EQ(AddNewControlClass(&wc), 0);
    wc.spClassName = "run-fake-editor";
    wc.WinProc = fake_editor_proc;
    ASSERT_EQ(AddNewControlClass(&wc), 0);
}

// The status is 0 for a script that ran through, 2 for an error in the script or the arguments,
// and 1 when a file could not be read or written.
struct Result {
    int status;
    std::string out, err;
};

// The way nearly all tests here reach the runner: classes first, then an empty log, then the
// script with its output and errors collected in separate strings.
Result run(const std::string& script, const std::string& png_dir = "") {
    register_classes();
    g_log.clear();
    TeRunOptions opt;
    opt.png_dir = png_dir;
    // Tells the runner that windows of this class carry an editor object. The probe's class is not
    // listed, so "show sel" on a probe answers "not an editor control".
    opt.extra_editor_classes = {"run-fake-editor"};
    std::ostringstream out, err;
    int status = te_run_script(script, out, err, opt);
    return {status, out.str(), err.str()};
}

// Ends every entry with a line return, so a whole log can be compared with one literal and an
// empty log gives "".
std::string join(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& l : v) s += l + "\n";
    return s;
}

// Each "send" prints the answer first and then what the message wrote through its pointer
// arguments, in argument order. 0xF0B0 reaches the same probe case as TEM_GETSELTEXT, so messages
// may be given by name or by number.
TEST(RunTranscript, SendArgumentsAndPointerResults) {
    Result r = run(
        "# comments and blank lines are skipped\n"
        "\n"
        "create run-probe x=20 y=30 w=100 h=50 id=7 caption=\"cap\"\n"
        "send TEM_GETSELTEXT 3 buf:3\n"
        "send 0xF0B0 10 buf:10\n"
        "send TEM_GETSELPOS int int\n"
        "send TEM_GETMARGINS 0 rect:9,9,9,9\n"
        "send TEM_GETPARATEXT textpos:1,2,-3,20,20\n"
        "send TEM_GETPARATEXT textpos:1,2,3,4,10\n"
        "send TEM_GETPARATEXT null\n"
        "send TEM_INSERTTEXT 3 \"x\\ty\"\n"
        "send HM_SETTEXT 0 \"new \\\"caption\\\"\\x01\"\n"
        "show text\n"
        "send HM_USER -1 0xFFFFFFFFFFFFFFFF\n"
        "send 12345\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "= 3\n"
              "  buf: \"hel\"\n"
              "= 5\n"
              "  buf: \"hello\"\n"
              "= 7\n"
              "  int: 3\n"
              "  int: -4\n"
              "= 0\n"
              "  rect: 1,2,3,4\n"
              "= 9\n"
              "  textpos: \"p1 l2 s-3\"\n"
              "= 8\n"
              "  textpos: \"p1 l\"\n"
              "= 0\n"
              "= 3\n"
              "= 1\n"
              "text: \"new \\\"caption\\\"\\x01\"\n"
              "= 0\n"
              "= 0\n");
    // Creation alone logs the size. The reading messages log nothing, so what remains is the
    // insert, with the script's \t turned into a real tab.
    EXPECT_EQ(join(g_log), "size 100 50\ninsert x\ty\n");
}

// The typed string holds seven characters: a, a backspace escape, then sequences of two, three and
// four bytes, a lone 0xFF, and z. A byte that starts no valid sequence is sent by itself, hence
// "char 0xff".
TEST(RunTranscript, TypeKeysMouseFocusAndNotifications) {
    Result r = run(
        "create run-probe x=20 y=30 id=7\n"
        "type \"a\\b\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFFz\"\n"
        "key A\n"
        "key home shift ctrl\n"
        "key 200 ctrl\n"
        "mouse move 1 2\n"
        "mouse down 5 6\n"
        "mouse move 7 8\n"
        "mouse up -1 -2\n"
        "mouse dblclk 3 4\n"
        "focus\n"
        "unfocus\n"
        "resize 64 32\n"
        "font test-utf8\n"
        "scroll h 3\n"
        "scroll v 9 -40\n"
        "send HM_USER 5\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // "key" and "send" print the control's answer; the mouse, focus, size, font and scroll
    // commands print nothing of their own, so of those only the probe's notifications show up. Key
    // 200 shows that a bare scancode is accepted in place of a name.
    EXPECT_EQ(r.out,
              "notify 7 TEN_CHANGE\n"
              "notify 7 TEN_CHANGE\n"
              "notify 7 TEN_CHANGE\n"
              "notify 7 TEN_CHANGE\n"
              "notify 7 TEN_CHANGE\n"
              "notify 7 TEN_CHANGE\n"
              "notify 7 TEN_CHANGE\n"
              "= 1030\n"
              "= 1102\n"
              "= 1200\n"
              "notify 7 TEN_CLICKED\n"
              "notify 7 0x0777\n"
              "= 0\n");
    // The captured move arrives in screen coordinates: the control sits at
    // (20, 30) in a client area at (10, 10).
    EXPECT_EQ(join(g_log),
              "size 200 100\n"
              "char 0x61 flags 0\n"
              "char 0x8 flags 0\n"
              "char 0xa9c3 flags 0\n"
              "char 0xac82e2 flags 0\n"
              "char 0x80989ff0 flags 0\n"
              "char 0xff flags 0\n"
              "char 0x7a flags 0\n"
              "key 30 flags 0x0\n"
              "key 102 flags 0x11\n"
              "key 200 flags 0x10\n"
              "move 1 2 flags 0x0\n"
              "down 5 6 flags 0x100\n"
              "move 37 48 flags 0x100\n"
              "up -1 -2 flags 0x0\n"
              "dblclk 3 4\n"
              "setfocus parent\n"
              "killfocus parent\n"
              "size 64 32\n"
              "font test-utf8\n"
              "hscroll 3 0\n"
              "vscroll 9 -40\n");
}

// The "= 0" before the first notification shows that a "send" does not make the runner paint. The
// number 100 is the id a control gets when the script gives none.
TEST(RunTranscript, PaintsOnlyWhenAsked) {
    Result r = run(
        "create run-probe\n"
        "send HM_USER 0\n"
        "paint\n"
        "paint\n"
        "send HM_SETTEXT 0 \"x\"\n"
        "create run-probe id=8\n"
        "paint\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Creation invalidates; the second paint has nothing to do; SETTEXT on the
    // probe invalidates nothing.
    EXPECT_EQ(r.out,
              "= 0\n"
              "notify 100 0x0999\n"
              "= 1\n"
              "notify 8 0x0999\n");
}

// "show pings" and "show clipboard" work before any control exists, unlike "show text", which
// fails without one. Output strings are escaped again, so the line return in the caption prints as
// \n and stays on one line.
TEST(RunTranscript, ShowOnAProbe) {
    Result r = run(
        "show pings\n"
        "show clipboard\n"
        "create run-probe caption=\"c\\n\"\n"
        "send 0x0805\n"
        "send 0x0805\n"
        "send 0x0806\n"
        "show pings\n"
        "show clipboard\n"
        "show text\n"
        "show sel\n"
        "show view\n"
        "show lines\n"
        "show caret\n"
        "show bars\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "pings: 0\n"
              "clipboard: \"\"\n"
              "= 0\n"
              "= 0\n"
              "= 0\n"
              "pings: 2\n"
              "clipboard: \"cl\\nip\"\n"
              "text: \"c\\n\"\n"
              "sel: not an editor control\n"
              "view: not an editor control\n"
              "lines: not an editor control\n"
              "caret: none\n"
              "hbar: shown=0 enabled=1 min=0 max=0 page=0 pos=0\n"
              "vbar: shown=0 enabled=1 min=0 max=0 page=0 pos=0\n");
}

// The second line has 4 bytes but 3 characters, which tells str_count and text_count apart in the
// output. After HM_DESTROY the window still exists and is still current; only its editor object is
// gone.
TEST(RunTranscript, ShowReadsTheEditorObject) {
    Result r = run(
        "create run-fake-editor\n"
        "show text\n"
        "show sel\n"
        "show view\n"
        "show lines\n"
        "show caret\n"
        "show bars\n"
        "send HM_DESTROY\n"
        "show text\n"
        "show lines\n"
        "destroy\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "text: \"ab\\ncd\\n\\x01\"\n"
              "sel: cursor=4 begin=2\n"
              "view: offX=5 offY=6 visWidth=100 visHeight=50\n"
              "line: y=0 h=18 w=16 bytes=3 chars=3\n"
              "line: y=18 h=18 w=24 bytes=4 chars=3\n"
              "line: y=36 h=18 w=0 bytes=0 chars=0\n"
              "caret: x=7 y=8 w=1 h=16 shown=1\n"
              "hbar: shown=0 enabled=0 min=0 max=0 page=0 pos=0\n"
              "vbar: shown=1 enabled=1 min=0 max=99 page=50 pos=10\n"
              "= 0\n"
              "text: no editor attached\n"
              "lines: no editor attached\n");
}

// A newly created control becomes the current one, so the text shown is that of the second. After
// "destroy" a new "create" is enough to go on, and typing reaches id 3.
TEST(RunTranscript, DestroyAndMultipleControls) {
    Result r = run(
        "create run-probe id=1 caption=\"one\"\n"
        "create run-probe id=2 caption=\"two\"\n"
        "show text\n"
        "destroy\n"
        "create run-probe id=3\n"
        "type \"q\"\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "text: \"two\"\nnotify 3 TEN_CHANGE\n");
}

// --- errors ---------------------------------------------------------------------------------

struct ErrorCase {
    const char* script;
    int line;
    const char* why;  // a part of the message
};

TEST(RunErrors, ScriptErrorsStopWithStatus2) {
    // Several numbers sit just outside a range: 65536 needs 17 bits, 0x10000000000000000 is 2 to
    // the power 64, and -9223372036854775809 is one below the smallest signed 64-bit value. They
    // guard against silent wrapping.
    const ErrorCase cases[] = {
        {"frobnicate\n", 1, "unknown command"},
        {"# c\n\n  bogus 1\n", 3, "unknown command"},
        {"\"create\" run-probe\n", 1, "starts with a command"},
        {"create\n", 1, "usage: create"},
        {"create nosuchclass\n", 1, "cannot create"},
        {"create run-probe w=-1\n", 1, "w: expected an integer"},
        {"create run-probe x=1x\n", 1, "x: expected an integer"},
        {"create run-probe id=65536\n", 1, "id:"},
        {"create run-probe bogus=1\n", 1, "unknown option"},
        {"create run-probe nokey\n", 1, "KEY=VALUE"},
        {"create run-probe style=TES_NOPE\n", 1, "unknown style flag"},
        {"create run-probe font=nosuchfont\n", 1, "unknown font"},
        {"create run-probe caption=\"abc\n", 1, "unterminated string"},
        {"create run-probe caption=\"a\\q\"\n", 1, "unknown escape"},
        {"create run-probe caption=\"a\\x4\"\n", 1, "two hex digits"},
        {"create run-probe caption=\"a\"b\n", 1, "must end its argument"},
        {"show text\n", 1, "no current control"},
        {"type \"a\"\n", 1, "no current control"},
        {"create run-probe\ndestroy\nkey A\n", 3, "no current control"},
        {"create run-probe\nshow nothing\n", 2, "unknown item"},
        {"create run-probe\nsend\n", 2, "usage: send"},
        {"create run-probe\nsend NOPE\n", 2, "unknown message"},
        {"create run-probe\nsend HM_USER 99999999999999999999\n", 2, "bad argument"},
        {"create run-probe\nsend HM_USER 0x10000000000000000\n", 2, "bad argument"},
        {"create run-probe\nsend HM_USER -9223372036854775809\n", 2, "bad argument"},
        {"create run-probe\nsend HM_USER buf:16777217\n", 2, "buf:"},
        {"create run-probe\nsend HM_USER buf:-1\n", 2, "buf:"},
        {"create run-probe\nsend HM_USER rect:1,2,3\n", 2, "rect: expected 4"},
        {"create run-probe\nsend HM_USER rect:1,2,3,4,5\n", 2, "rect: expected 4"},
        {"create run-probe\nsend HM_USER textpos:1,2,3,4\n", 2, "textpos: expected 5"},
        {"create run-probe\nsend HM_USER textpos:0,0,0,11,10\n", 2, "beyond the buffer"},
        {"create run-probe\nsend HM_USER 1 2 3\n", 2, "usage: send"},
        {"create run-probe\ntype abc\n", 2, "is a string"},
        {"create run-probe\nkey Nope\n", 2, "unknown key"},
        {"create run-probe\nkey A alt\n", 2, "unknown modifier"},
        {"create run-probe\nmouse left 1 2\n", 2, "down, up, move or dblclk"},
        {"create run-probe\nmouse down 40000 0\n", 2, "mouse x"},
        {"create run-probe\nscroll x 1\n", 2, "h or v"},
        {"create run-probe\nresize 10\n", 2, "usage: resize"},
        {"create run-probe\npaint now\n", 2, "usage: paint"},
    };
    for (const ErrorCase& c : cases) {
        Result r = run(c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        std::string prefix = "error: line " + std::to_string(c.line) + ": ";
        // rfind with start 0 can match only at the beginning, so a result of 0 means "starts
        // with".
        EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << c.script << " -> " << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << c.script << " -> " << r.err;
        // Exactly one line return: a bad script produces a single one-line message, because the
        // run stops at the first error.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// Output of the lines before the error must survive it, or a failing script could not be followed.
TEST(RunErrors, TranscriptUpToTheBadLineIsKept) {
    Result r = run("create run-probe\nkey A\nkey B\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "= 1030\n");
    EXPECT_EQ(r.err, "error: line 3: unknown key \"B\"\n");
}

// Pointers that do not fit what a message does with them are refused before
// anything is sent: the probe would otherwise write past them.
TEST(RunErrors, PointerArgumentsMustFitTheMessage) {
    // For TEM_GETSELTEXT the terminator is counted apart: "a" has room for 1 byte and a zero.
    // TEM_INSERTTEXT reads its argument, so there the terminator counts and "abc" holds 4 bytes.
    // Using 0xF0B0 shows that the check goes by the message number, not by the name typed.
    const ErrorCase cases[] = {
        {"send TEM_GETSELTEXT 10 buf:9\n", 2, "room for 9 bytes"},
        {"send TEM_GETSELTEXT 2 \"a\"\n", 2, "room for 1 bytes"},
        {"send TEM_GETSELTEXT 1 0x1000\n", 2, "is a pointer"},
        {"send 0xF0B0 10 buf:9\n", 2, "room for 9 bytes"},
        {"send TEM_GETSELPOS 5 int\n", 2, "wParam is a pointer"},
        {"send TEM_GETSELPOS int \"ab\"\n", 2, "room for an int"},
        {"send TEM_GETMARGINS 0 int\n", 2, "room for a rect"},
        {"send TEM_GETPARATEXT buf:100\n", 2, "needs a textpos"},
        {"send HM_SETTEXT 0 rect:1,2,3,4\n", 2, "needs a string"},
        {"send TEM_INSERTTEXT 5 \"abc\"\n", 2, "holds 4 bytes"},
        {"send TEM_INSERTTEXT 5 buf:3\n", 2, "holds 4 bytes"},
        {"send HM_PAINT 0 rect:0,0,1,1\n", 2, "can only be null"},
        {"send HM_CREATE\n", 2, "sent by the host alone"},
        {"send 0x0060 0 0\n", 2, "sent by the host alone"},
    };
    for (const ErrorCase& c : cases) {
        Result r = run(std::string("create run-probe\n") + c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        // Creating the probe prints nothing, so an empty transcript means the refused message
        // never got an answer.
        EXPECT_EQ(r.out, "") << c.script;
        EXPECT_EQ(r.err.rfind("error: line 2: ", 0), 0u) << c.script << " -> " << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << c.script << " -> " << r.err;
    }
    // What fits is sent: sizes up to the room, null and 0 for pointers.
    Result ok = run(
        "create run-probe\n"
        "send TEM_GETSELTEXT 9 buf:9\n"
        "send TEM_GETSELTEXT 0 null\n"
        "send TEM_GETSELPOS 0 null\n"
        "send TEM_INSERTTEXT 4 \"abc\"\n"
        "send TEM_INSERTTEXT -1 \"abc\"\n");
    EXPECT_EQ(ok.status, 0) << ok.err;
    // A null pointer prints no result line, so TEM_GETSELPOS shows just its 7. Length 4 for "abc"
    // includes the terminator and is answered as 4; length -1 makes the probe measure the string
    // and answer 3.
    EXPECT_EQ(ok.out, "= 5\n  buf: \"hello\"\n= -1\n= 7\n= 4\n= 3\n");
}

// --- screenshots and the program ---------------------------------------------------------

struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp overwrites the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/test_run.XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// Binary mode keeps the PNG bytes as they are. A file that cannot be opened gives an empty string,
// which the size check in the PNG test then reports.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// PNG stores numbers with the highest byte first. The unsigned char step stops bytes from 0x80 up
// from being sign-extended. At least four bytes must exist from `at` on.
uint32_t be32(const std::string& s, size_t at) {
    return (uint32_t)(unsigned char)s[at] << 24 | (uint32_t)(unsigned char)s[at + 1] << 16 |
           (uint32_t)(unsigned char)s[at + 2] << 8 | (uint32_t)(unsigned char)s[at + 3];
}

// The script has no "paint", yet the paint notification appears: "png" paints pending areas before
// it writes.
TEST(RunPng, WritesTheTopLevelSurfaceAfterPainting) {
    TempDir dir;
    Result r = run("create run-probe id=4\npng shot.png\n", dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "notify 4 0x0999\n");
    std::string png = read_file(dir.path + "/shot.png");
    // The reads below reach byte 23: 8 bytes of signature, 4 of chunk length, 4 of chunk type,
    // then width at 16 and height at 20.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // 640 by 480 is the whole top-level window; the control itself is 200 by 100 by default.
    EXPECT_EQ(be32(png, 16), 640u);
    EXPECT_EQ(be32(png, 20), 480u);

    // With a PNG directory set, a name that leads out of it is a script error, status 2. Without
    // one, as in the next run, a path is taken as given and a failed write gives status 1.
    Result escape = run("create run-probe\npng ../x.png\n", dir.path);
    EXPECT_EQ(escape.status, 2);
    EXPECT_NE(escape.err.find("plain name"), std::string::npos) << escape.err;

    Result fail = run("png " + dir.path + "/no/such/dir/x.png\n");
    EXPECT_EQ(fail.status, 1);
    EXPECT_EQ(fail.err.rfind("error: line 1: cannot write", 0), 0u) << fail.err;
}

TEST(RunMain, ArgumentsAndScriptFile) {
    TempDir dir;
    std::string script = dir.path + "/s.run";
    // The temporary stream is destroyed at the end of this statement, so the file is complete
    // before the runner opens it. The CR LF endings check that a carriage return does not become
    // part of a word.
    std::ofstream(script) << "create run-probe\r\nkey C\r\n";
    // te_run_main is called directly here and not through run(), so the classes have to be
    // registered by hand.
    register_classes();
    // args is taken by value because argv needs writable strings that outlive the call. The null
    // at the end follows the convention for main and is not counted in argc.
    auto main_with = [](std::vector<std::string> args, std::string* out, std::string* err) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::ostringstream o, e;
        int status = te_run_main((int)args.size(), argv.data(), o, e);
        *out = o.str();
        *err = e.str();
        return status;
    };
    std::string out, err;
    EXPECT_EQ(main_with({"textedit-run", script}, &out, &err), 0) << err;
    EXPECT_EQ(out, "= 1046\n");
    EXPECT_EQ(main_with({"textedit-run", "--png-dir", dir.path, script}, &out, &err), 0) << err;
    // No script, an unknown option, two scripts and an option without its value are all wrong
    // usage, status 2. A script that cannot be opened is status 1.
    EXPECT_EQ(main_with({"textedit-run"}, &out, &err), 2);
    EXPECT_NE(err.find("usage:"), std::string::npos);
    EXPECT_EQ(main_with({"textedit-run", "--bogus", script}, &out, &err), 2);
    EXPECT_EQ(main_with({"textedit-run", script, script}, &out, &err), 2);
    EXPECT_EQ(main_with({"textedit-run", "--png-dir"}, &out, &err), 2);
    EXPECT_EQ(main_with({"textedit-run", dir.path + "/missing.run"}, &out, &err), 1);
}

// The real control, whatever it answers at this stage: the runner finds its
// editor object and every show command prints its line.
TEST(RunEditor, EveryShowCommandAnswersOnTheTextEditor) {
    register_classes();
    run("");
    // Skipped and not failed, so the other tests still stand where the control is not linked in.
    if (!IsControlClassRegistered("textedit")) GTEST_SKIP() << "the text editor control is not linked in";
    // "show lines" comes last because the number of its lines depends on the control; everything
    // before it has a fixed place.
    Result r = run(
        "create textedit caption=\"hi\" style=HWS_VSCROLL|TES_AUTOWRAP font=test-utf8\n"
        "show text\nshow sel\nshow view\nshow caret\nshow bars\nshow lines\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::vector<std::string> prefixes;
    ASSERT_TRUE(std::getline(lines, line));
    // Loading the caption as the initial text is a setText: it notifies.
    EXPECT_EQ(line, "notify 100 TEN_UPDATE");
    while (std::getline(lines, line)) prefixes.push_back(line.substr(0, line.find(':')));
    // Seven is one line each for text, sel, view and caret, two for bars, and at least one for the
    // text lines. Further lines are allowed but not compared.
    ASSERT_GE(prefixes.size(), 7u) << r.out;
    std::vector<std::string> head(prefixes.begin(), prefixes.begin() + 7);
    EXPECT_EQ(head, (std::vector<std::string>{"text", "sel", "view", "caret", "hbar", "vbar", "line"})) << r.out;
    EXPECT_EQ(r.out.find("not an editor"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("no editor attached"), std::string::npos) << r.out;
}

// --- robustness --------------------------------------------------------------------------

// Random lines built from the script's own words, numbers at the edges of
// their ranges and random bytes: the runner answers each script with status
// 0 or 2 and never crashes (the sanitizer build checks the memory).
TEST(RunRobustness, RandomScriptsNeverCrashTheRunner) {
    // A fixed seed, printed on failure along with the script, makes a failing case repeatable.
    const unsigned seed = 20240611;
    std::mt19937 rng(seed);
    // "png" is left out, so no file is written and status 1 has no cause. Many entries are
    // fragments such as "x=" or "buf:", which join with the next piece whenever no space is added
    // between them.
    const char* words[] = {"create", "send", "type", "key", "mouse", "focus", "unfocus", "resize", "font",
                           "scroll", "paint", "destroy", "show", "run-probe", "run-fake-editor", "x=", "w=",
                           "style=", "caption=\"", "TEM_GETSELTEXT", "TEM_GETSELPOS", "TEM_GETPARATEXT",
                           "TEM_INSERTTEXT", "HM_SETTEXT", "HM_USER", "HM_CREATE", "buf:", "int", "rect:",
                           "textpos:", "null", "\"", "\\x", "\\", "0x", "-", "9223372036854775807",
                           "18446744073709551615", "2147483648", "-2147483649", "65535", "16777216", ",", "|",
                           "text", "sel", "lines", "caret", "bars", "down", "move", "up", "h", "v", "Home",
                           "shift", "test-gbk", "=", " ", "#", "\xF0\x9F", "\xFF"};
    for (int script_no = 0; script_no < 300; script_no++) {
        // Both controls exist from the start and the fake editor is current, so random commands
        // have a target instead of failing at once for want of one.
        std::string script = "create run-probe\ncreate run-fake-editor\n";
        int lines = 1 + (int)(rng() % 12);
        for (int l = 0; l < lines; l++) {
            int parts = (int)(rng() % 6);
            for (int p = 0; p < parts; p++) {
                // Seven in ten pieces are words, two are numbers from -8 to 31, and one is a
                // random byte, which may be a zero or a line return. A line may also have no
                // pieces and stay blank.
                unsigned pick = rng() % 10;
                if (pick < 7) script += words[rng() % (sizeof words / sizeof *words)];
                else if (pick < 9) script += std::to_string((int)(rng() % 40) - 8);
                else script += (char)(rng() % 256);
                if (rng() % 3) script += ' ';
            }
            script += '\n';
        }
        Result r = run(script);
        EXPECT_TRUE(r.status == 0 || r.status == 2) << "seed " << seed << " script " << script_no << ":\n" << script;
    }
}

}  // namespace
