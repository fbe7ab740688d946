// The editor's numbered properties through setProperty / getProperty and the
// messages that use them: read-only state, scroll mode, scroll steps, text
// limit, margins, and the line and paragraph counts.
#include <gtest/gtest.h>

#include "support/editor_fixture.h"

namespace {

class EditorProps : public ::testing::Test {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
};

// Both helpers call through the editor's own method table and hand over the value as a DWORD_PTR,
// so a test can pass values wider than an int, as the scroll mode test does.
BOOL set(mRedactor* e, int id, DWORD_PTR v) { return klass(e)->base.setProperty(&e->base, id, v); }
DWORD_PTR get(mRedactor* e, int id) { return klass(e)->base.getProperty(&e->base, id); }
// Counts the alerts in the host's log so far; a test takes the number first and checks how far it
// grew.
int pings() { return (int)tvkTestLogOf(TvkEv::Ping).size(); }

TEST_F(EditorProps, IdsOutsideTheTableAndReadOnlyCounts) {
    TeEdit h({.height = 120});
    mRedactor* e = h.ed();
    // Reading tells the two sides of the table apart: ids from VORP_TE_MAX up answer -1, while
    // zero and negative ids answer 0. Writing answers FALSE on both sides.
    EXPECT_EQ(get(e, VORP_TE_MAX), (DWORD_PTR)-1);
    EXPECT_EQ((int)get(e, 9), -1);
    EXPECT_EQ((int)get(e, 0x7FFFFFFF), -1);
    EXPECT_EQ(get(e, 0), 0u);
    EXPECT_EQ(get(e, -5), 0u);
    EXPECT_FALSE(set(e, VORP_TE_MAX, 1));
    EXPECT_FALSE(set(e, 0, 1));
    EXPECT_FALSE(set(e, INT_MIN, 1));
    EXPECT_FALSE(set(e, VORP_TE_LINECOUNT, 5));
    EXPECT_FALSE(set(e, VORP_TE_PARAGRAPHCOUNT, 5));
    // The method comes from a live editor's table and only the object argument is null: writing
    // then answers FALSE and reading -1.
    EXPECT_FALSE(klass(e)->base.setProperty(nullptr, VORP_TE_READONLY, 1));
    EXPECT_EQ(klass(e)->base.getProperty(nullptr, VORP_TE_READONLY), (DWORD_PTR)-1);
    h.set_text("ab\ncd\n");
    // Two line returns make three paragraphs, the last one empty, and without wrapping each
    // paragraph is one line.
    EXPECT_EQ(get(e, VORP_TE_LINECOUNT), 3u);
    EXPECT_EQ(get(e, VORP_TE_PARAGRAPHCOUNT), 3u);
}

TEST_F(EditorProps, ReadOnlyLivesInTheWindowStyle) {
    TeEdit h({.height = 120});
    mRedactor* e = h.ed();
    EXPECT_EQ(get(e, VORP_TE_READONLY), 0u);
    // A nonzero wParam switches the state on; 7 shows that the value itself is not stored, since
    // the property answers the style bit.
    EXPECT_EQ(h.send(TEM_SETREADONLY, 7, 0), 1);
    EXPECT_TRUE(GetWindowStyle(h.edit) & TES_READONLY);
    EXPECT_EQ(get(e, VORP_TE_READONLY), (DWORD_PTR)TES_READONLY);  // the bit, not 1
    EXPECT_EQ(h.send(HM_WANTINPUT), 0);
    EXPECT_EQ(h.send(TEM_SETREADONLY, 0, 0), 1);
    EXPECT_EQ(get(e, VORP_TE_READONLY), 0u);
}

TEST_F(EditorProps, ScrollModeIsStoredMirroredAndAnswered) {
    TeEdit h({.height = 120});
    mRedactor* e = h.ed();
    EXPECT_EQ(get(e, VORP_TE_SCROLL_MODE), (DWORD_PTR)VOR_TEF_SCROLLBAR_NEVER);
    // FALSE also means that nothing changed, so a caller can't take it as proof of a bad mode.
    EXPECT_FALSE(set(e, VORP_TE_SCROLL_MODE, VOR_TEF_SCROLLBAR_NEVER));  // unchanged
    EXPECT_FALSE(set(e, VORP_TE_SCROLL_MODE, 3));
    EXPECT_FALSE(set(e, VORP_TE_SCROLL_MODE, (DWORD_PTR)-1));
    // The low 32 bits of this value are zero, so a range check made after narrowing it to an int
    // would accept it.
    EXPECT_FALSE(set(e, VORP_TE_SCROLL_MODE, (DWORD_PTR)1 << 32));  // not mode 0 in disguise
    EXPECT_EQ(e->scrollBarMode, VOR_TEF_SCROLLBAR_NEVER);

    EXPECT_TRUE(set(e, VORP_TE_SCROLL_MODE, VOR_TEF_SCROLLBAR_AUTO));
    EXPECT_EQ(GetWindowStyle(h.edit) & (TES_AUTOSCROLL | HWS_HSCROLL | HWS_VSCROLL),
              TES_AUTOSCROLL | HWS_HSCROLL | HWS_VSCROLL);
    EXPECT_EQ(get(e, VORP_TE_SCROLL_MODE), (DWORD_PTR)VOR_TEF_SCROLLBAR_AUTO);

    EXPECT_TRUE(set(e, VORP_TE_SCROLL_MODE, VOR_TEF_SCROLLBAR_ALWAYS));
    EXPECT_EQ(GetWindowStyle(h.edit) & (TES_AUTOSCROLL | HWS_HSCROLL | HWS_VSCROLL), HWS_HSCROLL | HWS_VSCROLL);
    TVKSCROLLBARINFO bar{};
    GetScrollBarState(h.edit, HSB_VERT, &bar);
    EXPECT_TRUE(bar.shown);  // the bars were updated

    EXPECT_TRUE(set(e, VORP_TE_SCROLL_MODE, VOR_TEF_SCROLLBAR_NEVER));
    // Never: only the auto bits go; the host's bar bits stay.
    EXPECT_EQ(GetWindowStyle(h.edit) & (TES_AUTOSCROLL | HWS_HSCROLL | HWS_VSCROLL), HWS_HSCROLL | HWS_VSCROLL);
    EXPECT_EQ(get(e, VORP_TE_SCROLL_MODE), (DWORD_PTR)VOR_TEF_SCROLLBAR_NEVER);
}

TEST_F(EditorProps, ScrollStepsTakeAnyValue) {
    TeEdit h({.height = 120});
    mRedactor* e = h.ed();
    EXPECT_EQ(get(e, VORP_TE_SCROLL_HSTEP), 18u);
    EXPECT_EQ(get(e, VORP_TE_SCROLL_VSTEP), 18u);
    // 0xFFFFFFFF must come back as the same unsigned number; sign extension on the way would turn
    // it into a 64-bit -1 and fail the comparison.
    for (DWORD v : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        EXPECT_TRUE(set(e, VORP_TE_SCROLL_HSTEP, v));
        EXPECT_TRUE(set(e, VORP_TE_SCROLL_VSTEP, v));
        EXPECT_EQ(get(e, VORP_TE_SCROLL_HSTEP), v);
        EXPECT_EQ(get(e, VORP_TE_SCROLL_VSTEP), v);
    }
}

TEST_F(EditorProps, TextLimitBelowTheTextIsRefusedWithAnAlert) {
    TeEdit h({.style = TES_TITLE, .height = 120});
    h.set_text("hello");
    h.set_title("Title: ");  // not counted
    mRedactor* e = h.ed();
    EXPECT_EQ(h.send(TEM_GETTEXTLIMIT), -1);
    int before = pings();
    EXPECT_EQ(h.send(TEM_SETTEXTLIMIT, 3, 0), -1);
    EXPECT_EQ(pings(), before + 1);
    EXPECT_EQ(h.send(TEM_GETTEXTLIMIT), -1);
    // The limit may equal the text's length: "hello" has five characters. Had the seven characters
    // of the title counted, 5 would have been refused like 3 was.
    EXPECT_EQ(h.send(TEM_SETTEXTLIMIT, 5, 0), 0);
    EXPECT_EQ(h.send(TEM_GETTEXTLIMIT), 5);
    EXPECT_EQ((int)get(e, VORP_TE_TEXTLIMIT), 5);
    // A negative limit takes the limit away and is read back as -1, whatever number was sent.
    EXPECT_EQ(h.send(TEM_SETTEXTLIMIT, (WPARAM)-7, 0), 0);
    EXPECT_EQ(h.send(TEM_GETTEXTLIMIT), -1);
    EXPECT_EQ((int)get(e, VORP_TE_TEXTLIMIT), -1);
    EXPECT_EQ(h.send(TEM_SETTEXTLIMIT, 0x80000000u, 0), 0);  // negative as an int
    EXPECT_EQ(h.send(TEM_GETTEXTLIMIT), -1);
    EXPECT_EQ(pings(), before + 1);
}

TEST_F(EditorProps, MarginsAreLimitedByTheClientArea) {
    TeEdit h({.width = 100, .height = 60});
    mRedactor* e = h.ed();
    struct Case {
        RECT in, out;
    } cases[] = {
        {{60, 40, -3, 29}, {45, 25, 0, 29}},
        {{30, 30, 30, 30}, {30, 25, 30, 25}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{INT_MIN, INT_MAX, INT_MAX, INT_MIN}, {0, 25, 45, 0}},
    };
    // In a client area of 100 by 60 each side is limited by itself, left and right to 45, top and
    // bottom to 25, and negative sides become 0. So 60, 40, -3, 29 is stored as 45, 25, 0, 29.
    for (const Case& c : cases) {
        RECT in = c.in;
        EXPECT_EQ(h.send(TEM_SETMARGINS, 0, &in), 1);
        RECT got{-1, -1, -1, -1};
        EXPECT_EQ(h.send(TEM_GETMARGINS, 0, &got), 0);
        EXPECT_EQ(got.left, c.out.left);
        EXPECT_EQ(got.top, c.out.top);
        EXPECT_EQ(got.right, c.out.right);
        EXPECT_EQ(got.bottom, c.out.bottom);
        // The first case leaves 100 - 45 - 0 = 55 pixels. The floor of 9 isn't reached here, as
        // two sides at their limit still leave 10.
        EXPECT_EQ(e->visWidth, std::max(100 - got.left - got.right, 9));
    }
    // Setting refuses a null rectangle with 0, but reading answers 0 with or without one, so only
    // the filled rectangle shows that reading worked.
    EXPECT_EQ(h.send(TEM_SETMARGINS, 0, 0), 0);
    EXPECT_EQ(h.send(TEM_GETMARGINS, 0, 0), 0);
    // The answer is the editor's own rectangle.
    RECT* m = reinterpret_cast<RECT*>(get(e, VORP_TE_MARGINRECT));
    ASSERT_EQ(m, &e->margins);
    // A write through this pointer skips the limits applied by TEM_SETMARGINS: 99 stays 99.
    m->left = 99;
    EXPECT_EQ(e->margins.left, 99);
}

TEST_F(EditorProps, MarginsInvalidateTheWholeClientArea) {
    TeEdit h({.height = 120});
    h.paint();
    // Clearing the log after the first paint leaves only what the margin change invalidates.
    tvkTestLogClear();
    RECT in{4, 4, 4, 4};
    h.send(TEM_SETMARGINS, 0, &in);
    // One single invalidation has to cover the whole 200 by 120 area with its flag set; several
    // partial ones don't add up to a pass.
    bool whole = false;
    for (const TvkEvent& ev : tvkTestLogOf(TvkEv::Invalidate, h.edit))
        whole |= ev.rc.left == 0 && ev.rc.top == 0 && ev.rc.right == 200 && ev.rc.bottom == 120 && ev.flag;
    EXPECT_TRUE(whole);
}

}  // namespace
