// A host for editor-control tests that drive the control as applications do:
// a top-level window whose procedure records every notification, holding one
// "textedit" control in a chosen font, style and size, with helpers to type,
// press keys, click and drag, and to read the content and the selection.
//
// Fonts: "test" (ISO-8859-1), "test-utf8", "test-gbk"; every one-byte
// character is 8 px wide and every multi-byte character 16 px; a line is
// 18 px (16 + 2 px line space).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "textedit/mredact/editor_internal.h"

// Scan codes and key flags the control acts on.
enum : int {
    TK_A = 30, TK_X = 45, TK_C = 46, TK_V = 47, TK_B = 48,
    TK_HOME = 102, TK_UP = 103, TK_PGUP = 104, TK_LEFT = 105, TK_RIGHT = 106,
    TK_END = 107, TK_DOWN = 108, TK_PGDN = 109, TK_INSERT = 110, TK_DELETE = 111,
};
constexpr DWORD TK_SHIFT = 0x1, TK_CTRL = 0x10;

class TeEdit {
public:
    HWND top = 0;
    HWND edit = 0;

    // A control of client size w x h at (4, 4) in a top-level window; the
    // style gets HWS_CHILD | HWS_VISIBLE added.
    explicit TeEdit(const char* font = "test", DWORD style = 0, int w = 200, int h = 100, const char* caption = "");
    ~TeEdit();
    TeEdit(const TeEdit&) = delete;
    TeEdit& operator=(const TeEdit&) = delete;

    mRedactor* ed() const;
    LRESULT send(int msg, WPARAM wp = 0, LPARAM lp = 0) const;

    // The notification codes the parent has received since the last call.
    std::vector<int> notes();

    std::string content() const;  // every byte of the buffer, title included
    std::string text() const;     // HM_GETTEXT: the editable text
    std::pair<int, int> sel() const;  // (cursor, selection begin) character indexes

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

    void set_limit(int limit) const { ed()->hardLimit = limit; }
    void set_cursor(int text_index, bool isSel = false) const;
    void paint() const;

    // The buffer's and (with `layout`) the layout's checkers, recomputed from
    // scratch; the cursor and the selection inside the text, out of the title.
    ::testing::AssertionResult consistent(bool layout = true) const;
};

// The clipboard named "text".
std::string te_clipboard();
void te_set_clipboard(const std::string& bytes);
