// A host for the tests of the editor's queries, properties and ruled lines: a
// top-level window holding one "textedit" control of a chosen style, font
// ("test", "test-utf8", "test-gbk") and size, driven through messages, with
// the checks the tests run after every step (the layout's and the buffer's
// checkers from scratch).
//
// The top-level window is the control's parent; a test can install a
// handler for the notifications it receives (HM_COMMAND).
#pragma once

#include <functional>
#include <string>

#include "textedit/mredact/editor_internal.h"
#include "tolvik/tvkbackend.h"

struct QueryHost {
    // Called with the notifying control and the notification code.
    using Notify = std::function<void(HWND edit, int code)>;

    HWND top = 0;
    HWND edit = 0;
    PLOGFONT font = nullptr;  // owned; null for the system font

    QueryHost(DWORD style, const char* font_name = "test", int width = 200, int height = 120);
    ~QueryHost();
    QueryHost(const QueryHost&) = delete;
    QueryHost& operator=(const QueryHost&) = delete;

    // A new control in place of the current one (destroyed first if alive).
    void recreate();

    mRedactor* editor() const;  // null once the control is gone
    LRESULT send(int message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    template <class W, class L>
    LRESULT send(int message, W w, L l) const {
        return send(message, (WPARAM)w, (LPARAM)l);
    }

    void set_text(const std::string& text) const;  // HM_SETTEXT
    void set_title(const std::string& title) const;  // TEM_SETTITLETEXT, whole string
    std::string content() const;                   // every byte of the buffer, title included
    std::string para_text(int index, int start = 0, int len = 4096) const;
    std::string line_text(int index, int start = 0, int len = 4096) const;
    void set_cursor_char(int text_index, bool isSel = false) const;  // through the layout
    void paint() const;

    // textlayout_check and textbuffer_check; "" when both hold (or the
    // control is gone), else the fault.
    std::string fault() const;

    void on_notify(Notify n) { notify = std::move(n); }
    Notify notify;

    DWORD style;
    int width, height;
};

// Registers the control and the host's window class (once).
void query_host_register();
