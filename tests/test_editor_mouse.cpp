// Mouse input through the host's messages: a press places the cursor and
// takes the capture, captured moves (in screen coordinates) extend the
// selection and scroll the view once per move, the release ends the capture
// and reports the click; the title and the margins keep points in bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/editor_fixture.h"
#include "tolvik/tvkbackend.h"

namespace {

using Codes = std::vector<int>;
using Sel = std::pair<int, int>;

class Mouse : public ::testing::Test {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
};

void set_text(TeEdit& h, const char* s) { h.send(HM_SETTEXT, 0, (LPARAM)s); }

TEST_F(Mouse, PressDragRelease) {
    TeEdit h;
    set_text(h, "0123456789");
    h.notes();
    h.mouse_down(3 * 8 + 2, 5);
    EXPECT_EQ(GetCapture(), h.edit);
    EXPECT_EQ(h.sel(), Sel(3, 3)) << "a point inside a character gives the position before it";
    h.mouse_move(5 * 8, 5);
    h.mouse_move(5 * 8 + 3, 6);  // the same character: no report
    h.mouse_move(7 * 8 + 1, 6);
    EXPECT_EQ(h.sel(), Sel(3, 7));
    h.mouse_up(7 * 8 + 1, 6);
    EXPECT_EQ(GetCapture(), HWND_NULL);
    EXPECT_EQ(h.notes(), (Codes{TEN_SELCHANGED, TEN_SELCHANGED, TEN_CLICKED}));
    char buf[8] = "";
    EXPECT_EQ(h.send(TEM_GETSELTEXT, 7, (LPARAM)buf), 4);
    EXPECT_STREQ(buf, "3456");
    // The caret stays where the button went down.
    int x = 0, y = 0;
    TE_LCALL(h.ed(), getCursor, &x, &y, nullptr, FALSE);
    EXPECT_EQ(x, 24);

    // A new press removes the selection, with a report.
    h.mouse_down(0, 5);
    EXPECT_EQ(h.sel(), Sel(0, 0));
    h.mouse_up(0, 5);
    EXPECT_EQ(h.notes(), (Codes{TEN_SELCHANGED, TEN_CLICKED}));
}

TEST_F(Mouse, MovesWithoutTheCaptureChangeNothing) {
    TeEdit h;
    set_text(h, "0123456789");
    h.notes();
    h.mouse_move(40, 5);
    EXPECT_EQ(h.sel(), Sel(0, 0));
    // Another window holds the capture: the press moves the cursor, no drag follows.
    SetCapture(h.top);
    h.mouse_down(16, 5);
    EXPECT_EQ(GetCapture(), h.top);
    EXPECT_EQ(h.sel(), Sel(2, 2));
    h.send(HM_MOUSEMOVE, 0x100, (LPARAM)((5 << 16) | 40));
    EXPECT_EQ(h.sel(), Sel(2, 2));
    h.mouse_up(40, 5);
    EXPECT_EQ(GetCapture(), h.top) << "not the editor's to release";
    EXPECT_EQ(h.notes(), Codes{TEN_CLICKED}) << "reported on every release";
}

TEST_F(Mouse, DoubleClickIsOnlyReported) {
    TeEdit h;
    set_text(h, "word word");
    h.notes();
    h.mouse_down(12, 5);
    h.mouse_up(12, 5);
    h.send(HM_LBUTTONDBCLK, 0x100, (LPARAM)((5 << 16) | 12));
    h.mouse_up(12, 5);
    EXPECT_EQ(h.sel(), Sel(1, 1));
    EXPECT_EQ(h.notes(), (Codes{TEN_CLICKED, TEN_DBLCLK, TEN_CLICKED}));
}

TEST_F(Mouse, PointsOnTheTitleAndOutsideTheTextAreKeptInBounds) {
    TeEdit h("test-utf8", TES_TITLE);
    set_text(h, "ab\n\xE4\xB8\xAD" "cd");
    h.send(TEM_SETTITLETEXT, 0, (LPARAM) "T\xC3\xA9: ");  // 4 characters, 40 px
    struct Case {
        int x, y;
        int expected;
    } cases[] = {
        {2, 5, 4},       // on the title
        {100, 0, 4},     // top row
        {45, 5, 4},      // inside "a" (40..48): before it
        {48, 5, 5},      // on its right edge: after it
        {300, 5, 6},     // right of the first line: before its line return
        {0, 25, 7},      // second line start
        {17, 25, 8},     // after the wide character
        {10, 90, 10},    // below the text: its end
        {-30, 25, 7},    // left of the client area
    };
    for (const Case& c : cases) {
        h.mouse_down(c.x, c.y);
        h.mouse_up(c.x, c.y);
        EXPECT_EQ(h.sel(), Sel(c.expected, c.expected)) << c.x << "," << c.y;
    }
    // A drag up into the title stops at its end.
    h.mouse_down(0, 25);
    h.mouse_move(0, 2);
    EXPECT_EQ(h.sel(), Sel(7, 4));
    h.mouse_up(0, 2);
    EXPECT_TRUE(h.consistent());
}

TEST_F(Mouse, MarginsAndScrollingEnterTheConversion) {
    TeEdit h;
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\n";
    set_text(h, text.c_str());
    RECT m{10, 6, 0, 0};
    h.send(TEM_SETMARGINS, 0, (LPARAM)&m);
    h.ed()->margins = m;  // until the margin property lands
    _update_content_view(h.ed(), FALSE);
    h.paint();
    h.mouse_down(5, 10);  // in the left margin: the start of the line
    h.mouse_up(5, 10);
    EXPECT_EQ(h.sel(), Sel(0, 0));
    h.mouse_down(10 + 8 * 2, 6 + 18 + 1);
    h.mouse_up(0, 0);
    EXPECT_EQ(h.sel().first, 7 + 2);
}

TEST_F(Mouse, DraggingBelowTheViewScrollsOncePerMove) {
    TeEdit h("test", 0, 200, 100);
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\n";
    set_text(h, text.c_str());
    h.paint();
    h.mouse_down(8, 5);
    std::vector<int> offsets;
    for (int y = 110; y <= 170; y += 20) {
        h.mouse_move(8, y);
        offsets.push_back(h.ed()->offY);
    }
    // The pointer held still sends nothing: no timer keeps scrolling.
    EXPECT_EQ(tvkNextTimerDelay(), -1);
    h.paint();
    EXPECT_EQ(h.ed()->offY, offsets.back());
    for (size_t i = 1; i < offsets.size(); ++i) EXPECT_GT(offsets[i], offsets[i - 1]) << i;
    EXPECT_GT(h.sel().second, 5);
    EXPECT_EQ(h.sel().first, 1);
    h.mouse_up(8, 170);
    EXPECT_TRUE(h.consistent());
}

}  // namespace
