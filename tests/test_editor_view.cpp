// The editor's view: geometry, scroll bars in the three modes, scrolling by
// code, bringing the moving end into view, and what is moved or invalidated
// after each kind of change. Driven through messages on a real host window;
// the text is changed through the buffer, as typing will change it.
//
// Test font: every character 8 px wide, 16 px high; a line is 18 px (2 px
// line space). The control's client area is 200 x 120 unless a test says
// otherwise; a shown scroll bar takes 12 px.
#include <gtest/gtest.h>

#include <random>

#include "support/pixel_identity.h"

namespace {

constexpr int kLine = 18;

class EditorView : public ::testing::Test {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
};

void vscroll(const TeEdit& h, int code, int pos = 0) { SendMessage(h.edit, HM_VSCROLL, code, pos); }
void hscroll(const TeEdit& h, int code, int pos = 0) { SendMessage(h.edit, HM_HSCROLL, code, pos); }

TVKSCROLLBARINFO bar(const TeEdit& h, int which) {
    TVKSCROLLBARINFO info{};
    GetScrollBarState(h.edit, which, &info);
    return info;
}

size_t count_events(TvkEv kind, HWND hwnd) { return tvkTestLogOf(kind, hwnd).size(); }

std::string log_text(HWND hwnd) {
    std::string s;
    for (const TvkEvent& e : tvkTestLog())
        if (e.hwnd == hwnd) s += tvkEventText(e) + "\n";
    return s;
}

// A painted control showing numbered lines (20: 360 px high), padded with
// `pad` characters.
void fill_lines(const TeEdit& h, int lines = 20, int pad = 0) {
    h.replace_all(te_numbered_lines(lines, pad));
    h.paint();
}

// --- geometry -----------------------------------------------------------------------

TEST_F(EditorView, ViewSizeIsTheClientAreaInsideTheMarginsWithAFloor) {
    TeEdit h({.height = 120});
    mRedactor* e = h.ed();
    EXPECT_EQ(e->visWidth, 200);
    EXPECT_EQ(e->visHeight, 120);
    h.set_margins(RECT{10, 6, 20, 4});
    EXPECT_EQ(e->visWidth, 170);
    EXPECT_EQ(e->visHeight, 110);
    RECT v = h.view_rect();
    EXPECT_EQ(v.left, 10);
    EXPECT_EQ(v.top, 6);
    EXPECT_EQ(v.right, 180);
    EXPECT_EQ(v.bottom, 116);

    // A window narrower than the margins plus the widest character.
    h.resize(30, 20);
    EXPECT_EQ(e->visWidth, 8 + 1);
    EXPECT_EQ(e->visHeight, 16 + 1);
}

TEST_F(EditorView, ConversionsBetweenContentAndClientApplyScrollAndMargins) {
    TeEdit h({.height = 120});
    mRedactor* e = h.ed();
    e->margins = RECT{5, 7, 0, 0};
    e->offX = 30;
    e->offY = 40;
    int x = 100, y = 100;
    texteditor_view_to_client(e, &x, &y);
    EXPECT_EQ(x, 75);
    EXPECT_EQ(y, 67);
    texteditor_client_to_view(e, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    RECT rc{0, 0, TE_NO_WRAP, 18};
    texteditor_rect_view_to_client(e, &rc);
    EXPECT_EQ(rc.left, -25);
    EXPECT_EQ(rc.top, -33);
    EXPECT_EQ(rc.right, TE_NO_WRAP - 25);
    texteditor_view_to_client(e, nullptr, nullptr);  // null pointers are ignored
    e->offX = e->offY = 0;
    e->margins = RECT{};
}

// --- scroll bars in the three modes ---------------------------------------------------

struct ModeCase {
    const char* name;
    DWORD style;
    bool shown_when_overflowing;
    bool shown_when_fitting;
};

TEST_F(EditorView, ScrollBarsFollowTheModeAndTheTextExtent) {
    const ModeCase cases[] = {
        {"never", 0, false, false},
        {"auto", TES_AUTOSCROLL, true, false},
        {"auto wins over host bits", TES_AUTOSCROLL | HWS_VSCROLL | HWS_HSCROLL, true, false},
        {"always", HWS_VSCROLL | HWS_HSCROLL, true, true},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        tvkResetHost();
        TeEdit h({.style = c.style, .height = 120});
        fill_lines(h, 20, 40);  // 360 px high, the widest lines 47 chars = 376 px
        mRedactor* e = h.ed();
        SIZE ext = h.extent();
        ASSERT_EQ(ext.cy, 20 * kLine);
        ASSERT_EQ(ext.cx, 47 * 8);

        TVKSCROLLBARINFO v = bar(h, HSB_VERT), hz = bar(h, HSB_HORZ);
        EXPECT_EQ(v.shown != 0, c.shown_when_overflowing);
        EXPECT_EQ(hz.shown != 0, c.shown_when_overflowing);
        if (c.shown_when_overflowing) {
            EXPECT_EQ(e->visWidth, 200 - TVK_SCROLLBAR_SIZE);
            EXPECT_EQ(e->visHeight, 120 - TVK_SCROLLBAR_SIZE);
            EXPECT_TRUE(v.enabled);
            EXPECT_EQ(v.nMin, 0);
            EXPECT_EQ(v.nMax, ext.cy - 1);
            EXPECT_EQ((int)v.nPage, e->visHeight);
            EXPECT_TRUE(hz.enabled);
            EXPECT_EQ(hz.nMax, ext.cx - 1);
            EXPECT_EQ((int)hz.nPage, e->visWidth);
        } else {
            EXPECT_EQ(e->visWidth, 200);
            EXPECT_EQ(e->visHeight, 120);
        }

        h.replace_all("ab");
        h.paint();
        v = bar(h, HSB_VERT);
        hz = bar(h, HSB_HORZ);
        EXPECT_EQ(v.shown != 0, c.shown_when_fitting);
        EXPECT_EQ(hz.shown != 0, c.shown_when_fitting);
        if (c.shown_when_fitting) {
            EXPECT_TRUE(v.enabled);
            EXPECT_EQ(v.nMin, 0);
            EXPECT_EQ(v.nMax, 1);
            EXPECT_EQ(v.nPage, 0u);
            EXPECT_EQ(v.nPos, 0);
            EXPECT_TRUE(hz.enabled);
            EXPECT_EQ(hz.nMax, 1);
        }
        EXPECT_EQ(e->offX, 0);
        EXPECT_EQ(e->offY, 0);
        if (c.style & TES_AUTOSCROLL) {
            // A bar that hides keeps its style bit.
            EXPECT_TRUE(GetWindowStyle(h.edit) & HWS_VSCROLL);
        }
    }
}

TEST_F(EditorView, WrappingShowsTheHorizontalBarDisabledInTheAlwaysMode) {
    TeEdit h({.style = HWS_VSCROLL | HWS_HSCROLL | TES_AUTOWRAP, .height = 120});
    fill_lines(h, 20, 40);
    TVKSCROLLBARINFO hz = bar(h, HSB_HORZ);
    EXPECT_TRUE(hz.shown);
    EXPECT_FALSE(hz.enabled);
    EXPECT_EQ(hz.nMin, 0);
    EXPECT_EQ(hz.nMax, 1);
    EXPECT_EQ(hz.nPage, 0u);
    EXPECT_LE(h.extent().cx, h.ed()->visWidth);
    EXPECT_TRUE(bar(h, HSB_VERT).enabled);
}

TEST_F(EditorView, TheScrollBoxFollowsTheScrollPosition) {
    TeEdit h({.style = TES_AUTOSCROLL, .height = 120});
    fill_lines(h, 20, 40);
    vscroll(h, SB_LINEDOWN);
    hscroll(h, SB_LINERIGHT);
    EXPECT_EQ(bar(h, HSB_VERT).nPos, 18);
    EXPECT_EQ(bar(h, HSB_HORZ).nPos, 18);
    h.set_cursor(0);  // back to the top-left corner
    EXPECT_EQ(bar(h, HSB_VERT).nPos, 0);
    EXPECT_EQ(bar(h, HSB_HORZ).nPos, 0);
}

// --- scrolling by code --------------------------------------------------------------------

TEST_F(EditorView, LineScrollingStopsAtBothEnds) {
    TeEdit h({.height = 120});
    fill_lines(h, 20, 40);
    mRedactor* e = h.ed();
    const int maxY = 20 * kLine - 120, maxX = 47 * 8 - 200;

    tvkTestLogClear();
    vscroll(h, SB_LINEUP);  // a step up at the top
    hscroll(h, SB_LINELEFT);   // a step left at the left edge
    EXPECT_EQ(e->offY, 0);
    EXPECT_EQ(e->offX, 0);
    EXPECT_EQ(count_events(TvkEv::ScrollWindow, h.edit), 0u);

    vscroll(h, SB_LINEDOWN);
    EXPECT_EQ(e->offY, 18);
    auto moves = tvkTestLogOf(TvkEv::ScrollWindow, h.edit);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].a, 0);
    EXPECT_EQ(moves[0].b, -18);
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "line-down"));

    vscroll(h, SB_THUMBTRACK, 100000);  // the scroll box dragged past the end
    EXPECT_EQ(e->offY, maxY);
    tvkTestLogClear();
    vscroll(h, SB_LINEDOWN);
    vscroll(h, SB_THUMBPOSITION, maxY);  // a position equal to the current one
    EXPECT_EQ(e->offY, maxY);
    EXPECT_EQ(count_events(TvkEv::ScrollWindow, h.edit), 0u);

    hscroll(h, SB_LINERIGHT);
    EXPECT_EQ(e->offX, 18);
    hscroll(h, SB_THUMBPOSITION, 100000);
    EXPECT_EQ(e->offX, maxX);
    hscroll(h, SB_LINERIGHT);
    EXPECT_EQ(e->offX, maxX);
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "right-end"));
    hscroll(h, SB_LINELEFT);
    EXPECT_EQ(e->offX, maxX - 18);
    vscroll(h, SB_LINEUP);
    EXPECT_EQ(e->offY, maxY - 18);
    // A negative scroll-box position is no position: neither axis moves,
    // nothing is scrolled or repainted.
    tvkTestLogClear();
    for (int code : {SB_THUMBPOSITION, SB_THUMBTRACK}) {
        hscroll(h, code, -40);
        vscroll(h, code, -1);
    }
    EXPECT_EQ(e->offX, maxX - 18);
    EXPECT_EQ(e->offY, maxY - 18);
    EXPECT_EQ(count_events(TvkEv::ScrollWindow, h.edit), 0u);
    hscroll(h, SB_THUMBPOSITION, 0);
    EXPECT_EQ(e->offX, 0);
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "after-line-scrolls"));
}

TEST_F(EditorView, PageScrollingByTheBarAndByThePageKeys) {
    TeEdit h({.height = 120});
    fill_lines(h, 20);  // "line 0\n" .. "line 9\n" are 7 bytes, "line 10\n" .. 8 bytes
    mRedactor* e = h.ed();
    mTextLayout* l = h.layout();
    const int page = 120 - 18, maxY = 20 * kLine - 120;

    h.set_cursor(2);  // line 0, column 2
    vscroll(h, SB_PAGEDOWN);    // the bar's page down: the view moves, the cursor stays
    EXPECT_EQ(e->offY, page);
    EXPECT_EQ(l->cursor_y, 0);
    vscroll(h, SB_PAGEUP);
    EXPECT_EQ(e->offY, 0);
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "bar-pages"));

    // A page key: the view and the cursor move by the same amount; the
    // cursor lands on the line holding its new y, and the view then shows
    // that line whole.
    struct Step {
        int offY, cursor_y;
    };
    for (Step s : {Step{90, 90}, Step{180, 180}, Step{maxY, 270}}) {
        e->flags |= VOR_TEF_CURSORPAGEMOVE;
        vscroll(h, SB_PAGEDOWN);
        EXPECT_EQ(e->offY, s.offY);
        EXPECT_EQ(l->cursor_y, s.cursor_y);
        EXPECT_EQ(l->cursor_x, 16);
        EXPECT_EQ(l->sel_begin, l->cursor);
        EXPECT_FALSE(e->flags & VOR_TEF_CURSORPAGEMOVE);
    }
    // The last one could scroll only part of a page (from 180 to 240); the
    // cursor moved by a whole one.
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "page-key-partial"));

    // At the very bottom, even the bar's page down moves the cursor.
    h.set_cursor(10 * 7 + 4 * 8 + 2);  // line 14 (y 252), column 2: visible
    EXPECT_EQ(e->offY, maxY);
    vscroll(h, SB_PAGEDOWN);
    EXPECT_EQ(e->offY, maxY);
    EXPECT_EQ(l->cursor_y, 19 * kLine);  // the line holding y = 354
    // Once more: below the text, the cursor stops at its end.
    vscroll(h, SB_PAGEDOWN);
    EXPECT_EQ(l->cursor, h.count());
    EXPECT_EQ(l->cursor_y, 19 * kLine);
    EXPECT_EQ(l->cursor_x, 7 * 8);  // after "line 19"
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "page-at-bottom"));

    // Page up at the top moves the cursor, at most to the first line.
    vscroll(h, SB_THUMBTRACK, 0);
    EXPECT_EQ(e->offY, 0);
    h.set_cursor(3 * 7 + 2);  // line 3
    e->flags |= VOR_TEF_CURSORPAGEMOVE;
    vscroll(h, SB_PAGEUP);
    EXPECT_EQ(e->offY, 0);
    EXPECT_EQ(l->cursor_y, 0);
}

TEST_F(EditorView, APageMoveRemovesTheSelectionAndRepaintsIt) {
    TeEdit h({.height = 120});
    fill_lines(h, 20);
    h.set_cursor(0);
    h.set_cursor(3, true);
    h.ed()->flags |= VOR_TEF_FOCUS;  // selection drawn in the focused colours
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "selected"));
    h.ed()->flags |= VOR_TEF_CURSORPAGEMOVE;
    vscroll(h, SB_PAGEDOWN);
    EXPECT_EQ(h.layout()->sel_begin, h.layout()->cursor);
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "page-removed-selection"));
}

TEST_F(EditorView, CodesNotListedForAnAxisDoNothing) {
    TeEdit h({.height = 120});
    fill_lines(h, 20, 40);
    mRedactor* e = h.ed();
    vscroll(h, SB_LINEDOWN);
    hscroll(h, SB_LINERIGHT);
    int cursor = h.layout()->cursor;
    tvkTestLogClear();
    const int not_vertical[] = {1, SB_LINELEFT, SB_LINERIGHT, SB_PAGELEFT, SB_PAGERIGHT, 0, 11, 27, -1};
    const int not_horizontal[] = {1, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_LINEUP, 0, 11, -1};
    for (int code : not_vertical) vscroll(h, code, 5);
    for (int code : not_horizontal) hscroll(h, code, 5);
    EXPECT_EQ(e->offX, 18);
    EXPECT_EQ(e->offY, 18);
    EXPECT_EQ(h.layout()->cursor, cursor);
    EXPECT_EQ(count_events(TvkEv::ScrollWindow, h.edit), 0u);
    EXPECT_EQ(count_events(TvkEv::Invalidate, h.edit), 0u) << log_text(h.edit);
}

TEST_F(EditorView, HugeScrollStepsAreClampedAtTheEnds) {
    TeEdit h({.height = 120});
    fill_lines(h, 20, 40);
    mRedactor* e = h.ed();
    e->scrollVStep = e->scrollHStep = 0xFFFFFFFFu;
    vscroll(h, SB_LINEDOWN);
    hscroll(h, SB_LINERIGHT);
    EXPECT_EQ(e->offY, 20 * kLine - 120);
    EXPECT_EQ(e->offX, 47 * 8 - 200);
    vscroll(h, SB_LINEUP);
    hscroll(h, SB_LINELEFT);
    EXPECT_EQ(e->offY, 0);
    EXPECT_EQ(e->offX, 0);
    // A page is "step - height": with a step beyond the view that is a move
    // down, by far; the view stops at the end and the cursor at the text's.
    e->flags |= VOR_TEF_CURSORPAGEMOVE;
    vscroll(h, SB_PAGEUP);
    EXPECT_EQ(e->offY, 20 * kLine - 120);
    EXPECT_EQ(h.layout()->cursor, h.count());
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "huge-steps"));
}

// --- the moving end in view ---------------------------------------------------------------

TEST_F(EditorView, TheViewScrollsByTheLeastAmountThatShowsTheMovingEnd) {
    TeEdit h({.height = 120});
    fill_lines(h, 20, 40);
    mRedactor* e = h.ed();
    std::string text = h.content();
    auto line_start = [&](int n) {
        int idx = 0;
        for (int i = 0; i < n; ++i) idx = (int)text.find('\n', idx) + 1;
        return idx;
    };

    h.set_cursor(line_start(8));  // y 144: its bottom at the view's bottom
    EXPECT_EQ(e->offY, 144 + 18 - 120);
    EXPECT_EQ(e->offX, 0);
    h.set_cursor(line_start(5));  // visible: nothing moves
    EXPECT_EQ(e->offY, 42);
    h.set_cursor(line_start(1));  // above: its top at the view's top
    EXPECT_EQ(e->offY, 18);
    h.set_cursor(line_start(12) - 1);  // the end of a widest line: x = cx = 376, y 198
    EXPECT_EQ(e->offY, 198 + 18 - 120);
    EXPECT_EQ(e->offX, 376 + 1 - 200);
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "end-of-widest-line"));
    h.set_cursor(line_start(19) + 3);  // left of the view: its x at the left edge
    EXPECT_EQ(e->offX, 24);
    EXPECT_EQ(e->offY, 20 * kLine - 120);
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "diagonal"));

    // The text shrinks below the view: the view goes back to the top.
    h.replace_all("short");
    EXPECT_EQ(e->offY, 0);
    EXPECT_EQ(e->offX, 0);
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "shrunk"));
}

TEST_F(EditorView, ALineTallerThanTheViewShowsItsTop) {
    TeEdit h({.height = 10});  // the view's floor: 17 px, less than a line
    mRedactor* e = h.ed();
    ASSERT_EQ(e->visHeight, 17);
    fill_lines(h, 10);
    h.set_cursor(4 * 7 + 2);  // line 4 ("line n\n" is 7 bytes)
    EXPECT_EQ(e->offY, 4 * kLine);
}

TEST_F(EditorView, NothingMovesBeforeTheFirstPaint) {
    TeEdit h({.style = TES_AUTOSCROLL, .height = 120});
    mRedactor* e = h.ed();
    tvkTestLogClear();
    h.replace_all(te_numbered_lines(30, 50));
    h.set_cursor(h.count());
    EXPECT_FALSE(e->flags & VOR_TEF_PAINTED);
    EXPECT_EQ(e->offX, 0);
    EXPECT_EQ(e->offY, 0);
    EXPECT_EQ(count_events(TvkEv::ScrollWindow, h.edit), 0u);
    EXPECT_EQ(h.layout()->old_height, -1);
    // The first paint draws everything.
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "first-paint"));
    EXPECT_TRUE(e->flags & VOR_TEF_PAINTED);
    h.set_cursor(h.count());
    EXPECT_GT(e->offY, 0);
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "after-first-paint"));
}

// --- what moves and what is invalidated -----------------------------------------------------

TEST_F(EditorView, ALineAddedAboveTheEndSlidesTheLinesBelowIt) {
    TeEdit h({.height = 120});
    fill_lines(h, 5);
    tvkTestLogClear();
    h.replace(2 * 7, 0, "new\n");  // a line before line 2
    auto moves = tvkTestLogOf(TvkEv::ScrollWindow, h.edit);
    ASSERT_EQ(moves.size(), 1u) << log_text(h.edit);
    EXPECT_EQ(moves[0].a, 0);
    EXPECT_EQ(moves[0].b, 18);
    EXPECT_GE(moves[0].rc.top, 3 * kLine);  // below the re-laid line 2
    EXPECT_EQ(moves[0].rc.bottom, 120);
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "line-added"));

    tvkTestLogClear();
    h.replace(1 * 7, 2 * 7, "");  // two lines removed
    moves = tvkTestLogOf(TvkEv::ScrollWindow, h.edit);
    ASSERT_EQ(moves.size(), 1u) << log_text(h.edit);
    EXPECT_EQ(moves[0].b, -2 * kLine);
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "lines-removed"));
}

TEST_F(EditorView, ChangedRectanglesAreInvalidatedInsideTheViewOnly) {
    TeEdit h({.height = 120});
    fill_lines(h, 3);
    h.set_margins(RECT{10, 8, 10, 8});
    h.paint();
    tvkTestLogClear();
    h.replace(3, 0, "abc");  // inside line 0, same height
    RECT view = h.view_rect();
    auto inv = tvkTestLogOf(TvkEv::Invalidate, h.edit);
    ASSERT_FALSE(inv.empty());
    for (const TvkEvent& ev : inv) {
        EXPECT_GE(ev.rc.left, view.left) << tvkEventText(ev);
        EXPECT_GE(ev.rc.top, view.top) << tvkEventText(ev);
        EXPECT_LE(ev.rc.right, view.right) << tvkEventText(ev);
        EXPECT_LE(ev.rc.bottom, view.bottom) << tvkEventText(ev);
    }
    EXPECT_EQ(inv[0].rc.left, 10 + 3 * 8);  // from where the change starts
    EXPECT_EQ(inv[0].rc.top, 8);
    EXPECT_TRUE(h.layout()->dirty_area == nullptr || IsEmptyClipRgn(h.layout()->dirty_area));
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "margins-edit"));
}

TEST_F(EditorView, MarginsAreRepaintedWhenTheViewMoves) {
    TeEdit h({.style = TES_BASELINE, .height = 120});
    fill_lines(h, 20, 40);
    h.set_margins(RECT{6, 5, 7, 4});
    h.set_cursor(0);
    h.paint();
    tvkTestLogClear();
    vscroll(h, SB_LINEDOWN);
    EXPECT_EQ(h.ed()->offY, 18);
    RECT client{};
    GetClientRect(h.edit, &client);
    bool left = false, right = false;
    for (const TvkEvent& ev : tvkTestLogOf(TvkEv::Invalidate, h.edit)) {
        if (ev.rc.left == 0 && ev.rc.right == 6 && ev.rc.top == 0 && ev.rc.bottom == client.bottom) left = true;
        if (ev.rc.left == client.right - 7 && ev.rc.right == client.right) right = true;
    }
    EXPECT_TRUE(left) << log_text(h.edit);
    EXPECT_TRUE(right) << log_text(h.edit);
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "margins-vscroll"));
    hscroll(h, SB_LINERIGHT);
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "margins-hscroll"));
    h.replace(0, 0, "top\n");
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "margins-line-added"));
}

TEST_F(EditorView, TransparentControlsInvalidateInsteadOfMoving) {
    TeEdit h({.exStyle = HWS_EX_TRANSPARENT, .height = 120});
    fill_lines(h, 20, 40);
    mRedactor* e = h.ed();
    RECT view = h.view_rect();
    RECT client{};
    GetClientRect(h.edit, &client);

    tvkTestLogClear();
    vscroll(h, SB_LINEDOWN);  // one axis: the view rectangle
    EXPECT_EQ(e->offY, 18);
    EXPECT_EQ(count_events(TvkEv::ScrollWindow, h.edit), 0u);
    auto inv = tvkTestLogOf(TvkEv::Invalidate, h.edit);
    ASSERT_FALSE(inv.empty());
    EXPECT_EQ(inv[0].rc.left, view.left);
    EXPECT_EQ(inv[0].rc.bottom, view.bottom);

    tvkTestLogClear();
    h.set_cursor(h.count());  // both axes: the whole client area
    EXPECT_GT(e->offX, 0);
    EXPECT_EQ(count_events(TvkEv::ScrollWindow, h.edit), 0u);
    inv = tvkTestLogOf(TvkEv::Invalidate, h.edit);
    ASSERT_FALSE(inv.empty());
    EXPECT_EQ(inv[0].rc.right, client.right);
    EXPECT_EQ(inv[0].rc.bottom, client.bottom);

    tvkTestLogClear();
    h.set_cursor(0);
    h.replace(0, 0, "a\n");  // a height change: invalidated from the change down
    EXPECT_EQ(count_events(TvkEv::ScrollWindow, h.edit), 0u) << log_text(h.edit);
    EXPECT_EQ(h.layout()->old_height, -1);
}

// A window procedure in front of the control that says the background must
// be redrawn when scrolling.
WNDPROC g_control_proc = nullptr;
LRESULT front_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    if (message == TEM_MUSTUPDATEBKGND) return 1;
    return g_control_proc(hwnd, message, wParam, lParam);
}

TEST_F(EditorView, AWindowProcedureInFrontCanAskForRepaintingInsteadOfMoving) {
    TeEdit h({.height = 120});
    fill_lines(h, 20, 40);
    EXPECT_FALSE(texteditor_must_update_bkgnd(h.ed()));  // the control itself answers 0
    g_control_proc = SetWindowCallbackProc(h.edit, front_proc);
    EXPECT_TRUE(texteditor_must_update_bkgnd(h.ed()));
    tvkTestLogClear();
    vscroll(h, SB_LINEDOWN);
    hscroll(h, SB_LINERIGHT);
    EXPECT_EQ(count_events(TvkEv::ScrollWindow, h.edit), 0u);
    EXPECT_GE(count_events(TvkEv::Invalidate, h.edit), 2u);
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "front-proc-scroll"));
    SetWindowCallbackProc(h.edit, g_control_proc);
}

// --- size changes ----------------------------------------------------------------------------

TEST_F(EditorView, WrappedTextIsLaidOutAgainWhenTheWidthChanges) {
    TeEdit h({.style = TES_AUTOWRAP, .height = 120});
    h.replace_all(std::string(48, 'w'));  // 384 px: 24 characters a line at 200 px, 12 at 100
    h.paint();
    EXPECT_EQ(h.extent().cy, 2 * kLine);
    EXPECT_EQ(mRedactor_getMetrics(h.ed(), TEXTMETRICS_MAXWIDTH), 200);
    h.resize(100, 120);
    EXPECT_EQ(h.extent().cy, 4 * kLine);
    EXPECT_LE(h.extent().cx, 100);
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "rewrapped"));

    // Without wrapping the lines stay as they are.
    TeEdit plain({.height = 120});
    plain.replace_all(std::string(48, 'w'));
    plain.resize(100, 120);
    EXPECT_EQ(plain.extent().cy, kLine);
    EXPECT_EQ(mRedactor_getMetrics(plain.ed(), TEXTMETRICS_MAXWIDTH), 0x3FFFFFFF);
}

TEST_F(EditorView, WrappingWithAutomaticBarsSettlesWithoutLooping) {
    // Seven lines of 25 characters fill the 200 px width: the vertical bar
    // that appears narrows the view, every line wraps, and the bar stays.
    TeEdit h({.style = TES_AUTOWRAP | TES_AUTOSCROLL, .height = 120});
    std::string text;
    for (int i = 0; i < 6; ++i) text += std::string(25, 'a' + i) + "\n";
    h.replace_all(text);
    h.paint();
    mRedactor* e = h.ed();
    EXPECT_TRUE(bar(h, HSB_VERT).shown);
    EXPECT_FALSE(bar(h, HSB_HORZ).shown);
    EXPECT_EQ(e->visWidth, 188);
    EXPECT_EQ(h.extent().cy, 13 * kLine);  // six paragraphs of two lines, and the empty last line
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "wrap-auto"));
    // Removing most of the text hides the bar again and unwraps.
    h.replace_all("a");
    EXPECT_FALSE(bar(h, HSB_VERT).shown);
    EXPECT_EQ(e->visWidth, 200);
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "wrap-auto-fits"));
}

// --- the harness itself ---------------------------------------------------------------

TEST_F(EditorView, TheHarnessReportsPixelsThatOnlyAFullRepaintChanges) {
    TeEdit h({.height = 120});
    fill_lines(h, 5);
    ASSERT_TRUE(te_pixel_identity(h.top, h.edit, "harness-clean"));
    // Pixels drawn behind the control's back, with nothing invalidated: a
    // full repaint changes them, so the check must fail and name the box.
    HDC hdc = GetClientDC(h.edit);
    SetPixel(hdc, 150, 100, 0xFF0000);
    SetPixel(hdc, 152, 103, 0x00FF00);
    ReleaseDC(hdc);
    ::testing::AssertionResult r = te_pixel_identity(h.top, h.edit, "harness-dirty");
    EXPECT_FALSE(r);
    // Client (150, 100) is surface (154, 104): the control sits at (4, 4).
    EXPECT_NE(std::string(r.message()).find("(154, 104)-(157, 108)"), std::string::npos) << r.message();
    EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "harness-repaired"));

    // The text is really drawn: the first line's glyphs are not background.
    TeSnapshot shot = te_snapshot(h.top);
    int ink = 0;
    gal_pixel bk = GetWindowBkColor(h.edit);
    for (int y = 4; y < 4 + 16; ++y)
        for (int x = 4; x < 4 + 48; ++x) ink += shot.pixels[(size_t)y * shot.width + x] != bk;
    EXPECT_GT(ink, 20);
}

// --- a long session, checked pixel by pixel after every step ---------------------------

// Replays random steps against one control: text inserted and deleted above,
// inside and below the view, scrolling by bar, page and caret, resizing and
// margins. After every step the incremental repaint must equal a full one,
// and the view's invariants must hold.
class ViewSession {
public:
    ViewSession(DWORD style, unsigned seed, const char* font = "test", bool marks = false)
        : h_(TeEditOptions{.font = font, .style = style, .height = 120}), rng_(seed), seed_(seed), marks_(marks) {
        SetFocus(h_.edit);
        if (marks) h_.send(TEM_SETEXTENSIONS, TEX_INKMARGIN, TEX_INKMARGIN);
        h_.replace_all(te_numbered_lines(30, 3));
        // The text went into the buffer directly, which moves the caret to
        // its end but not the view: start from a state the invariants hold in.
        h_.set_cursor(0, false);
        h_.paint();
    }

    void run(int steps) {
        for (int i = 0; i < steps; ++i) {
            std::string what = step();
            std::string label = "seed" + std::to_string(seed_) + "-step" + std::to_string(i);
            ASSERT_TRUE(te_pixel_identity(h_.top, h_.edit, label)) << "after " << what;
            ASSERT_NO_FATAL_FAILURE(check_invariants(what + " (" + label + ")"));
        }
    }

private:
    int rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::string random_text() {
        static const char alphabet[] = "abcdefghij klmnopqrstuvwxyz ABCDEFGHIJ 0123456789\t\n\n";
        // Clusters of more than one character, whose pieces a selection or
        // an edit may split: marks, zero-width characters, conjuncts, emoji.
        static const char* const clusters[] = {
            "e\u0301", "a\u0308\u0323", "\u200B", "x\u200Dy", "\u0915\u094D\u0937\u093F",
            "\u0E01\u0E35\u0E48", "\U0001F44D\U0001F3FD", "\U0001F468\u200D\U0001F469", "\u0301",
        };
        std::string s;
        int n = rand(1, rand(0, 4) == 0 ? 120 : 24);
        for (int i = 0; i < n; ++i) {
            if (marks_ && rand(0, 3) == 0)
                s += clusters[rand(0, (int)(sizeof clusters / sizeof clusters[0]) - 1)];
            else
                s += alphabet[rand(0, (int)sizeof(alphabet) - 2)];
        }
        return s;
    }

    // A byte position in a band relative to the view: 0 above, 1 inside, 2 below.
    int position_near_view(int band) {
        mRedactor* e = h_.ed();
        int y = band == 0 ? e->offY - rand(1, 200) : band == 1 ? e->offY + rand(0, e->visHeight - 1)
                                                               : e->offY + e->visHeight + rand(0, 200);
        int x = rand(0, 300), lh = 0, index = 0;
        y = std::max(y, 0);
        TE_LCALL(e, getCharIndex, &x, &y, &lh, &index);
        return std::clamp(index, 0, h_.count());
    }

    std::string step() {
        mRedactor* e = h_.ed();
        followed_ = true;
        if (h_.count() > 4000) {
            h_.replace(0, h_.count() / 2, "");
            return "halving";
        }
        switch (rand(0, 11)) {
            case 0:
            case 1: {
                int band = rand(0, 2), at = position_near_view(band);
                std::string t = random_text();
                h_.replace(at, 0, t);
                return "insert " + std::to_string(t.size()) + " bytes at " + std::to_string(at) + " band " +
                       std::to_string(band);
            }
            case 2:
            case 3: {
                int band = rand(0, 2), at = position_near_view(band), n = rand(1, rand(0, 3) == 0 ? 200 : 12);
                n = std::min(n, h_.count() - at);
                h_.replace(at, n, rand(0, 3) == 0 ? random_text() : std::string());
                return "delete " + std::to_string(n) + " at " + std::to_string(at) + " band " + std::to_string(band);
            }
            case 4: {
                static const int codes[] = {SB_LINEDOWN, SB_LINEUP, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBTRACK};
                int code = codes[rand(0, 4)], pos = rand(0, 800);
                followed_ = false;
                vscroll(h_, code, pos);
                return "vscroll " + std::to_string(code) + " " + std::to_string(pos);
            }
            case 5: {
                static const int codes[] = {SB_LINELEFT, SB_LINERIGHT, SB_PAGELEFT, SB_PAGERIGHT, SB_THUMBPOSITION};
                int code = codes[rand(0, 4)], pos = rand(0, 400);
                followed_ = false;
                hscroll(h_, code, pos);
                return "hscroll " + std::to_string(code) + " " + std::to_string(pos);
            }
            case 6: {
                int code = rand(SB_PAGEUP, SB_PAGEDOWN);
                e->flags |= VOR_TEF_CURSORPAGEMOVE;
                vscroll(h_, code);
                return code == SB_PAGEUP ? "page up" : "page down";
            }
            case 7:
            case 8: {
                int chars = TE_LCALL(e, getCharPos, h_.count(), nullptr, nullptr, nullptr, FALSE);
                int t = rand(0, std::max(chars, 0));
                bool sel = rand(0, 2) == 0;
                h_.set_cursor(t, sel);
                return std::string(sel ? "select to " : "cursor to ") + std::to_string(t);
            }
            case 9: {
                int w = rand(60, 240), hh = rand(30, 150);
                h_.resize(w, hh);
                return "resize " + std::to_string(w) + "x" + std::to_string(hh);
            }
            case 10: {
                RECT m = rand(0, 2) == 0 ? RECT{} : RECT{rand(0, 12), rand(0, 10), rand(0, 12), rand(0, 10)};
                h_.force_margins_unclamped(m);
                return "margins";
            }
            default: {
                int lines = rand(0, 3) == 0 ? rand(0, 3) : rand(5, 60);
                h_.replace_all(te_numbered_lines(lines, rand(0, 40)));
                return "new text of " + std::to_string(lines) + " lines";
            }
        }
    }

    void check_invariants(const std::string& where) {
        mRedactor* e = h_.ed();
        mTextLayout* l = h_.layout();
        SIZE ext = h_.extent();
        SCOPED_TRACE(where);
        ASSERT_GE(e->offX, 0);
        ASSERT_GE(e->offY, 0);
        ASSERT_LE(e->offY, std::max(0, (int)ext.cy - e->visHeight));
        ASSERT_LE(e->offX, std::max(0, (int)ext.cx - e->visWidth + 1));
        ASSERT_EQ(l->old_height, -1);
        ASSERT_TRUE(!l->dirty_area || IsEmptyClipRgn(l->dirty_area));
        ASSERT_FALSE(e->flags & VOR_TEF_CURSORPAGEMOVE);
        // After anything but a scroll-bar scroll the moving end is in view
        // (its left edge and, when the line fits, the whole line).
        if (!followed_) return check_caret();
        ASSERT_GE(l->sel_begin_x, e->offX);
        ASSERT_LE(l->sel_begin_x, e->offX + e->visWidth);
        ASSERT_GE(l->sel_begin_y, e->offY);
        if (l->sel_begin_height < e->visHeight && ext.cy >= e->visHeight) {
            ASSERT_LE(l->sel_begin_y + l->sel_begin_height, e->offY + e->visHeight);
        }
        check_caret();
    }

    // A shown caret lies inside the view.
    void check_caret() {
        TVKCARETINFO c{};
        GetCaretInfo(h_.edit, &c);
        if (c.shown) {
            RECT v = h_.view_rect();
            ASSERT_GE(c.x, v.left);
            ASSERT_LE(c.x + c.w, v.right);
            ASSERT_GE(c.y, v.top);
            ASSERT_LE(c.y + c.h, v.bottom);
        }
    }

    TeEdit h_;
    bool followed_ = true;  // the last step brought the moving end into view
    std::mt19937 rng_;
    unsigned seed_;
    bool marks_;  // random text has clusters of several characters
};

struct SessionCase {
    const char* name;
    DWORD style;
    unsigned seed;
    const char* font = "test";
    bool marks = false;  // text with combining marks, zero-width characters, conjuncts and emoji
};

void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name << " (seed " << c.seed << ")"; }

class EditorViewSession : public EditorView, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(EditorViewSession, IncrementalRepaintsEqualFullRepaints) {
    const SessionCase& c = GetParam();
    SCOPED_TRACE(std::string("seed ") + std::to_string(c.seed));
    if (std::string(c.font) != "test") {
        PLOGFONT f = CreateLogFontByName(c.font, 16);
        if (!f) GTEST_SKIP() << "fontconfig has no " << c.font;
        DestroyLogFont(f);
    }
    ViewSession session(c.style, c.seed, c.font, c.marks);
    session.run(150);
}

INSTANTIATE_TEST_SUITE_P(Styles, EditorViewSession,
                         ::testing::Values(SessionCase{"plain_bars", HWS_VSCROLL | HWS_HSCROLL, 1},
                                           SessionCase{"wrap_auto", TES_AUTOWRAP | TES_AUTOSCROLL, 2},
                                           SessionCase{"auto", TES_AUTOSCROLL, 3},
                                           SessionCase{"wrap_never", TES_AUTOWRAP, 4},
                                           SessionCase{"plain_never", 0, 5},
                                           SessionCase{"baseline_auto", TES_BASELINE | TES_AUTOSCROLL, 6},
                                           SessionCase{"marks_sans", HWS_VSCROLL | HWS_HSCROLL, 7, "DejaVu Sans", true},
                                           SessionCase{"marks_mono_wrap", TES_AUTOWRAP | TES_AUTOSCROLL, 9,
                                                       "DejaVu Sans Mono", true}),
                         [](const ::testing::TestParamInfo<SessionCase>& i) { return std::string(i.param.name); });

}  // namespace
