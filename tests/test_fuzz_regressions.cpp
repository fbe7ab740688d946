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
