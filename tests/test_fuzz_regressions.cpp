// Faults the fuzzers found in the control, each reduced to the messages that
// show it. A test whose fault lies in another part of the system and is not
// fixed yet is skipped with a note of where the fault is; remove the skip
// once it is fixed.
#include <gtest/gtest.h>

#include <climits>

#include "support/editor_fixture.h"

// HM_SIZECHANGED with a client rectangle of extreme coordinates: the editor's
// window procedure (ctrlproc.cpp, mRedactor_wndProc) computes right - left
// and bottom - top in int, which overflows (undefined behaviour) before
// onCSizeChanged is called. Found by fuzz_messages.
TEST(FuzzRegressions, SizeChangedWithExtremeRectangle) {
    GTEST_SKIP() << "signed overflow in mRedactor_wndProc (ctrlproc.cpp), HM_SIZECHANGED: not fixed yet";
    TeEdit t("test", TES_AUTOWRAP);
    t.send(HM_SETTEXT, 0, (LPARAM) "some text\nmore");
    RECT a{INT_MIN, 0, 166, 100};
    t.send(HM_SIZECHANGED, 0, (LPARAM)&a);
    RECT b{0, INT_MIN, 0, 0};
    t.send(HM_SIZECHANGED, 0, (LPARAM)&b);
    EXPECT_TRUE(t.consistent());
}

// HM_ERASEBKGND with a rectangle of extreme coordinates: onEraseBkgnd
// (editor.cpp, mRedactor_onEraseBkgnd) passes rc->right - rc->left and
// rc->bottom - rc->top to FillBox, computed in int, which overflows.
// Found by fuzz_messages.
TEST(FuzzRegressions, EraseBackgroundWithExtremeRectangle) {
    GTEST_SKIP() << "signed overflow in mRedactor_onEraseBkgnd (editor.cpp): not fixed yet";
    TeEdit t("test", 0);
    HDC hdc = GetClientDC(t.edit);
    RECT a{INT_MIN, 0, 5, 10};
    t.send(HM_ERASEBKGND, (WPARAM)hdc, (LPARAM)&a);
    RECT b{0, 2, 10, INT_MIN};
    t.send(HM_ERASEBKGND, (WPARAM)hdc, (LPARAM)&b);
    ReleaseDC(hdc);
    EXPECT_TRUE(t.consistent());
}

// Allocation failure while the editor is made: when the tree of the layout
// cannot make its root node, mRedactor_construct (editor.cpp) keeps the
// layout anyway. Its relayout never runs without a root (layout_relayout.cpp,
// textlayout_relayout), so the text is never laid out, the cursor stays at 0
// and a later title or insertion lands in the wrong place. Found by
// test_fault_injection. The editor must either have no layout (and no
// buffer) or a layout with a root.
TEST(FuzzRegressions, LayoutWithoutRootAfterFailedCreation) {
    GTEST_SKIP() << "mRedactor_construct (editor.cpp) keeps a layout without root node: not fixed yet";
    for (long n = 1; n <= 40; ++n) {
        tvkTestFailAllocation(n);
        TeEdit t("test", TES_TITLE);
        tvkTestFailAllocation(0);
        mRedactor* e = t.ed();
        if (!e || !e->textLayout) continue;
        EXPECT_NE(e->textLayout->base.rootNode, nullptr) << "allocation " << n;
    }
}

// A font change that regroups the bytes into characters: a selection end
// standing between two bytes in the single-byte font stands inside one
// character of the UTF-8 font (here a four-byte character). The relayout keeps the byte position
// (mTextLayout_reset, layout.cpp), and getCharPos answers a character index
// past the text for it (layout_cursor.cpp), so the selection's character
// index exceeds the character count. Found by fuzz_messages.
TEST(FuzzRegressions, FontChangeLeavesSelectionInsideACharacter) {
    GTEST_SKIP() << "byte positions inside a character after a font change (layout.cpp / layout_cursor.cpp): not fixed yet";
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
