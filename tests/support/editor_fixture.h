// A host for editor-control tests that drive the control as applications do:
// a top-level window whose procedure records every notification (and hands
// it to the test's handler, which may answer it by sending the control
// further messages or by destroying it), holding one "textedit" control in
// a chosen font, style and size, with helpers to type, press keys, click
// and drag, to change the text by message or through the buffer, to move
// the cursor, set margins and resize, and to read the content, the
// selection and the view; plus the checkers the tests run after every step.
//
// Every message the control receives (from the test, from the host, from the
// control itself), once the outermost one returns, and every call a helper
// makes into the buffer or the layout directly, is followed by the editor's
// checker (texteditor_check) with the allocation countdown paused: the first
// fault fails the test, naming the message that caused it. Tests that spoil
// the editor's state on purpose turn this off (check_each_message).
//
// The top-level window stands at (50, 30) unless a test says otherwise, so
// that a missed screen-to-client conversion shows; the control sits at
// (4, 4) in it. A font other than "test" is made by the host, kept across
// recreate() and destroyed with the host, as is any other font the control
// holds at the end (the system font excepted).
//
// Fonts: "test" (ISO-8859-1), "test-utf8", "test-gbk"; every one-byte
// character is 8 px wide and every multi-byte character 16 px; a line is
// 18 px (16 + 2 px line space).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "textedit/mredact/editor_internal.h"
#include "tolvik/tvkbackend.h"

// How a TeEdit is made; the defaults are those of its first constructor.
struct TeEditOptions {
    const char* font = "test";
    DWORD style = 0;  // HWS_CHILD | HWS_VISIBLE are added
    DWORD exStyle = 0;
    int width = 200;  // the control's client size
    int height = 100;
    const char* caption = "";
    POINT at{50, 30};  // the top-level window's screen position
    bool check_each_message = true;  // the editor's checker after every message
};

class TeEdit {
public:
    // Called with the notifying control and the notification code.
    using Notify = std::function<void(HWND edit, int code)>;

    HWND top = 0;
    HWND edit = 0;
    PLOGFONT font = nullptr;  // made by the host; null for the system font

    // A control of client size w x h at (4, 4) in a top-level window; the
    // style gets HWS_CHILD | HWS_VISIBLE added.
    explicit TeEdit(const char* font = "test", DWORD style = 0, int w = 200, int h = 100, const char* caption = "");
    explicit TeEdit(const TeEditOptions& options);
    ~TeEdit();
    TeEdit(const TeEdit&) = delete;
    TeEdit& operator=(const TeEdit&) = delete;

    // A new control in place of the current one (destroyed first if alive),
    // made as the first one was.
    void recreate();

    mRedactor* ed() const;  // null once the control is gone
    LRESULT send(int msg, WPARAM wp = 0, LPARAM lp = 0) const;
    template <class W, class L>
    LRESULT send(int msg, W w, L l) const {
        return send(msg, (WPARAM)w, (LPARAM)l);
    }

    // The notification codes the parent has received since the last call.
    std::vector<int> notes();
    // The handler the parent calls on every notification, after recording it.
    void on_notify(Notify n) { notify_ = std::move(n); }

    std::string content() const;  // every byte of the buffer, title included ("" once gone)
    std::string text() const;     // HM_GETTEXT: the editable text
    int count() const;            // bytes in the buffer, title included
    std::pair<int, int> sel() const;  // (cursor, selection begin) character indexes
    mTextLayout* layout() const { return ed()->textLayout; }
    // TEM_GETPARATEXT and TEM_GETLINETEXT: characters `start` up to the stop
    // column `len` of paragraph or line `index`.
    std::string para_text(int index, int start = 0, int len = 4096) const;
    std::string line_text(int index, int start = 0, int len = 4096) const;
    SIZE extent() const;      // the layout's text extent
    RECT view_rect() const;   // the view inside the margins, client coordinates

    void set_text(const std::string& text) const;    // HM_SETTEXT
    void set_title(const std::string& title) const;  // TEM_SETTITLETEXT, the whole string
    // The buffer's replace: `count` bytes at `at` become `text`.
    void replace(int at, int count, const std::string& text) const;
    void replace_all(const std::string& text) const;

    // One HM_CHAR per UTF-8 character of `s` (bytes packed lowest first; a
    // byte that begins no UTF-8 character goes alone), "\b" as Backspace.
    void type(const std::string& s) const;
    // One HM_CHAR per character of a double-byte set (GBK): a byte >= 0x81
    // with the byte after it.
    void type_gbk(const std::string& s) const;
    // HM_KEYDOWN. Its result is the widget base's, so key_result() calls
    // the key handler through the class table to read what it answers.
    LRESULT key(int code, DWORD flags = 0) const;
    int key_result(int code, DWORD flags = 0) const;
    LRESULT ch(int code, DWORD flags = 0) const;

    void mouse_down(int x, int y) const;  // client coordinates
    void mouse_move(int x, int y) const;  // client coordinates; sent as screen ones while captured
    void mouse_up(int x, int y) const;

    // TEM_SETTEXTLIMIT; a limit the control refuses (below the characters
    // already there) fails the test.
    void set_limit(int limit) const;
    // The limit written into the editor, without the message's refusal of a
    // limit below the characters already there.
    void force_limit(int limit) const { ed()->hardLimit = limit; }
    // Moves the cursor (or with isSel the selection's moving end) to a
    // character index through the layout.
    void set_cursor(int text_index, bool isSel = false) const;
    // TEM_SETMARGINS (which keeps each margin below half the client area).
    void set_margins(RECT margins) const;
    // The margins written as given, without that limit, then the view update
    // and the full invalidation that setting them brings.
    void force_margins_unclamped(RECT margins) const;
    void resize(int width, int height) const;  // the control's new size, at (4, 4)
    void paint() const;                        // delivers the pending paints

    // The editor's checker (the buffer, the layout, the cursor and the
    // editor's own values, recomputed from scratch); fails without an editor.
    ::testing::AssertionResult consistent() const;
    // The editor's checker: "" when it holds (or the control is gone), else
    // the fault.
    std::string fault() const;

private:
    friend struct TeEditParent;   // the parent's procedure, which records and dispatches notifications
    friend struct TeEditChecked;  // the procedure in front of the control's own, which checks

    // The editor's checker after `what` (a direct call), or after the message
    // when `what` is null; nothing while checking is off, a message of the
    // control is in progress or a fault was already reported.
    void check_after(const char* what, int message = 0, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // Runs `call` (a direct call into the editor, its buffer or its layout)
    // as a message of the control is run: checked once it has returned.
    template <class F>
    void direct(const char* what, F call) const {
        ++depth_;
        call();
        --depth_;
        check_after(what);
    }

    TeEditOptions options_;  // font and caption null after construction
    std::string caption_;    // options_.caption, kept for recreate()
    std::vector<int> notes_;
    Notify notify_;
    WNDPROC control_proc_ = nullptr;  // the control's own procedure
    mutable int depth_ = 0;           // messages of the control in progress
    mutable bool faulted_ = false;    // a fault has been reported
};

// The clipboard named "text".
std::string te_clipboard();
void te_set_clipboard(const std::string& bytes);

// "line 0\nline 1\n..." with each line padded by `pad` copies of 'x'.
std::string te_numbered_lines(int lines, int pad = 0);
