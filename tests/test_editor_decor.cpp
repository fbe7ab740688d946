// Ruled lines (TES_BASELINE), checked on the real pixels of the host surface:
// a dotted line in the bottom row of every visual line, below its text, then
// under empty lines of the default height down to the view's bottom; none
// under a title's lines but its last, where the rule starts at the title's end.
//
// Test font: glyphs fill rows 0..15 of an 18 px line, so a line's rule row
// (its 18th) is free of text.
#include <gtest/gtest.h>

#include "support/pixel_identity.h"
#include "support/editor_fixture.h"

namespace {

constexpr int kLine = 18;

class EditorDecor : public ::testing::Test {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
};

// One client row as a string: '.' background, '#' anything else.
std::string row(const TeEdit& h, int y, int from = 0, int to = -1) {
    gal_pixel bk = GetWindowBkColor(h.edit);
    RECT rc;
    GetClientRect(h.edit, &rc);
    if (to < 0) to = rc.right;
    std::string s;
    for (int x = from; x < to; ++x) s += tvkGetClientPixel(h.edit, x, y) == bk ? '.' : '#';
    return s;
}

std::string dots(int n, int phase = 0) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i + phase) % 2 == 0 ? '#' : '.';
    return s;
}

int ink(const TeEdit& h, int y0, int y1, int x0, int x1) {
    gal_pixel bk = GetWindowBkColor(h.edit);
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += tvkGetClientPixel(h.edit, x, y) != bk;
    return n;
}

void save(const TeEdit& h, const char* name) {
    std::string path = te_artifact_dir() + "/" + name + ".png";
    EXPECT_TRUE(tvkSaveWindowPNG(h.top, path.c_str(), FALSE)) << path;
}

TEST_F(EditorDecor, RulesUnderEveryLineAndBelowTheText) {
    TeEdit h({.style = TES_BASELINE, .height = 120});
    h.set_text("ab\ncd");
    h.paint();
    save(h, "decor-ruled");
    // Two text lines, then empty lines of the default height (font size + 2).
    for (int line = 0; line < 6; ++line) {
        SCOPED_TRACE(testing::Message() << "line " << line);
        int top = line * kLine;
        EXPECT_EQ(row(h, top + kLine - 1), dots(200));
        EXPECT_EQ(row(h, top + kLine - 2), std::string(200, '.'));
    }
    // The text lies above its rule.
    EXPECT_GT(ink(h, 0, 16, 0, 16), 20);
    EXPECT_GT(ink(h, kLine, kLine + 16, 0, 16), 20);
    // The empty line that would end below the view gets none.
    EXPECT_EQ(row(h, 6 * kLine + 10), std::string(200, '.'));
}

TEST_F(EditorDecor, NothingWithoutTheStyle) {
    TeEdit h({.height = 120});
    h.set_text("ab\ncd");
    h.paint();
    for (int line = 0; line < 6; ++line) EXPECT_EQ(row(h, line * kLine + kLine - 1), std::string(200, '.'));
    mRedactor* e = h.ed();
    EXPECT_FALSE(klass(e)->needLineDecorative(e));
    HDC hdc = GetClientDC(h.edit);
    TextEditorDrawLinesDecorative(e, hdc, 0, 0, 200, 120);
    ReleaseDC(hdc);
    EXPECT_EQ(row(h, kLine - 1), std::string(200, '.'));
}

TEST_F(EditorDecor, EmptyControlIsRuledOverTheWholeView) {
    TeEdit h({.style = TES_BASELINE, .height = 120});
    h.paint();
    mRedactor* e = h.ed();
    EXPECT_EQ(klass(e)->needLineDecorative(e), (BOOL)TES_BASELINE);
    for (int y = kLine - 1; y < 120; y += kLine) EXPECT_EQ(row(h, y), dots(200)) << y;
}

TEST_F(EditorDecor, TitleLinesAreNotRuledButItsLastFromTheTitlesEnd) {
    // 36 px: four characters to a line; the title ends after two characters
    // of its third line.
    TeEdit h({.style = TES_BASELINE | TES_TITLE | TES_AUTOWRAP, .width = 36, .height = 120});
    h.set_text("xyz");
    h.set_title("abcdefghij");
    h.paint();
    save(h, "decor-title");
    mRedactor* e = h.ed();
    ASSERT_EQ(e->title_y, 2 * kLine);
    ASSERT_EQ(e->title_x, 16);
    EXPECT_EQ(row(h, kLine - 1), std::string(36, '.'));
    EXPECT_EQ(row(h, 2 * kLine - 1), std::string(36, '.'));
    EXPECT_EQ(row(h, 3 * kLine - 1), std::string(16, '.') + dots(20));
    EXPECT_EQ(row(h, 4 * kLine - 1), dots(36));
}

TEST_F(EditorDecor, MarginsAndScrollingKeepRulesInsideTheView) {
    TeEdit h({.style = TES_BASELINE | HWS_VSCROLL | HWS_HSCROLL, .height = 120});
    RECT m{10, 7, 5, 5};  // an odd view width
    h.send(TEM_SETMARGINS, 0, &m);
    std::string text;
    for (int i = 0; i < 20; ++i) text += std::string(40, 'a') + "\n";
    h.set_text(text);
    h.paint();
    mRedactor* e = h.ed();
    RECT view;
    texteditor_get_view_rect(e, &view);
    // Scroll by an odd number of pixels both ways: the dots stay on even
    // content columns and no dot falls outside the view.
    e->offX = 3;
    e->offY = 5;
    InvalidateRect(h.edit, nullptr, TRUE);
    h.paint();
    save(h, "decor-scrolled");
    for (int y = 0; y < view.bottom + e->margins.bottom; ++y) {
        std::string r = row(h, y);
        bool ruled = r.find('#', (size_t)view.left) != std::string::npos &&
                     r.substr((size_t)view.left) == dots(view.right - view.left, 1) +
                                                        std::string(r.size() - (size_t)view.right, '.');
        int content_y = y - view.top + e->offY;
        bool bottom_row = y >= view.top && y < view.bottom && (content_y + 1) % kLine == 0;
        if (bottom_row) {
            EXPECT_TRUE(ruled) << "row " << y << ": " << r;
        } else {
            EXPECT_EQ(r.substr(0, (size_t)view.left), std::string((size_t)view.left, '.')) << y;
            EXPECT_EQ(r.substr((size_t)view.right), std::string(r.size() - (size_t)view.right, '.')) << y;
        }
    }
}

TEST_F(EditorDecor, LineOutsideTheViewAndZeroSizeRequests) {
    TeEdit h({.style = TES_BASELINE, .height = 120});
    RECT m{0, 10, 0, 0};
    h.send(TEM_SETMARGINS, 0, &m);
    mRedactor* e = h.ed();
    HDC hdc = GetClientDC(h.edit);
    SetDCAttr(hdc, HDCA_BRUSHCOLOR, GetWindowBkColor(h.edit));
    FillBox(hdc, 0, 0, 200, 120);
    // A line partly scrolled out at the top: its bottom row (7) is above the view.
    klass(e)->lineDecorative(e, 0, -20, 200, 18, 0, hdc);
    EXPECT_EQ(ink(h, 0, 120, 0, 200), 0);
    // Width or height 0: the view's size is used.
    TextEditorDrawLinesDecorative(e, hdc, 0, 0, 0, 0);
    ReleaseDC(hdc);
    EXPECT_EQ(row(h, 10 + kLine - 1), dots(200));
    EXPECT_EQ(row(h, 10 + 5 * kLine - 1), dots(200));
    EXPECT_EQ(row(h, 10 + 5 * kLine), std::string(200, '.'));
}

TEST_F(EditorDecor, IncrementalRepaintsMatchFullOnesWithRules) {
    TeEdit h({.style = TES_BASELINE | TES_AUTOSCROLL, .height = 120});
    SetFocus(h.edit);
    h.set_text(te_numbered_lines(30, 30));
    mRedactor* e = h.ed();
    // Odd steps, so that the view moves by odd numbers of pixels.
    klass(e)->base.setProperty(&e->base, VORP_TE_SCROLL_HSTEP, 7);
    klass(e)->base.setProperty(&e->base, VORP_TE_SCROLL_VSTEP, 5);
    h.paint();
    for (int i = 0; i < 12; ++i) {
        h.send(HM_HSCROLL, i % 3 ? SB_LINERIGHT : SB_LINELEFT, 0);
        h.send(HM_VSCROLL, i % 3 ? SB_LINEDOWN : SB_LINEUP, 0);
        EXPECT_TRUE(te_pixel_identity(h.top, h.edit, "decor-step" + std::to_string(i)));
    }
}

}  // namespace
