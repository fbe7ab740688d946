// The C++ examples of docs/messages.md, compiled from the page, run on a live
// control: each one in turn on an editor with a title, a selection and
// paragraphs longer than the examples' buffers (set again after every
// example), with the host checked after each; the page's window-procedure
// cases serve as the parent's procedure and as a procedure in front of the
// control.
#include <gtest/gtest.h>

#include <string>

#include "message_examples.h"
#include "support/recording_window.h"
#include "tolvik/tvkbackend.h"

namespace {

HWND g_edit = 0;
WNDPROC g_editor_proc = nullptr;
int g_dirty = 0, g_ran = 0;

size_t pixel_scrolls(HWND edit) { return tvkTestLogOf(TvkEv::ScrollWindow, edit).size(); }

std::string long_text() {
    std::string text;
    for (int i = 0; i < 12; ++i) text += "paragraph " + std::to_string(i) + std::string(80, 'x') + "\n";
    return text;
}

// What every example starts from.
void prepare(HWND e) {
    static const std::string text = long_text();
    SendMessage(e, TEM_SETREADONLY, 0, 0);
    SendMessage(e, TEM_SETTEXTLIMIT, (WPARAM)-1, 0);
    SendMessage(e, TEM_SETTITLETEXT, 0, (LPARAM) "Title: ");
    SendMessage(e, HM_SETTEXT, 0, (LPARAM)text.c_str());
    SendMessage(e, TEM_SETCARETPOS, 1, 3);
    SendMessage(e, TEM_SETSELPOS, 4, 20);
}

}  // namespace

void mark_document_dirty() { ++g_dirty; }

void doc_example_ran(HWND e, const char* example) {
    ++g_ran;
    std::string why;
    EXPECT_TRUE(IsWindow(e)) << example;
    EXPECT_TRUE(tvkCheckHost(&why)) << example << ": " << why;
    prepare(e);
}

LRESULT doc_example_next(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == g_edit && g_editor_proc) return g_editor_proc(hwnd, message, wParam, lParam);
    return DefaultWindowProc(hwnd, message, wParam, lParam);
}

TEST(DocMessageExamples, RunOnALiveControl) {
    tvkResetHost();
    ASSERT_TRUE(RegisterTextEditControl());
    te_register_window_class("doc-examples-parent", doc_message_examples_proc, 0xFFFFFF);
    HWND top = CreateWindowEx("doc-examples-parent", "examples", 0, 0, 0, 0, 0, 400, 300, 0, 0);
    g_edit = CreateWindowEx("textedit", long_text().c_str(), HWS_CHILD | HWS_VISIBLE | HWS_VSCROLL | TES_TITLE, 0, ID_EDIT,
                            0, 0, 200, 100, top, 0);
    ASSERT_TRUE(top && g_edit);

    // The front procedure answers TEM_MUSTUPDATEBKGND: scrolling repaints
    // instead of moving pixels.
    tvkTestLogClear();
    SendMessage(g_edit, HM_VSCROLL, 2, 0);
    EXPECT_GT(pixel_scrolls(g_edit), 0u);
    g_editor_proc = SetWindowCallbackProc(g_edit, doc_message_examples_proc);
    tvkTestLogClear();
    SendMessage(g_edit, HM_VSCROLL, 2, 0);
    EXPECT_EQ(pixel_scrolls(g_edit), 0u);
    EXPECT_FALSE(tvkTestLogOf(TvkEv::Invalidate, g_edit).empty());

    prepare(g_edit);
    doc_message_examples(g_edit);
    EXPECT_GT(g_ran, 0);
    EXPECT_GT(g_dirty, 0);  // the notification example saw TEM_INSERTTEXT's TEN_CHANGE
    DestroyWindow(top);
    g_edit = 0;
    g_editor_proc = nullptr;
    tvkResetHost();
}
