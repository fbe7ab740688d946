// A wrapped text that overflows a view whose vertical bar comes and goes
// (the automatic scroll-bar mode) is laid out at the width the view has once
// the bar is in, before the bar appears. The control must end up exactly as
// the other way round (laid out at the full width, then the bar shown, the
// view narrowed and the text laid out again) would leave it: the same lines,
// view, bars, caret and pixels. The other way is taken by inserting the text
// into an empty control (an insertion is laid out before the view changes),
// then putting the caret at the start as HM_SETTEXT does.
//
// Test fonts: 8 px per single-byte character, 16 px per multi-byte one; a
// line is 18 px.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/editor_fixture.h"
#include "support/layout_reference.h"
#include "support/pixel_identity.h"

namespace {

class BarLayout : public ::testing::Test {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
};

// The visual lines as (bytes, characters, ends with a line return).
std::vector<std::tuple<int, int, bool>> keys(const TeEdit& h) {
    std::vector<std::tuple<int, int, bool>> v;
    for (const te_ref_line& l : te_ref_lines(h.layout())) v.emplace_back(l.str_count, l.text_count, l.lr);
    return v;
}

TVKSCROLLBARINFO bar(const TeEdit& h, int which) {
    TVKSCROLLBARINFO info{};
    GetScrollBarState(h.edit, which, &info);
    return info;
}

// Everything the two ways must agree on; pixels after both are painted.
void expect_same(TeEdit& a, TeEdit& b, const std::string& label) {
    SCOPED_TRACE(label);
    ASSERT_EQ(a.content(), b.content());
    EXPECT_EQ(keys(a), keys(b));
    EXPECT_EQ(a.extent().cx, b.extent().cx);
    EXPECT_EQ(a.extent().cy, b.extent().cy);
    mRedactor *ea = a.ed(), *eb = b.ed();
    EXPECT_EQ(ea->visWidth, eb->visWidth);
    EXPECT_EQ(ea->visHeight, eb->visHeight);
    EXPECT_EQ(ea->offX, eb->offX);
    EXPECT_EQ(ea->offY, eb->offY);
    EXPECT_EQ(a.sel(), b.sel());
    for (int which : {HSB_VERT, HSB_HORZ}) {
        TVKSCROLLBARINFO x = bar(a, which), y = bar(b, which);
        EXPECT_EQ(x.shown, y.shown) << "bar " << which;
        EXPECT_EQ(x.enabled, y.enabled) << "bar " << which;
        EXPECT_EQ(x.nMin, y.nMin) << "bar " << which;
        EXPECT_EQ(x.nMax, y.nMax) << "bar " << which;
        EXPECT_EQ(x.nPage, y.nPage) << "bar " << which;
        EXPECT_EQ(x.nPos, y.nPos) << "bar " << which;
    }
    a.paint();
    b.paint();
    EXPECT_TRUE(te_same_snapshots(te_snapshot(a.top), te_snapshot(b.top), "bar-layout", "set", "inserted", label.c_str()));
}

// The text laid out at the full width first, then again when the bar appears.
void insert_then_top(TeEdit& b, const std::string& text) {
    b.send(TEM_INSERTTEXT, text.size(), text.c_str());
    b.send(TEM_SETCARETPOS, 0, 0);
}

struct Case {
    const char* name;
    const char* font;
    int width, height;
    RECT margins;
    std::string text;
};

std::string lines(int n, const std::string& each) {
    std::string s;
    for (int i = 0; i < n; ++i) s += each + std::to_string(i) + "\n";
    return s;
}

std::string repeat(int n, const std::string& each) {
    std::string s;
    for (int i = 0; i < n; ++i) s += each;
    return s;
}

const Case k_cases[] = {
    {"many short paragraphs", "test", 200, 100, {0, 0, 0, 0}, lines(40, "line ")},
    // 23 characters fit 184 px; 22 once the bar takes 12.
    {"a line that only the bar breaks", "test", 200, 100, {0, 0, 0, 0}, lines(30, "abcdefghijklmnopqrstu ")},
    {"margins", "test", 200, 100, {5, 3, 7, 2}, lines(30, "margins and wrapping ")},
    {"multi-byte", "test-utf8", 150, 90, {0, 0, 0, 0}, lines(20, "\xE4\xB8\xAD\xE6\x96\x87 text \xC3\xA9 ")},
    {"narrower than a character once the bar is in", "test", 18, 60, {0, 0, 0, 0}, lines(10, "ab")},
    // Too few paragraphs to be sure in advance: the layout at the full width
    // stops once its lines overflow the view, and starts again narrowed.
    {"one long paragraph", "test", 200, 60, {0, 0, 0, 0}, std::string(600, 'w')},
    {"a few long paragraphs", "test", 200, 100, {0, 0, 0, 0}, lines(2, std::string(300, 'p') + " words ")},
    {"long multi-byte paragraph", "test-gbk", 150, 90, {0, 3, 0, 2}, std::string(400, 'a') + repeat(60, "\xB0\xA1 ")},
    {"long paragraph in DejaVu Sans", "DejaVu Sans", 200, 100, {0, 0, 0, 0}, repeat(40, "word e\xCC\x81 ")},
    // 5 lines of 23 characters fill 90 px; only the empty last line overflows.
    {"filled by wrapping, overflowing by the last line", "test", 200, 90, {0, 0, 0, 0}, std::string(23 * 5, 'f') + "\n"},
    {"a long paragraph that fits", "test", 200, 100, {0, 0, 0, 0}, std::string(23 * 5, 'f')},
    {"fits", "test", 200, 100, {0, 0, 0, 0}, lines(3, "short ")},
};

TEST_F(BarLayout, SetTextEndsAsTheLayoutAfterTheBar) {
    for (const Case& c : k_cases) {
        TeEditOptions o{.font = c.font, .style = TES_AUTOWRAP | TES_AUTOSCROLL, .width = c.width, .height = c.height};
        TeEdit a(o), b(o);
        a.set_margins(c.margins);
        b.set_margins(c.margins);
        a.notes();
        a.set_text(c.text);
        EXPECT_EQ(a.notes(), std::vector<int>{TEN_UPDATE}) << c.name;
        insert_then_top(b, c.text);
        expect_same(a, b, c.name);
        // A second text on the control whose bar is in, and back to nothing.
        a.set_text(c.text + c.text);
        b.send(TEM_SELECTALL);
        b.send(HM_CHAR, '\b');
        insert_then_top(b, c.text + c.text);
        expect_same(a, b, std::string(c.name) + ", again");
    }
}

// With word wrap, spaces at the end of a line hang past the width: the text
// below breaks into many lines by characters but fits the view in three by
// words, so the layout at the full width must not stop as if it overflowed.
// The long-word cases break by characters under word wrap too.
TEST_F(BarLayout, WordWrapOverflowsAsItsOwnLinesDo) {
    const std::string hanging = repeat(2, std::string(21, 'a') + std::string(30, ' ')) + std::string(21, 'a');
    const std::string overflowing = repeat(4, std::string(21, 'a') + std::string(30, ' '));
    for (const std::string& text : {hanging, overflowing, std::string(600, 'w')}) {
        SCOPED_TRACE(text.size());
        TeEditOptions o{.style = TES_AUTOWRAP | TES_AUTOSCROLL, .width = 200, .height = 60};
        TeEdit a(o), b(o);
        for (TeEdit* h : {&a, &b}) h->send(TEM_SETEXTENSIONS, TEX_WORDWRAP | TEX_CLUSTERS, TEX_WORDWRAP | TEX_CLUSTERS);
        a.set_text(text);
        insert_then_top(b, text);
        expect_same(a, b, "word wrap");
    }
}

TEST_F(BarLayout, ResizeAndFontChangeEndAsTheLayoutAfterTheBar) {
    // Twelve paragraphs of two lines each, and two long paragraphs of six
    // lines each (too few line returns to tell): both fit 300 px.
    for (const std::string& text : {lines(12, "resized paragraph "), lines(2, repeat(8, "resized paragraph "))}) {
        SCOPED_TRACE(text.substr(0, 40));
        // Both top-level windows are made for the smaller control, so that
        // their surfaces compare.
        TeEditOptions o{.style = TES_AUTOWRAP | TES_AUTOSCROLL, .width = 200, .height = 120};
        TeEdit a(o), b(o);
        a.resize(200, 300);
        a.set_text(text);
        ASSERT_FALSE(bar(a, HSB_VERT).shown);
        a.resize(200, 120);
        insert_then_top(b, text);
        expect_same(a, b, "resized");

        // A larger font: the paragraphs no longer fit.
        PLOGFONT big = CreateLogFontByName("DejaVu Sans", 30);
        ASSERT_NE(big, nullptr);
        TeEdit c(o), d(o);
        c.set_text(text.substr(0, 60));
        ASSERT_FALSE(bar(c, HSB_VERT).shown);
        c.set_text(text);
        c.resize(200, 400);  // nothing overflows 400 px yet...
        ASSERT_FALSE(bar(c, HSB_VERT).shown);
        SetWindowFont(c.edit, big);  // ...but in the larger font it does
        d.resize(200, 400);
        SetWindowFont(d.edit, big);
        insert_then_top(d, text);
        expect_same(c, d, "font changed");
        SetWindowFont(c.edit, GetSystemFont());
        SetWindowFont(d.edit, GetSystemFont());
        DestroyLogFont(big);
    }
}

}  // namespace
