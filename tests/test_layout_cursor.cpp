// Hit-testing, text positions, the cursor and the selection begin, and the
// areas marked when the selection changes. Test fonts: 8-pixel single-byte
// characters, 16-pixel multi-byte ones, lines 16 + 2 pixels high.
#include <gtest/gtest.h>

#include <random>

#include "support/layout_fixture.h"

namespace {

struct Hit {
    int x, y, height, byte, chr;
    bool operator==(const Hit&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Hit& h) {
    return os << "{x " << h.x << ", y " << h.y << ", h " << h.height << ", byte " << h.byte << ", char " << h.chr
              << "}";
}

Hit hit(mTextLayout* l, int X, int Y) {
    Hit h{X, Y, -7, -7, 0};
    h.chr = mTextLayout_getCharIndex(l, &h.x, &h.y, &h.height, &h.byte);
    return h;
}

// getCharPos as a Hit: the other index goes to `byte` (bAsText) or `chr`.
Hit pos_of_char(mTextLayout* l, int index) {
    Hit h{-7, -7, -7, -7, index};
    h.byte = mTextLayout_getCharPos(l, index, &h.x, &h.y, &h.height, TRUE);
    return h;
}

bool same_rect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string rects(const std::vector<RECT>& v) {
    std::string s;
    for (const RECT& r : v)
        s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
             std::to_string(r.bottom) + ")";
    return s;
}
#define EXPECT_RECTS(actual, ...)                                                                 \
    do {                                                                                          \
        std::vector<RECT> want_ = {__VA_ARGS__};                                                  \
        std::vector<RECT> got_ = (actual);                                                        \
        EXPECT_TRUE(got_.size() == want_.size() &&                                                \
                    std::equal(got_.begin(), got_.end(), want_.begin(), same_rect))               \
            << "got " << rects(got_) << " want " << rects(want_);                                 \
    } while (0)

TEST(LayoutHitTest, EmptyText) {
    LayoutPair p;
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(hit(p.layout, 40, 30), (Hit{0, 0, -7, 0, 0}));
    EXPECT_EQ(hit(p.layout, -4, -9), (Hit{0, 0, -7, 0, 0}));
    Hit h{-1, -1, -7, 0, 0};
    EXPECT_EQ(mTextLayout_getCharPos(p.layout, 5, &h.x, &h.y, &h.height, TRUE), 0);
    EXPECT_EQ(h, (Hit{0, 0, -7, 0, 0}));
    int x = 3, y = 4;
    EXPECT_EQ(mTextLayout_getCharIndex(p.layout, nullptr, &y, nullptr, nullptr), -1);
    EXPECT_EQ(mTextLayout_getCharIndex(p.layout, &x, nullptr, nullptr, nullptr), -1);
}

// "abc\n" (24 px) then "de" (16 px), each 18 px high.
TEST(LayoutHitTest, InsideOnAndBeyondCharacters) {
    LayoutPair p;
    ASSERT_TRUE(p.ok());
    p.set_text("abc\nde");
    int total_h = textlayout_get_total_height(p.layout);
    mTextLayoutNode* last = textlayout_get_last_node(p.layout);
    struct {
        int X, Y;
        Hit want;
    } cases[] = {
        {0, 5, {0, 0, 18, 0, 0}},     {5, 5, {0, 0, 18, 0, 0}},     {13, 5, {8, 0, 18, 1, 1}},
        {15, 5, {8, 0, 18, 1, 1}},    {16, 5, {16, 0, 18, 2, 2}},   {24, 5, {24, 0, 18, 3, 3}},
        {100, 5, {24, 0, 18, 3, 3}},  {-5, 5, {0, 0, 18, 0, 0}},    {-3, -40, {0, 0, 18, 0, 0}},
        {9, 18, {8, 0, 18, 1, 1}},    {9, 19, {8, 18, 18, 5, 5}},   {100, 30, {16, 18, 18, 6, 6}},
        {16, 36, {16, 18, 18, 6, 6}},
        // Below the text: the end, on the last leaf.
        {5, 500, {last->width, total_h - last->height, last->height, 6, 6}},
    };
    for (auto& c : cases) EXPECT_EQ(hit(p.layout, c.X, c.Y), c.want) << "at " << c.X << "," << c.Y;
}

TEST(LayoutHitTest, WrappedLineEndIsTheNextLinesStart) {
    LayoutPair p("test", 32);
    ASSERT_TRUE(p.ok());
    p.set_text("abcdefg");
    EXPECT_EQ(hit(p.layout, 100, 5), (Hit{32, 0, 18, 4, 4}));
    EXPECT_EQ(hit(p.layout, 0, 20), (Hit{0, 18, 18, 4, 4}));
    EXPECT_EQ(pos_of_char(p.layout, 4), (Hit{0, 18, 18, 4, 4}));
    EXPECT_EQ(pos_of_char(p.layout, 7), (Hit{24, 18, 18, 7, 7}));
}

// The cursor's checker takes both places of the tie at the end of a wrapped
// line and refuses any field that disagrees with the byte index.
TEST(LayoutCursorCheck, BothPlacesOfATieHoldAndEveryStaleFieldIsCaught) {
    LayoutPair p("test-utf8", 32);
    ASSERT_TRUE(p.ok());
    p.set_text("abcd\xE4\xB8\xADg\n");  // "abcd" | "\xE4\xB8\xAD" "g\n" | the empty last line
    char why[256];
    mTextLayout* l = p.layout;
    mTextLayout_setCursor(l, 4, FALSE);  // by index: the start of line 1
    ASSERT_EQ(p.cursor(), (CursorPos{4, 0, 18, 18}));
    EXPECT_TRUE(textlayout_check_cursor(l, why, sizeof why)) << why;
    mTextLayout_setCursorPos(l, 100, 5, FALSE);  // by a point: the end of line 0
    ASSERT_EQ(p.cursor(), (CursorPos{4, 32, 0, 18}));
    EXPECT_TRUE(textlayout_check_cursor(l, why, sizeof why)) << why;
    mTextLayout_setCursor(l, 5, FALSE);  // after the three-byte character
    ASSERT_EQ(l->cursor, 7);
    EXPECT_TRUE(textlayout_check_cursor(l, why, sizeof why)) << why;

    struct Case {
        const char* what;
        void (*spoil)(mTextLayout*);
    } cases[] = {
        {"character index", [](mTextLayout* t) { t->text_cursor += 1; }},
        {"x", [](mTextLayout* t) { t->cursor_x += 8; }},
        {"y", [](mTextLayout* t) { t->cursor_y = 0; }},
        {"height", [](mTextLayout* t) { t->cursor_height = 16; }},
        {"byte inside a character", [](mTextLayout* t) { t->cursor = 5; }},
        {"byte past the text", [](mTextLayout* t) { t->cursor = t->sel_begin = 11; }},
        {"selection begin", [](mTextLayout* t) { t->sel_begin_x = 1; }},
        {"the other place of the tie, half taken", [](mTextLayout* t) {
             mTextLayout_setCursor(t, 4, FALSE);
             t->cursor_x = t->sel_begin_x = 32;
         }},
    };
    for (const Case& c : cases) {
        mTextLayout_setCursor(l, 5, FALSE);
        c.spoil(l);
        EXPECT_FALSE(textlayout_check_cursor(l, why, sizeof why)) << c.what;
    }
}

TEST(LayoutHitTest, MultiByteCharacters) {
    struct {
        const char* font;
        const char* text;
        int db;
    } fonts[] = {{"test-utf8", "a\xE4\xB8\xAD" "b\n", 3}, {"test-gbk", "a\xB0\xA1" "b\n", 2}};
    for (auto& f : fonts) {
        SCOPED_TRACE(f.font);
        LayoutPair p(f.font);
        ASSERT_TRUE(p.ok());
        p.set_text(f.text);
        int d = f.db;
        EXPECT_EQ(hit(p.layout, 20, 5), (Hit{8, 0, 18, 1, 1}));  // inside the wide character
        EXPECT_EQ(hit(p.layout, 24, 5), (Hit{24, 0, 18, 1 + d, 2}));
        EXPECT_EQ(hit(p.layout, 31, 5), (Hit{24, 0, 18, 1 + d, 2}));
        EXPECT_EQ(hit(p.layout, 32, 5), (Hit{32, 0, 18, 2 + d, 3}));  // before the line return
        EXPECT_EQ(pos_of_char(p.layout, 2), (Hit{24, 0, 18, 1 + d, 2}));
        Hit h{};
        EXPECT_EQ(mTextLayout_getCharPos(p.layout, 1 + d, &h.x, &h.y, &h.height, FALSE), 2);
        EXPECT_EQ(h.x, 24);
        // After the final line return: the empty last line.
        EXPECT_EQ(pos_of_char(p.layout, 4), (Hit{0, 18, 18, 3 + d, 4}));
        EXPECT_EQ(pos_of_char(p.layout, 99), (Hit{0, 18, 18, 3 + d, 99}));
        EXPECT_EQ(pos_of_char(p.layout, -3), (Hit{0, 0, 18, 0, -3}));
    }
}

TEST(LayoutHitTest, EndOfTextWithoutLineReturn) {
    LayoutPair p;
    ASSERT_TRUE(p.ok());
    p.set_text("ab\ncde");
    EXPECT_EQ(pos_of_char(p.layout, 6), (Hit{24, 18, 18, 6, 6}));
    EXPECT_EQ(pos_of_char(p.layout, 2), (Hit{16, 0, 18, 2, 2}));
    EXPECT_EQ(pos_of_char(p.layout, 3), (Hit{0, 18, 18, 3, 3}));
}

TEST(LayoutHitTest, WithoutBuffer) {
    LayoutPair p;
    ASSERT_TRUE(p.ok());
    mTextLayout* l = te_cast<mTextLayout>(
        tvkNewObjectArgs(&gmTextLayoutClass, 2, (ITextBuffer*)nullptr, test_layout_context_intf(p.ctx)));
    ASSERT_TRUE(l);
    int x = 5, y = 5, h = -7, s = -7;
    EXPECT_EQ(mTextLayout_getCharIndex(l, &x, &y, &h, &s), -1);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(s, -7);
    EXPECT_EQ(mTextLayout_getCharPos(l, 0, &x, &y, &h, TRUE), -1);
    EXPECT_EQ(mTextLayout_setCursorPos(l, 30, 30, TRUE), 0);
    EXPECT_EQ(mTextLayout_setCursorPos(l, 30, 30, FALSE), 0);
    EXPECT_EQ(l->cursor_x, 0);
    EXPECT_TRUE(mTextLayout_setCursor(l, 4, FALSE));
    EXPECT_EQ(l->cursor, 0);
    tvkDeleteObject(te_obj(l));
}

// --- cursor and selection ------------------------------------------------------------------

// Six lines "aaaa\n" (32 px wide, 18 px high) and the empty last line.
class Selection : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_TRUE(p.ok());
        p.set_text("aaaa\naaaa\naaaa\naaaa\naaaa\naaaa\n");
        p.clear_dirty();
    }
    mTextLayout* l() { return p.layout; }
    int W() const { return p.ctx->max_width; }
    LayoutPair p;
};

TEST_F(Selection, SetCursorPlacesAndCollapses) {
    int carets = p.ctx->update_caret_calls;
    EXPECT_TRUE(mTextLayout_setCursor(l(), 12, FALSE));  // line 2, column 2
    EXPECT_EQ(l()->cursor, 12);
    EXPECT_EQ(l()->text_cursor, 12);
    EXPECT_EQ(l()->cursor_x, 16);
    EXPECT_EQ(l()->cursor_y, 36);
    EXPECT_EQ(l()->cursor_height, 18);
    EXPECT_EQ(l()->sel_begin, 12);
    EXPECT_EQ(l()->sel_begin_y, 36);
    EXPECT_EQ(p.ctx->update_caret_calls, carets + 1);
    EXPECT_TRUE(p.dirty().empty());  // nothing was selected
    int x = 0, y = 0, h = 0;
    EXPECT_EQ(mTextLayout_getCursor(l(), &x, &y, &h, TRUE), 12);
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 36);
    EXPECT_EQ(h, 18);
    mTextLayout_setCursor(l(), -5, FALSE);
    EXPECT_EQ(l()->cursor, 0);
    mTextLayout_setCursor(l(), 999, FALSE);
    EXPECT_EQ(l()->cursor, 30);
    EXPECT_EQ(l()->cursor_y, 108);  // the empty last line
    EXPECT_EQ(l()->cursor_x, 0);
}

TEST_F(Selection, ExtendingAndShrinkingMarksOnlyTheChange) {
    mTextLayout_setCursor(l(), 11, FALSE);  // line 2, column 1
    mTextLayout_setCursor(l(), 27, TRUE);   // line 5, column 2
    EXPECT_EQ(l()->sel_begin, 27);
    EXPECT_EQ(l()->text_sel_begin, 27);
    EXPECT_EQ(l()->sel_begin_x, 16);
    EXPECT_EQ(l()->sel_begin_y, 90);
    EXPECT_RECTS(p.dirty(), RECT{8, 36, W(), 54}, RECT{0, 54, W(), 90}, RECT{0, 90, 16, 108});
    p.clear_dirty();
    mTextLayout_setCursor(l(), 22, TRUE);  // back to line 4, column 2
    EXPECT_RECTS(p.dirty(), RECT{16, 72, W(), 90}, RECT{0, 90, 16, 108});
    EXPECT_EQ(l()->cursor, 11);  // the cursor end stays
    p.clear_dirty();
    // Moving the selection begin onto the cursor removes the selection.
    mTextLayout_setCursor(l(), 11, TRUE);
    EXPECT_EQ(l()->sel_begin, l()->cursor);
    EXPECT_RECTS(p.dirty(), RECT{8, 36, W(), 54}, RECT{0, 54, W(), 72}, RECT{0, 72, 16, 90});
}

TEST_F(Selection, SetCursorPosHitTestsAndClamps) {
    int total_h = textlayout_get_total_height(l());
    EXPECT_EQ(mTextLayout_setCursorPos(l(), 13, 40, FALSE), 11);
    EXPECT_EQ(l()->cursor_x, 8);
    EXPECT_EQ(l()->cursor_y, 36);
    EXPECT_EQ(l()->cursor, 11);
    int carets = p.ctx->update_caret_calls;
    // The same point, and a point below the text, change nothing.
    EXPECT_EQ(mTextLayout_setCursorPos(l(), 8, 36, FALSE), 11);
    EXPECT_EQ(mTextLayout_setCursorPos(l(), 3, total_h + 1, FALSE), 11);
    EXPECT_EQ(p.ctx->update_caret_calls, carets);
    // With isSel the point is clamped into the text: the last pixel row.
    EXPECT_EQ(mTextLayout_setCursorPos(l(), 500, 5000, TRUE), 30);
    EXPECT_EQ(l()->sel_begin, 30);
    EXPECT_EQ(l()->sel_begin_y, 108);
    EXPECT_EQ(l()->cursor, 11);
    EXPECT_EQ(mTextLayout_setCursorPos(l(), -9, -9, TRUE), 0);
    EXPECT_EQ(l()->sel_begin_x, 0);
    EXPECT_EQ(l()->sel_begin_y, 0);
    // A plain move marks the old selection and collapses onto the cursor.
    p.clear_dirty();
    EXPECT_EQ(mTextLayout_setCursorPos(l(), 33, 60, FALSE), 19);
    EXPECT_EQ(l()->sel_begin, 19);
    EXPECT_RECTS(p.dirty(), RECT{0, 0, W(), 18}, RECT{0, 18, W(), 36}, RECT{0, 36, 8, 54});
}

// A change above the selection while it exists: the area marked is where the
// selected text lies after the relayout.
TEST_F(Selection, ChangeAboveTheSelectionMarksItWhereItNowLies) {
    mTextLayout_setCursor(l(), 10, FALSE);  // line 2, column 0
    mTextLayout_setCursor(l(), 17, TRUE);   // line 3, column 2
    p.clear_dirty();
    p.replace(0, 0, "x\n");  // one line more above
    ASSERT_NE(l()->old_height, -1);
    int d = l()->new_height - l()->old_height;
    ASSERT_EQ(d, 18);
    std::vector<RECT> marked = p.dirty();
    RECT first{0, 36 + d, W(), 54 + d}, last{0, 54 + d, 16, 72 + d};
    bool found_first = false, found_last = false;
    for (const RECT& r : marked) {
        found_first |= same_rect(r, first);
        found_last |= same_rect(r, last);
    }
    EXPECT_TRUE(found_first && found_last) << rects(marked);
    EXPECT_EQ(l()->cursor, 2);
    EXPECT_EQ(l()->sel_begin, 2);
}

// A height report that the editor has not retired must not move positions
// computed after the relayout that made it.
TEST_F(Selection, StaleHeightReportIsNotAppliedAgain) {
    p.replace(0, 0, "x\n");
    ASSERT_NE(l()->old_height, -1);
    ASSERT_NE(l()->old_height, l()->new_height);
    mTextLayout_setCursor(l(), 7, FALSE);  // line 2, column 0 (after "x\n")
    mTextLayout_setCursor(l(), 14, TRUE);  // line 3, column 2
    p.clear_dirty();
    mTextLayout_setCursor(l(), 0, FALSE);
    EXPECT_RECTS(p.dirty(), RECT{0, 36, W(), 54}, RECT{0, 54, 16, 72});
    EXPECT_EQ(l()->cursor_y, 0);

    // The same after a reset that changed the heights and kept a selection
    // reaching the empty last line, which lies at the bottom of the report.
    mTextLayout_setCursor(l(), 7, FALSE);
    mTextLayout_setCursor(l(), textlayout_get_text_count(l()), TRUE);
    p.ctx->max_width = 16;  // "aaaa" wraps into two lines
    p.reset();
    ASSERT_NE(l()->old_height, l()->new_height);
    ASSERT_EQ(l()->sel_begin, textlayout_get_str_count(l()));
    ASSERT_EQ(l()->sel_begin_y, l()->new_height);
    ASSERT_EQ(l()->cursor_y, 54);
    int bottom = l()->sel_begin_y;
    p.clear_dirty();
    mTextLayout_setCursorPos(l(), 0, 5, FALSE);
    EXPECT_RECTS(p.dirty(), RECT{0, 54, 16, 72}, RECT{0, 72, 16, bottom});
}

TEST_F(Selection, StrWidth) {
    mTextLayoutNodeSearchInfo info;
    mTextLayoutNode* line = search_textlayout_node_by_strindex(l(), &info, 5, 0);
    ASSERT_TRUE(line);
    EXPECT_EQ(_get_str_width(l(), line, 5, 3), 24);
    EXPECT_EQ(_get_str_width(l(), line, 5, 0), 0);
    EXPECT_EQ(p.ctx->dc_taken, p.ctx->dc_released);
}

// --- round trip -----------------------------------------------------------------------------

// For every character index: its position, hit-tested one pixel below the
// line's top, gives the index back, and the byte index matches.
TEST(LayoutRoundTrip, PositionsHitTestBackToTheirIndex) {
    struct Alphabet {
        const char* font;
        std::vector<std::string> pieces;
    } alphabets[] = {
        {"test", {"a", "b", " ", "\t", "\xE9", "wxyz"}},
        {"test-utf8", {"a", " ", "\t", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xFF"}},
        {"test-gbk", {"a", " ", "\xB0\xA1", "\xC4\xE3", "\x80"}},
        {"DejaVu Sans", {"a", " ", "  ", "\xC3\xA9", "wxyz", "-", "\xE4\xB8\xAD"}},
    };
    const int widths[] = {TE_NO_WRAP, 40, 72, 13};
    unsigned seed = 7001;
    // Word wrap (TEX_WORDWRAP) too: spaces that hang past the width, words
    // moved whole to the next line.
    for (DWORD ext : {0u, TEX_WORDWRAP})
    for (auto& a : alphabets)
        for (int w : widths)
            for (int final_lr = 0; final_lr < 2; ++final_lr, ++seed) {
                if (ext == 0 && std::string(a.font) == "DejaVu Sans") continue;
                std::mt19937 rng(seed);
                std::string s;
                int n = std::uniform_int_distribution<int>(0, 300)(rng);
                std::uniform_int_distribution<int> pick(0, (int)a.pieces.size() - 1), lr(0, 11);
                for (int i = 0; i < n; ++i) s += lr(rng) == 0 ? "\n" : a.pieces[pick(rng)];
                if (final_lr) s += "\n";
                SCOPED_TRACE(std::string("seed ") + std::to_string(seed) + " font " + a.font + " width " +
                             std::to_string(w) + " extensions " + std::to_string(ext));
                LayoutPair p(a.font, w);
                ASSERT_TRUE(p.ok());
                p.layout->extensions = ext;
                p.set_text(s);
                int chars = textlayout_get_text_count(p.layout);
                for (int i = 0; i <= chars; ++i) {
                    Hit at = pos_of_char(p.layout, i);
                    ASSERT_GE(at.byte, 0);
                    Hit byte_pos{-1, -1, -1, at.byte, -1};
                    byte_pos.chr =
                        mTextLayout_getCharPos(p.layout, at.byte, &byte_pos.x, &byte_pos.y, &byte_pos.height, FALSE);
                    ASSERT_EQ(byte_pos, at) << "char " << i;
                    Hit back = hit(p.layout, at.x, at.y + 1);
                    ASSERT_EQ(back.chr, i) << "char " << i << " at " << at;
                    ASSERT_EQ(back.byte, at.byte) << "char " << i;
                    ASSERT_EQ(back.x, at.x) << "char " << i;
                    ASSERT_EQ(back.y, at.y) << "char " << i;
                }
                ASSERT_EQ(p.ctx->dc_taken, p.ctx->dc_released);
            }
}

}  // namespace
