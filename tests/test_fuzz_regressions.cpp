// Faults the fuzzers found in the control, each reduced to the messages that
// show it. A test whose fault lies in another part of the system and is not
// fixed yet is skipped with a note of where the fault is; remove the skip
// once it is fixed.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "harness.h"
#include "support/editor_fixture.h"

// HM_SIZECHANGED with a client rectangle of extreme coordinates: the extents
// right - left and bottom - top must not overflow. Found by fuzz_messages.
TEST(FuzzRegressions, SizeChangedWithExtremeRectangle) {
    TeEdit t("test", TES_AUTOWRAP);
    t.send(HM_SETTEXT, 0, (LPARAM) "some text\nmore");
    RECT a{INT_MIN, 0, 166, 100};
    t.send(HM_SIZECHANGED, 0, (LPARAM)&a);
    RECT b{0, INT_MIN, 0, 0};
    t.send(HM_SIZECHANGED, 0, (LPARAM)&b);
    EXPECT_TRUE(t.consistent());
}

// HM_ERASEBKGND with a rectangle of extreme coordinates: the extents passed
// to FillBox must not overflow. Found by fuzz_messages.
TEST(FuzzRegressions, EraseBackgroundWithExtremeRectangle) {
    TeEdit t("test", 0);
    HDC hdc = GetClientDC(t.edit);
    RECT a{INT_MIN, 0, 5, 10};
    t.send(HM_ERASEBKGND, (WPARAM)hdc, (LPARAM)&a);
    RECT b{0, 2, 10, INT_MIN};
    t.send(HM_ERASEBKGND, (WPARAM)hdc, (LPARAM)&b);
    ReleaseDC(hdc);
    EXPECT_TRUE(t.consistent());
}

// Allocation failure while the editor is made: a layout whose tree could not
// make its root node never lays out anything (the cursor stays at 0 and a
// later title or insertion lands in the wrong place). The editor must have no
// layout then, or a layout with a root. Found by test_fault_injection.
TEST(FuzzRegressions, LayoutWithoutRootAfterFailedCreation) {
    TeEdit host;  // registers the classes; its top-level window holds the controls made here
    for (long n = 1; n <= 40; ++n) {
        tvkTestFailAllocation(n);
        HWND edit = CreateWindowEx("textedit", "", HWS_CHILD | HWS_VISIBLE | TES_TITLE, 0, 101, 0, 0, 100, 50,
                                   host.top, 0);
        tvkTestFailAllocation(0);
        mRedactor* e = edit ? reinterpret_cast<mRedactor*>(GetWindowAdditionalData2(edit)) : nullptr;
        if (te_editor_ready(e)) {
            EXPECT_NE(e->textLayout->base.rootNode, nullptr) << "allocation " << n;
            SendMessage(edit, HM_SETTEXT, 0, (LPARAM) "abc");
            char why[256] = "";
            EXPECT_TRUE(textlayout_check(e->textLayout, why, sizeof why)) << "allocation " << n << ": " << why;
        }
        if (edit) DestroyWindow(edit);
    }
}

// A font change that regroups the bytes into characters: a selection end
// standing between two bytes in the single-byte font stands inside one
// character of the UTF-8 font (here a four-byte character); its character
// index must stay within the text. Found by fuzz_messages.
TEST(FuzzRegressions, FontChangeLeavesSelectionInsideACharacter) {
    TeEdit t("test", TES_AUTOWRAP);
    t.send(HM_SETTEXT, 0, (LPARAM) "\xF0\x9F\x98\x99");
    t.send(TEM_SETCARETPOS, 0, 4);
    t.send(TEM_SETSELPOS, 0, 2);
    PLOGFONT utf8 = CreateLogFontByName("test-utf8", 16);
    SetWindowFont(t.edit, utf8);
    mTextLayout* l = t.ed()->textLayout;
    int chars = textlayout_get_text_count(l);
    EXPECT_LE(l->text_cursor, chars);
    EXPECT_LE(l->text_sel_begin, chars);
    EXPECT_TRUE(t.consistent());
    SetWindowFont(t.edit, GetSystemFont());
    DestroyLogFont(utf8);
}

// getCharPos for a byte index inside a multi-byte character
// (mTextLayout_getCharPos, layout_cursor.cpp) counts the character's bytes
// one by one. Here the title ends with the first two bytes of a three-byte
// UTF-8 character whose last byte begins the editable text; the cursor, put
// after the title, stands inside that character and gets character index 4
// of a text of 3 characters. (The font change above no longer leaves a
// position inside a character; a title, or a continuation byte typed after a
// lead byte, still does.) Found by fuzz_messages.
TEST(FuzzRegressions, CharPosInsideACharacter) {
    TeEdit t("test-utf8", TES_TITLE);
    t.send(HM_SETTEXT, 0, (LPARAM) "\x81");
    t.send(TEM_SETTITLETEXT, 0, (LPARAM) "ab\xEF\xBC");
    mTextLayout* l = t.ed()->textLayout;
    const int chars = textlayout_get_text_count(l);
    ASSERT_EQ(chars, 3);  // a, b and U+FF01
    int x, y, h;
    for (int b = 0; b <= 5; ++b)
        EXPECT_LE(TE_ICALL(te_layout_intf(l), getCharPos, b, &x, &y, &h, FALSE), chars) << "byte " << b;
    EXPECT_LE(l->text_cursor, chars);
}

// A rectangle reaching to the end of the int range, erased by the host's
// default procedure (here after HM_DESTROY took the editor away): adding the
// window's origin to its edges must not overflow. The inputs of
// fuzz/regressions/fuzz_messages showed it through the message harness.
// Found by the corpus replay under UBSan.
TEST(FuzzRegressions, FillReachingTheEndOfTheIntRange) {
    TeEdit t("test", 0);
    t.send(HM_DESTROY);
    HDC hdc = GetClientDC(t.edit);
    RECT a{0, 0, INT_MAX, 10};
    t.send(HM_ERASEBKGND, (WPARAM)hdc, (LPARAM)&a);
    RECT b{0, 0, 10, INT_MAX};
    t.send(HM_ERASEBKGND, (WPARAM)hdc, (LPARAM)&b);
    ReleaseDC(hdc);
}

// The inputs kept under fuzz/regressions (each showed a fault when it was
// found) run through their harness like the corpus.
TEST(FuzzRegressions, KeptInputs) {
    const char* src = getenv("TE_SOURCE_DIR");
    std::filesystem::path dir = std::filesystem::path(src ? src : ".") / "fuzz" / "regressions" / "fuzz_messages";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        std::ifstream f(e.path(), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_EQ(te_fuzz_messages_one(reinterpret_cast<const uint8_t*>(data.data()), data.size()), "")
            << e.path().filename().string();
    }
}

// Backspace after a title that ends inside a multi-byte character: the
// character before the cursor starts in the title (here the title ends with
// the first two bytes of a three-byte UTF-8 character and the text is its
// last byte); the removal must leave the title whole. Found by
// fuzz_messages.
TEST(FuzzRegressions, BackspaceAfterATitleEndingInsideACharacter) {
    TeEdit t("test-utf8", TES_TITLE);
    t.send(HM_SETTEXT, 0, (LPARAM) "\x8B");
    t.send(TEM_SETTITLETEXT, 0, (LPARAM) "ab\xEF\xBC");
    t.send(TEM_SETCARETPOS, 0, 100);
    t.ch(8);
    mRedactor* e = t.ed();
    ASSERT_GE(e->title_idx, 0);
    EXPECT_LE(e->title_idx, te_buffer_count(e));
    EXPECT_EQ(t.content().substr(0, 4), "ab\xEF\xBC");
    EXPECT_TRUE(t.consistent());
}

// A title that ends inside a character (here with the first two bytes of a
// three-byte UTF-8 character), completed by the byte typed after it: the
// title's characters regroup, and the title's character count must follow,
// or a page move puts the cursor at a character index past the text. Found
// by fuzz_messages.
TEST(FuzzRegressions, TitleCompletedByTheTextAfterIt) {
    TeEdit t("test-utf8", TES_TITLE);
    t.send(TEM_SETTITLETEXT, 0, (LPARAM) "ab\xEF\xBC");
    t.send(HM_SETFOCUS, 0, 0);
    t.ch(0x8B);
    mRedactor* e = t.ed();
    const int chars = textlayout_get_text_count(e->textLayout);
    EXPECT_EQ(chars, 3);
    EXPECT_EQ(e->title_text_idx, 3);  // the shared character counts as the title's
    t.key(SCANCODE_PAGEDOWN);
    t.key(SCANCODE_PAGEUP);
    EXPECT_LE(e->textLayout->text_cursor, chars);
    EXPECT_LE(e->textLayout->text_sel_begin, chars);
    EXPECT_EQ(t.content().substr(0, 4), "ab\xEF\xBC");
    EXPECT_TRUE(t.consistent());
}

// A font change regroups the bytes of a title that ends inside a character
// of the new font: the cursor, after the title, must stay after it (moving
// it back to the start of that character put it inside the title, where a
// later insertion over the selection removed title bytes). Found by
// fuzz_messages.
TEST(FuzzRegressions, FontChangeKeepsTheCursorAfterTheTitle) {
    TeEdit t("test", TES_TITLE);
    t.send(HM_SETTEXT, 0, (LPARAM) "\x81xyz");
    t.send(TEM_SETTITLETEXT, 0, (LPARAM) "ab\xEF\xBC");
    PLOGFONT utf8 = CreateLogFontByName("test-utf8", 16);
    ASSERT_NE(utf8, nullptr);
    SetWindowFont(t.edit, utf8);
    mRedactor* e = t.ed();
    EXPECT_GE(e->textLayout->cursor, e->title_idx);
    EXPECT_GE(e->textLayout->sel_begin, e->title_idx);
    t.send(TEM_INSERTTEXT, 1, (LPARAM) "q");
    EXPECT_EQ(t.content().substr(0, 4), "ab\xEF\xBC");
    EXPECT_TRUE(t.consistent());
    SetWindowFont(t.edit, GetSystemFont());
    DestroyLogFont(utf8);
}

// A character of zero width (U+0308, a combining mark, in DejaVu Sans): the
// width walk from a line's start stopped at it, so the selection end set to
// the character after it kept byte 0. Found by fuzz_messages.
TEST(FuzzRegressions, ZeroWidthCharacterIsPassed) {
    TeEdit t("DejaVu Sans", 0);
    if (!t.ed()) GTEST_SKIP() << "no DejaVu Sans";
    t.send(HM_SETTEXT, 0, (LPARAM) "\xCC\x88" "b");
    t.send(TEM_SETSELPOS, 0, 1);
    mTextLayout* l = t.ed()->textLayout;
    EXPECT_EQ(l->text_sel_begin, 1);
    EXPECT_EQ(l->sel_begin, 2);
    EXPECT_TRUE(t.consistent());
}

// The title's end point follows the text after it: in a wrapped control
// narrower than any character, a title with text after it ends at the start
// of the next line, and once that text is gone at the end of its own last
// line. The stale point made a drag above the text put the selection's
// moving end inside the title, and a cut then removed a title byte. Found by
// fuzz_messages (the input is kept under fuzz/regressions).
TEST(FuzzRegressions, TitleEndPointFollowsTheTextAfterIt) {
    TeEdit t("test", TES_AUTOWRAP | TES_TITLE, 3, 10);
    t.send(HM_SETTEXT, 0, (LPARAM) "xy");
    t.send(TEM_SETTITLETEXT, 4, (LPARAM) "  \tc");
    mRedactor* e = t.ed();
    auto expect_fresh_end = [&](const char* when) {
        int x = -1, y = -1, h = -1;
        TE_ICALL(te_layout_intf(e->textLayout), getCharPos, e->title_idx, &x, &y, &h, FALSE);
        EXPECT_EQ(e->title_x, x) << when;
        EXPECT_EQ(e->title_y, y) << when;
        EXPECT_EQ(e->title_last_height, h) << when;
    };
    expect_fresh_end("with text after the title");
    t.send(TEM_CLEARTEXT);
    ASSERT_EQ(t.content(), "  \tc");
    expect_fresh_end("with nothing after the title");
    t.send(TEM_SELECTALL);
    t.send(TEM_CUT);
    EXPECT_EQ(t.content(), "  \tc");
    EXPECT_TRUE(t.consistent());
}

// A title of one tab in a wrapped control narrower than the tab: the line is
// wider than the wrap width, within which the selection's hit test keeps its
// point, so a drag to the title's end hit before the tab, inside the title.
// Found by fuzz_messages.
TEST(FuzzRegressions, DragToTheEndOfATitleWiderThanTheView) {
    TeEdit t("test", TES_AUTOWRAP | TES_TITLE, 3, 10);
    t.send(TEM_SETTITLETEXT, 1, (LPARAM) "\t");
    ASSERT_EQ(t.content(), "\t");
    t.send(HM_LBUTTONDOWN, KS_LEFTBUTTON, 0);
    t.send(HM_MOUSEMOVE, KS_LEFTBUTTON, (LPARAM)0xFFFFFFFF);
    mTextLayout* l = t.layout();
    EXPECT_EQ(l->cursor, 1);
    EXPECT_EQ(l->sel_begin, 1);
    EXPECT_TRUE(t.consistent());
}

// A title whose last byte begins a character with the text's first byte
// (GBK): the new title left the cursor at the end of its bytes, inside that
// shared character, whose start a later caret placement then took, inside
// the title. The cursor belongs after the shared character. Found by
// fuzz_messages.
TEST(FuzzRegressions, NewTitleSharingACharacterPutsTheCursorAfterIt) {
    TeEdit t("test-gbk", TES_TITLE);
    t.send(HM_SETTEXT, 0, (LPARAM) "\xC2\xA0xy");
    t.send(TEM_SETTITLETEXT, 3, (LPARAM) "ab\x9A");
    ASSERT_EQ(t.content(), "ab\x9A\xC2\xA0xy");
    mRedactor* e = t.ed();
    EXPECT_EQ(e->title_text_idx, 3);
    EXPECT_EQ(t.sel(), std::make_pair(3, 3));
    EXPECT_EQ(e->textLayout->cursor, 4);
    t.send(HM_KILLFOCUS);
    t.send(HM_SETFOCUS);
    EXPECT_EQ(e->textLayout->cursor, 4);
    EXPECT_TRUE(t.consistent());
}
