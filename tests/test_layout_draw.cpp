// Drawing the visible lines on real pixels of a host surface, the line
// enumeration for decorations, the text's size and line heights.
//
// The fixture's context draws normal text black on the white window
// (transparent) and selected text white on an opaque 0x000080 background. A
// test-font glyph is a frame inset by one pixel in its cell, so a cell reads
// as normal ('N': frame black, background white), selected ('S': frame white,
// background selection colour) or blank ('.').
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/layout_fixture.h"
#include "tolvik/tvkbackend.h"

namespace {

const gal_pixel kWhite = 0xFFFFFF, kBlack = 0x000000, kSelBack = 0x000080;

class Canvas {
   public:
    explicit Canvas(TestLayoutContext* ctx) : hdc_(GetClientDC(ctx->hwnd)) {
        SelectFont(hdc_, ctx->font);
        SetDCAttr(hdc_, HDCA_BRUSHCOLOR, kWhite);
        FillBox(hdc_, 0, 0, 640, 480);
    }
    ~Canvas() { ReleaseDC(hdc_); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    HDC hdc() const { return hdc_; }
    gal_pixel at(int x, int y) const { return GetPixel(hdc_, x, y); }

    // The cells of width `w` from x = 0 of the line whose top is at `top`,
    // read on the row top + 2 (inside the frame's side columns).
    std::string cells(int top, int n, int w = 8) const {
        std::string s;
        for (int i = 0; i < n; ++i) {
            gal_pixel back = at(i * w, top + 2), frame = at(i * w + 1, top + 2);
            if (back == kWhite && frame == kBlack)
                s += 'N';
            else if (back == kSelBack && frame == kWhite)
                s += 'S';
            else if (back == kWhite && frame == kWhite)
                s += '.';
            else
                s += '?';
        }
        return s;
    }

   private:
    HDC hdc_;
};

// "abcd\nefgh\nijkl\n": three lines of four 8-pixel cells, 18 pixels apart.
class Drawing : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_TRUE(p.ok());
        p.set_text("abcd\nefgh\nijkl\n");
    }
    void select(int cursor, int sel) {
        mTextLayout_setCursor(p.layout, cursor, FALSE);
        mTextLayout_setCursor(p.layout, sel, TRUE);
    }
    void draw(Canvas& c, int x, int y, int height) { mTextLayout_draw(p.layout, c.hdc(), x, y, 640, height); }
    LayoutPair p;
};

TEST_F(Drawing, WithoutSelection) {
    Canvas c(p.ctx);
    int setups = p.ctx->setup_calls;
    draw(c, 0, 0, 480);
    EXPECT_EQ(c.cells(0, 5), "NNNN.");
    EXPECT_EQ(c.cells(18, 5), "NNNN.");
    EXPECT_EQ(c.cells(36, 5), "NNNN.");
    EXPECT_EQ(c.cells(54, 5), ".....");
    EXPECT_EQ(c.at(3, 17), kWhite);  // the line spacing stays background
    EXPECT_EQ(p.ctx->setup_calls, setups + 1);
    EXPECT_EQ(p.ctx->begin_selection_calls, 0);
    EXPECT_EQ(p.ctx->pos_calls, 3);  // one piece per line
    EXPECT_EQ(p.ctx->dc_taken, p.ctx->dc_released);
}

TEST_F(Drawing, SelectionInsideOneLineIsDrawnInThreePieces) {
    select(1, 3);
    Canvas c(p.ctx);
    draw(c, 0, 0, 480);
    EXPECT_EQ(c.cells(0, 5), "NSSN.");
    EXPECT_EQ(c.cells(18, 5), "NNNN.");
    EXPECT_EQ(p.ctx->begin_selection_calls, 1);
    EXPECT_EQ(p.ctx->end_selection_calls, 1);
    EXPECT_EQ(p.ctx->pos_calls, 5);  // three pieces on line 0, then lines 1 and 2
}

TEST_F(Drawing, SelectionAcrossLinesAndFromTheStart) {
    struct {
        int cursor, sel;
        const char* rows[3];
    } cases[] = {
        {7, 12, {"NNNN", "NNSS", "SSNN"}},
        {12, 7, {"NNNN", "NNSS", "SSNN"}},
        {0, 2, {"SSNN", "NNNN", "NNNN"}},   // a limit of 0 draws nothing in the first pass
        {3, 15, {"NNNS", "SSSS", "SSSS"}},  // to the end of the text
    };
    for (auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.cursor) + ".." + std::to_string(k.sel));
        select(k.cursor, k.sel);
        Canvas c(p.ctx);
        draw(c, 0, 0, 480);
        for (int r = 0; r < 3; ++r) EXPECT_EQ(c.cells(18 * r, 4), k.rows[r]) << "row " << r;
    }
}

TEST_F(Drawing, ViewScrolledIntoALine) {
    Canvas c(p.ctx);
    draw(c, 0, 9, 480);
    // Line 0 starts 9 pixels above the view: its frame's bottom row is at 14 - 9.
    EXPECT_EQ(c.at(3, 5), kBlack);
    EXPECT_EQ(c.at(3, 6), kWhite);
    EXPECT_EQ(c.cells(18 - 9, 4), "NNNN");
    EXPECT_EQ(c.cells(36 - 9, 4), "NNNN");

    Canvas d(p.ctx);
    draw(d, 8, 0, 480);
    // Scrolled by one cell: 'b' (0x62, bit 0 clear) now at x 0, 'a' (bit 0 set) gone.
    EXPECT_EQ(d.at(2, 3), kWhite);
    EXPECT_EQ(d.at(1, 3), kBlack);
    EXPECT_EQ(d.cells(0, 4), "NNN.");
}

TEST_F(Drawing, SelectionBeginningOrEndingAboveTheView) {
    {
        select(2, 12);  // from line 0 into line 2
        Canvas c(p.ctx);
        draw(c, 0, 20, 480);  // line 1 at -2, line 2 at 16
        EXPECT_EQ(c.cells(-2, 4), "SSSS");
        EXPECT_EQ(c.cells(16, 4), "SSNN");
    }
    {
        select(0, 3);  // within line 0
        Canvas c(p.ctx);
        draw(c, 0, 20, 480);
        EXPECT_EQ(c.cells(-2, 4), "NNNN");
        EXPECT_EQ(c.cells(16, 4), "NNNN");
    }
}

TEST_F(Drawing, StopsAtTheViewBottom) {
    {
        Canvas c(p.ctx);
        draw(c, 0, 0, 30);
        EXPECT_EQ(c.cells(18, 4), "NNNN");  // top 18 < 30: drawn whole
        EXPECT_EQ(c.at(3, 32), kBlack);
        EXPECT_EQ(c.cells(36, 4), "....");
        EXPECT_EQ(p.ctx->pos_calls, 2);
    }
    {
        select(1, 14);
        Canvas c(p.ctx);
        draw(c, 0, 0, 36);  // line 2's top reaches the bottom
        EXPECT_EQ(c.cells(0, 4), "NSSS");
        EXPECT_EQ(c.cells(18, 4), "SSSS");
        EXPECT_EQ(c.cells(36, 4), "....");
    }
    {
        Canvas c(p.ctx);
        draw(c, 0, 500, 480);  // below the text: nothing
        EXPECT_EQ(c.cells(0, 4), "....");
    }
}

TEST(LayoutDraw, MultiByteSelection) {
    LayoutPair p("test-utf8");
    ASSERT_TRUE(p.ok());
    p.set_text("a\xE4\xB8\xAD" "bc");  // a, a 16-pixel character, b, c
    mTextLayout_setCursor(p.layout, 1, FALSE);
    mTextLayout_setCursor(p.layout, 3, TRUE);  // the wide character and b
    Canvas c(p.ctx);
    mTextLayout_draw(p.layout, c.hdc(), 0, 0, 640, 480);
    EXPECT_EQ(c.cells(0, 1), "N");
    EXPECT_EQ(c.at(8, 2), kSelBack);
    EXPECT_EQ(c.at(9, 2), kWhite);
    EXPECT_EQ(c.at(22, 2), kWhite);  // the wide frame's right column
    EXPECT_EQ(c.at(24, 2), kSelBack);
    EXPECT_EQ(c.at(25, 2), kWhite);
    EXPECT_EQ(c.at(32, 2), kWhite);
    EXPECT_EQ(c.at(33, 2), kBlack);
}

// A wrapped paragraph with a selection over three lines, written as a PNG to
// the build directory (layout_selection.png) for a look.
TEST(LayoutDraw, WrappedSelectionPicture) {
    LayoutPair p("DejaVu Sans", 240);
    LayoutPair fallback("test", 240);
    LayoutPair& q = p.ok() ? p : fallback;
    ASSERT_TRUE(q.ok());
    q.set_text(
        "A layout wraps this paragraph at the width of its view, and the selection below runs over three "
        "of its lines.\nA second paragraph follows.\n");
    int lines = mTextLayout_getLineByIndex(q.layout, textlayout_get_str_count(q.layout), nullptr, FALSE);
    ASSERT_GE(lines, 4);
    int from = mTextLayout_getIndexByLine(q.layout, 0, 8, nullptr, TRUE);
    int to = mTextLayout_getIndexByLine(q.layout, 2, 10, nullptr, TRUE);
    mTextLayout_setCursor(q.layout, from, FALSE);
    mTextLayout_setCursor(q.layout, to, TRUE);
    Canvas c(q.ctx);
    mTextLayout_draw(q.layout, c.hdc(), 0, 0, 640, 480);
    int h = mTextLayout_getLineHeight(q.layout, 0);
    auto selected_pixels = [&](int line) {
        int n = 0;
        for (int x = 0; x < 640; ++x) n += c.at(x, line * h + 3) == kSelBack;
        return n;
    };
    EXPECT_GT(selected_pixels(0), 0);
    EXPECT_GT(selected_pixels(1), 100);
    EXPECT_GT(selected_pixels(2), 0);
    EXPECT_EQ(selected_pixels(3), 0);
    EXPECT_EQ(c.at(2, 3), kWhite);  // line 0 before the selection
    const char* dir = getenv("TE_BINARY_DIR");
    std::string path = std::string(dir ? dir : ".") + "/layout_selection.png";
    EXPECT_TRUE(tvkSaveWindowPNG(q.ctx->hwnd, path.c_str(), FALSE)) << path;
}

// --- line enumeration, size, line height ----------------------------------------------------

struct LineCall {
    int x, y, w, h, n;
    bool operator==(const LineCall&) const = default;
};
std::ostream& operator<<(std::ostream& os, const LineCall& c) {
    return os << "(" << c.x << "," << c.y << "," << c.w << "," << c.h << " #" << c.n << ")";
}

void collect(mObject*, int x, int y, int w, int h, int n, void* user) {
    static_cast<std::vector<LineCall>*>(user)->push_back({x, y, w, h, n});
}

std::vector<LineCall> lines_in(mTextLayout* l, int y, int maxHeight, int maxWidth = 200) {
    std::vector<LineCall> out;
    mTextLayout_foreachLine(l, 0, y, maxWidth, maxHeight, collect, nullptr, &out);
    return out;
}

TEST(LayoutForeachLine, TextLinesThenEmptyLines) {
    LayoutPair p;
    ASSERT_TRUE(p.ok());
    p.set_text("ab\ncdef\n");
    using V = std::vector<LineCall>;
    EXPECT_EQ(lines_in(p.layout, 0, 100), (V{{0, 0, 16, 18, 0},
                                             {0, 18, 32, 18, 1},
                                             {0, 36, 0, 18, 2},
                                             {0, 54, 200, 18, -1},
                                             {0, 72, 200, 18, -1},
                                             {0, 90, 200, 18, -1}}));
    EXPECT_EQ(lines_in(p.layout, 20, 10), (V{{0, 18, 32, 18, 1}}));
    EXPECT_EQ(lines_in(p.layout, 19, 0), (V{{0, 18, 32, 18, 1}}));  // the line holding y
    // Below the text: the last leaf at the requested y, numbered as byte 0's line.
    EXPECT_EQ(lines_in(p.layout, 100, 40), (V{{0, 100, 0, 18, 0}, {0, 118, 200, 18, -1}, {0, 136, 200, 18, -1}}));
    mTextLayout_foreachLine(p.layout, 0, 0, 10, 10, nullptr, nullptr, nullptr);
}

TEST(LayoutForeachLine, EmptyTextGivesGridAlignedEmptyLines) {
    LayoutPair p;
    ASSERT_TRUE(p.ok());
    using V = std::vector<LineCall>;
    EXPECT_EQ(lines_in(p.layout, 5, 40, 90), (V{{0, 0, 90, 18, -1}, {0, 18, 90, 18, -1}, {0, 36, 90, 18, -1}}));
    EXPECT_EQ(lines_in(p.layout, 40, 10, 90), (V{{0, 36, 90, 18, -1}}));
}

TEST(LayoutSize, BoundSizeAndLineHeight) {
    LayoutPair p;
    ASSERT_TRUE(p.ok());
    int cx = -1, cy = -1;
    EXPECT_TRUE(mTextLayout_getTextBoundSize(p.layout, &cx, &cy));
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 0);
    EXPECT_EQ(mTextLayout_getLineHeight(p.layout, 0), 0);
    p.set_text("ab\ncdef");
    EXPECT_TRUE(mTextLayout_getTextBoundSize(p.layout, &cx, nullptr));
    EXPECT_EQ(cx, 32);
    EXPECT_TRUE(mTextLayout_getTextBoundSize(p.layout, nullptr, &cy));
    EXPECT_EQ(cy, 36);
    EXPECT_EQ(mTextLayout_getLineHeight(p.layout, 0), 18);
    EXPECT_EQ(mTextLayout_getLineHeight(p.layout, -5), 18);
    EXPECT_EQ(mTextLayout_getLineHeight(p.layout, 999), 18);
    EXPECT_EQ(mTextLayout_getReleatedFont(p.layout, 0, TRUE), nullptr);
    mTextLayout_travelNode(p.layout, nullptr, nullptr, nullptr);
}

}  // namespace
