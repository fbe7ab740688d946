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
