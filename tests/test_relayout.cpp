// The layout's construction and relayout: the lines after a change, the dirty
// area and the height report, the empty last line, wrapping, locality of a
// change, allocation and device-context failures, and a seeded differential
// test against a layout built from scratch.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/layout_fixture.h"

namespace {

const std::string CJK = "\xE4\xB8\xAD";  // a three-byte UTF-8 character, 16 px
const std::string DB = "\xB0\xA1";       // a double-byte GBK character, 16 px

std::string why_of(const LayoutPair& p) {
    std::string why;
    p.check(&why);
    return why;
}

#define EXPECT_LAYOUT_VALID(p) EXPECT_TRUE((p).check()) << why_of(p)

LineKey line(int bytes, int chars, int width, int height, int para) { return {bytes, chars, width, height, para}; }

// --- construction and the edge cases of single changes ----------------------------

TEST(Relayout, NewLayoutIsTwoEmptyLeaves) {
    LayoutPair p;
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.lines(), (std::vector<LineKey>{line(0, 0, 0, 0, 0), line(0, 0, 0, 0, 0)}));
    EXPECT_EQ(textlayout_get_str_count(p.layout), 0);
    EXPECT_EQ(textlayout_get_text_count(p.layout), 0);
    EXPECT_EQ(textlayout_get_total_height(p.layout), 0);
    EXPECT_EQ(textlayout_root(p.layout)->width, 0);
    EXPECT_EQ(p.layout->old_height, -1);
    EXPECT_EQ(p.layout->cursor, 0);
    EXPECT_LAYOUT_VALID(p);
}

TEST(Relayout, TextWithAndWithoutFinalLineReturn) {
    LayoutPair p;
    p.set_text("ab");
    EXPECT_EQ(p.lines(), (std::vector<LineKey>{line(2, 2, 16, 18, 0), line(0, 0, 0, 0, 0)}));
    EXPECT_LAYOUT_VALID(p);
    p.set_text("ab\n");
    EXPECT_EQ(p.lines(), (std::vector<LineKey>{line(3, 3, 16, 18, 1), line(0, 0, 0, 18, 0)}));
    EXPECT_EQ(textlayout_get_total_height(p.layout), 36);
    EXPECT_EQ(textlayout_root(p.layout)->para_count, 1);
    EXPECT_LAYOUT_VALID(p);
}

TEST(Relayout, TypingInOneLineMarksOneRectangleFromTheInsertionPoint) {
    LayoutPair p;
    p.set_text("abcd");
    p.clear_dirty();
    p.replace(2, 0, "x");
    std::vector<RECT> d = p.dirty();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].left, 16);
    EXPECT_EQ(d[0].top, 0);
    EXPECT_EQ(d[0].right, TE_NO_WRAP);
    EXPECT_EQ(d[0].bottom, 18);
    EXPECT_EQ(p.layout->old_height, -1);
    EXPECT_EQ(p.layout->cursor, 3);
    EXPECT_EQ(p.layout->sel_begin, 3);
}

TEST(Relayout, TextEndingWithLineReturnAlwaysReportsAHeightChange) {
    LayoutPair p;
    p.set_text("abcd\n");
    p.replace(2, 0, "x");
    EXPECT_NE(p.layout->old_height, -1);
    EXPECT_EQ(p.layout->old_height, p.layout->new_height);
}

TEST(Relayout, LineReturnTypedAtTheEnd) {
    LayoutPair p;
    p.set_text("ab");
    p.clear_dirty();
    p.replace(2, 0, "\n");
    EXPECT_EQ(p.lines(), (std::vector<LineKey>{line(3, 3, 16, 18, 1), line(0, 0, 0, 18, 0)}));
    EXPECT_NE(p.layout->old_height, -1);
    EXPECT_EQ(p.layout->cursor, 3);
    EXPECT_LAYOUT_VALID(p);
}

TEST(Relayout, DeletingTheFinalLineReturnRemovesTheEmptyLastLine) {
    LayoutPair p;
    p.set_text("ab\n");
    p.replace(2, 1, "");
    EXPECT_EQ(p.lines(), (std::vector<LineKey>{line(2, 2, 16, 18, 0), line(0, 0, 0, 0, 0)}));
    EXPECT_EQ(p.layout->old_height, 36);  // the removed empty last line counted
    EXPECT_EQ(p.layout->new_height, 18);
    EXPECT_LAYOUT_VALID(p);

    // In a larger tree the empty last line goes away entirely.
    p.set_text("a\nb\nc\n");
    ASSERT_EQ(p.lines().size(), 4u);
    p.replace(5, 1, "");
    EXPECT_EQ(p.lines().size(), 3u);
    EXPECT_EQ(p.layout->old_height, 72);
    EXPECT_EQ(p.layout->new_height, 54);
    EXPECT_LAYOUT_VALID(p);
}

TEST(Relayout, DeletingAllTextMarksDownToTheOldBottom) {
    LayoutPair p;
    std::string text;
    for (int i = 0; i < 40; ++i) text += "line\n";
    p.set_text(text);
    p.clear_dirty();
    p.replace(0, p.count(), "");
    EXPECT_EQ(p.lines(), (std::vector<LineKey>{line(0, 0, 0, 0, 0), line(0, 0, 0, 0, 0)}));
    std::vector<RECT> d = p.dirty();
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.back().top, 0);
    EXPECT_EQ(d.back().bottom, 40 * 18 + 18);
    EXPECT_EQ(p.layout->new_height, 0);
    EXPECT_EQ(p.layout->cursor, 0);
    EXPECT_LAYOUT_VALID(p);
}

TEST(Relayout, NarrowWidthPutsEveryCharacterOnItsOwnLine) {
    LayoutPair p("test-utf8", 5);
    p.set_text("ab" + CJK + "\tc\n");
    // A character wider than the limit is a line of its own, without the line
    // return that follows it.
    std::vector<LineKey> want = {line(1, 1, 8, 18, 0),  line(1, 1, 8, 18, 0), line(3, 1, 16, 18, 0),
                                 line(1, 1, 64, 18, 0), line(1, 1, 8, 18, 0), line(1, 1, 0, 18, 1),
                                 line(0, 0, 0, 18, 0)};
    EXPECT_EQ(p.lines(), want) << to_string(p.lines());
    EXPECT_LAYOUT_VALID(p);
}

TEST(Relayout, UnlimitedWidthKeepsParagraphsWhole) {
    LayoutPair p("test", TE_NO_WRAP);
    std::string para(3000, 'x');
    p.set_text(para + "\n" + para);
    EXPECT_EQ(p.text_lines(), (std::vector<LineKey>{line(3001, 3001, 24000, 18, 1), line(3000, 3000, 24000, 18, 0)}));
    EXPECT_LAYOUT_VALID(p);
}

TEST(Relayout, WrapsAtTheWidthLimit) {
    LayoutPair p("test", 40);  // five characters a line
    p.set_text("abcdefghijkl\nxy");
    EXPECT_EQ(p.text_lines(), (std::vector<LineKey>{line(5, 5, 40, 18, 0), line(5, 5, 40, 18, 0),
                                                    line(3, 3, 16, 18, 1), line(2, 2, 16, 18, 0)}));
    // A deletion at the start of a wrapped line lets the line before take more.
    p.replace(5, 1, "");
    EXPECT_EQ(p.text_lines(), p.fresh_lines());
    // A line return typed at the start of a wrapped line joins the line before.
    p.replace(5, 0, "\n");
    EXPECT_EQ(p.text_lines(), p.fresh_lines()) << to_string(p.text_lines());
    EXPECT_EQ(p.text_lines()[0], line(6, 6, 40, 18, 1));
    EXPECT_LAYOUT_VALID(p);
}

TEST(Relayout, ChangeAtTheEndStartsFromTheLastLine) {
    LayoutPair p;
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line\n";
    text += "last";
    p.set_text(text);
    p.clear_dirty();
    p.replace(p.count(), 0, "!");
    std::vector<RECT> d = p.dirty();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].top, 30 * 18);
    EXPECT_EQ(d[0].left, 32);
    EXPECT_LAYOUT_VALID(p);
}

TEST(Relayout, CursorAfterTheInsertedTextWithoutSelection) {
    LayoutPair p;
    p.set_text("hello\nworld");
    p.layout->sel_begin = 2;  // a selection that the change removes
    p.replace(3, 4, "XYZ\n");
    EXPECT_EQ(p.layout->cursor, 7);
    EXPECT_EQ(p.layout->sel_begin, 7);
    EXPECT_LAYOUT_VALID(p);
}

TEST(Relayout, ResetKeepsCursorAndSelectionBytes) {
    LayoutPair p("test", TE_NO_WRAP);
    p.set_text("abcdef\nghijkl\n");
    p.layout->cursor = 9;
    p.layout->sel_begin = 2;
    p.ctx->max_width = 24;
    p.reset();
    EXPECT_EQ(p.layout->cursor, 9);
    EXPECT_EQ(p.layout->sel_begin, 2);
    EXPECT_EQ(p.text_lines(), p.fresh_lines());
    EXPECT_EQ(p.text_lines().size(), 4u);  // "abc", "def\n", "ghi", "jkl\n"
    EXPECT_LAYOUT_VALID(p);
}

TEST(Relayout, ZeroBytesAreCoveredByLines) {
    LayoutPair p("test-utf8", TE_NO_WRAP);
    p.replace(0, 0, std::string("ab\0cd\n\0", 7));
    EXPECT_EQ(p.text_lines(), (std::vector<LineKey>{line(2, 2, 16, 18, 0), line(1, 1, 0, 18, 0),
                                                    line(3, 3, 16, 18, 1), line(1, 1, 0, 18, 0)}));
    EXPECT_LAYOUT_VALID(p);
    p.replace(2, 1, "");
    EXPECT_EQ(p.text_lines(), p.fresh_lines());
    EXPECT_LAYOUT_VALID(p);
}

TEST(Relayout, ObserverCallsWithCountsThatDoNotFitRelayEverything) {
    LayoutPair p;
    p.set_text("abc\ndef\n");
    // A change the buffer never made: the layout lays out the whole text.
    TE_ICALL(p.layout_intf(), onTextChanged, 100, -5, 7);
    EXPECT_LAYOUT_VALID(p);
    EXPECT_EQ(p.text_lines(), p.fresh_lines());
    EXPECT_EQ(p.layout->cursor, p.count());
    TE_ICALL(p.layout_intf(), onTextChanged, -3, 0, 0);
    EXPECT_EQ(p.layout->cursor, 0);
    EXPECT_LAYOUT_VALID(p);
}

// --- texts taller than the int range ------------------------------------------------

// A line spacing of 2^20 pixels makes 2100 lines of "ab" taller than 2^31
// pixels. The tree sums the heights in 64 bits; where an operation answers a
// y in int, a line that starts past INT_MAX stands at INT_MAX, while its text
// positions stay right.
TEST(Relayout, HeightsPastTheIntRange) {
    LayoutPair p;
    p.ctx->line_space = 1 << 20;
    const int64_t h = 16 + (1 << 20);
    const int lines = 2100;
    std::string text;
    for (int i = 0; i < lines; ++i) text += "ab\n";
    p.set_text(text);
    EXPECT_LAYOUT_VALID(p);
    const int64_t total = textlayout_get_total_height(p.layout);
    EXPECT_EQ(total, lines * h + test_layout_context_def_height(p.ctx));
    ASSERT_GT(total, (int64_t)INT_MAX);
    int cx = 0, cy = 0;
    mTextLayout_getTextBoundSize(p.layout, &cx, &cy);
    EXPECT_EQ(cy, INT_MAX);

    // A line whose top lies past INT_MAX: its y saturates, its index does not.
    const int far = 2050;
    ASSERT_GT(far * h, (int64_t)INT_MAX);
    int x = 0, y = 0, lh = 0;
    EXPECT_EQ(mTextLayout_getCharPos(p.layout, far * 3 + 2, &x, &y, &lh, FALSE), far * 3 + 2);
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, INT_MAX);
    // A point reaches down to the line that holds y = INT_MAX.
    const int reach = (int)((INT_MAX + h - 1) / h) - 1;
    x = 100, y = INT_MAX;
    EXPECT_EQ(mTextLayout_getCharIndex(p.layout, &x, &y, &lh, nullptr), reach * 3 + 2);
    EXPECT_EQ(y, reach * h);

    // Down from line 100: one pixel below its bottom is line 101, not line 0,
    // and a character typed there lands there.
    EXPECT_EQ(mTextLayout_getCharPos(p.layout, 100 * 3 + 1, &x, &y, &lh, FALSE), 100 * 3 + 1);
    EXPECT_EQ(y, 100 * h);
    EXPECT_EQ(lh, h);
    EXPECT_EQ(mTextLayout_setCursorPos(p.layout, x, y + lh + 1, FALSE), 101 * 3 + 1);
    p.replace(p.layout->cursor, 0, "X");
    EXPECT_EQ(p.text().substr(101 * 3, 4), "aXb\n");

    // A change past INT_MAX reports its heights in full.
    p.replace(far * 3 + 2, 0, "\n");
    EXPECT_EQ(p.layout->old_height, (far + 1) * h);
    EXPECT_EQ(p.layout->new_height, (far + 2) * h);
    EXPECT_EQ(textlayout_get_total_height(p.layout), total + h);
    EXPECT_EQ(p.text_lines(), p.fresh_lines());
    EXPECT_LAYOUT_VALID(p);
}

// --- locality and cost -------------------------------------------------------------------

// Marks the line holding byte index `at` by giving it a width no measurement
// produces; a line that is laid out again loses the mark.
void mark_line(mTextLayout* layout, int at, int width) {
    mTextLayoutNodeSearchInfo info;
    mTextLayoutNode* n = search_textlayout_node_by_strindex(layout, &info, at, 0);
    ASSERT_NE(n, nullptr);
    mTextLayoutNodeDiff diff = {0, 0, 0, n->width, width, 0};
    n->width = width;
    klass(&n->base)->changeKey(&n->base, &diff, 0);
}

int line_width_at(mTextLayout* layout, int at) {
    mTextLayoutNodeSearchInfo info;
    mTextLayoutNode* n = search_textlayout_node_by_strindex(layout, &info, at, 0);
    return n ? n->width : -1;
}

TEST(Relayout, TypingReLaysOnlyItsParagraph) {
    LayoutPair p("test", 80);  // ten characters a line
    std::string para = std::string(35, 'p') + "\n";
    std::string text;
    for (int i = 0; i < 300; ++i) text += para;  // 300 paragraphs of 4 lines each
    p.set_text(text);
    const int mid = 150 * 36 + 12;              // in the second line of paragraph 150
    const int marks[] = {149 * 36 + 30,         // the last line of the paragraph before
                         150 * 36 + 2,          // the first line of the paragraph itself
                         151 * 36 + 2};         // the first line of the paragraph after
    int widths[3];
    for (int i = 0; i < 3; ++i) {
        widths[i] = line_width_at(p.layout, marks[i]);
        mark_line(p.layout, marks[i], 7000 + i);
    }
    p.replace(mid, 0, "x");
    for (int i = 0; i < 3; ++i) {
        int at = marks[i] + (marks[i] > mid ? 1 : 0);
        EXPECT_EQ(line_width_at(p.layout, at), 7000 + i) << "line " << i << " was laid out again";
        mark_line(p.layout, at, widths[i]);
    }
    EXPECT_EQ(p.text_lines(), p.fresh_lines());
    EXPECT_LAYOUT_VALID(p);
}

// Inside a long wrapped paragraph a change that keeps the byte count (a
// character typed over another) lines up with the old breaks right after
// the changed line: the lines that follow stand as they are.
TEST(Relayout, ReLayingStopsWhereTheOldLineBreaksResume) {
    LayoutPair p("test", 80);  // ten characters a line
    p.set_text(std::string(1000, 'q'));  // one paragraph of 100 lines
    const int mid = 500 + 4;
    const int marks[] = {530 + 2, 990 + 2};  // three lines on, and the paragraph's last line
    int widths[2];
    for (int i = 0; i < 2; ++i) {
        widths[i] = line_width_at(p.layout, marks[i]);
        mark_line(p.layout, marks[i], 7000 + i);
    }
    p.replace(mid, 1, "r");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(line_width_at(p.layout, marks[i]), 7000 + i) << "line " << i << " was laid out again";
        mark_line(p.layout, marks[i], widths[i]);
    }
    EXPECT_EQ(p.text_lines(), p.fresh_lines());
    EXPECT_LAYOUT_VALID(p);
}

// Every zero byte is a line of its own. A change among the zero bytes of a
// long paragraph adds or removes lines before the old ones line up again:
// only the lines it touches are laid out again, wherever it falls.
TEST(Relayout, AChangeAmongZeroBytesReLaysOnlyTheLinesItTouches) {
    const int kZeros = 3000;
    const int first = 6;  // after "words\n"
    const std::string text = "words\n" + std::string(kZeros, '\0') + "\nwords\n";
    const std::string Z(1, '\0');
    const TextChange cases[] = {
        {"a character before the first", first, 0, "x"},
        {"a zero byte before the first", first, 0, Z},
        {"the first deleted", first, 1, ""},
        {"three deleted at the start", first, 3, ""},
        {"a character in the middle", first + 1500, 0, "x"},
        {"zero bytes in the middle", first + 1500, 0, Z + Z + Z},
        {"text with line returns in the middle", first + 1500, 0, "ab\ncd\n" + Z + "e"},
        {"one deleted in the middle", first + 1500, 1, ""},
        {"one replaced in the middle", first + 1500, 1, "y"},
        {"a character after the last", first + kZeros, 0, "x"},
        {"the last deleted", first + kZeros - 1, 1, ""},
        {"the line return after them deleted", first + kZeros, 1, ""},
    };
    for (const char* font : {"test", "test-utf8"})
        for (int width : {(int)TE_NO_WRAP, 40})
            for (const auto& c : cases) {
                SCOPED_TRACE(::testing::Message() << font << " width " << width << ": " << c.what);
                LayoutPair p(font, width);
                p.replace(0, 0, text);
                // The lines 400 bytes before and after the change (or the
                // paragraphs of words) keep a mark as long as they are not
                // laid out again.
                const int marks[] = {std::max(c.at - 400, 0), std::min(c.at + c.del + 400, p.count() - 1)};
                const int shift = (int)c.ins.size() - c.del;
                int widths[2];
                for (int i = 0; i < 2; ++i) {
                    widths[i] = line_width_at(p.layout, marks[i]);
                    mark_line(p.layout, marks[i], 7000 + i);
                }
                p.replace(c.at, c.del, c.ins);
                for (int i = 0; i < 2; ++i) {
                    int at = marks[i] + (i ? shift : 0);
                    EXPECT_EQ(line_width_at(p.layout, at), 7000 + i) << "the line at " << at << " was laid out again";
                    mark_line(p.layout, at, widths[i]);
                }
                EXPECT_EQ(p.text_lines(), p.fresh_lines());
                EXPECT_LAYOUT_VALID(p);
            }
}

TEST(Relayout, OneDeviceContextAndNoAllocationPerCharacter) {
    LayoutPair p;
    std::string text;
    for (int i = 0; i < 200; ++i) text += std::string(5000, 'a') + "\n";  // 1 MB of long lines
    p.set_text(text);
    int taken = p.ctx->dc_taken;
    tvkTestResetAllocationCount();
    textlayout_relayout(p.layout, 0, 0, 0);  // a change of nothing on the first line
    long allocations = tvkTestAllocationCount();
    EXPECT_EQ(p.ctx->dc_taken - taken, 1);
    EXPECT_EQ(p.ctx->dc_taken, p.ctx->dc_released);
    EXPECT_LE(allocations, 2) << "the text iterator (and the dirty region once)";

    // A typed character in a 5000-character line allocates no more.
    p.replace(100 * 5001 + 2500, 0, "b");  // buffer growth may allocate here
    tvkTestResetAllocationCount();
    p.replace(100 * 5001 + 2600, 1, "c");  // same length: no growth
    EXPECT_LE(tvkTestAllocationCount(), 3);
    EXPECT_LAYOUT_VALID(p);
}

// --- failures ----------------------------------------------------------------------------

// Without a device context nothing can be measured: a change is refused (the
// buffer undoes it and the lines stay), and a reset keeps the old lines until
// the next change lays out the whole text.
TEST(Relayout, WithoutDeviceContextAChangeIsRefusedAndAResetWaits) {
    LayoutPair p("test", 40);
    p.set_text("abcdefgh\nij");
    const std::vector<LineKey> before = p.lines();
    p.ctx->refuse_dc = TRUE;
    EXPECT_EQ(p.replace(2, 0, "\n\n\n"), 0);
    EXPECT_EQ(p.text(), "abcdefgh\nij");
    EXPECT_EQ(p.lines(), before);
    EXPECT_FALSE(p.layout->relayout_pending);
    EXPECT_EQ(p.layout->cursor, 11);
    EXPECT_LAYOUT_VALID(p);

    p.ctx->max_width = 24;
    p.reset();
    EXPECT_TRUE(p.layout->relayout_pending);
    EXPECT_EQ(p.lines(), before);
    EXPECT_LAYOUT_VALID(p);
    p.ctx->refuse_dc = FALSE;
    p.replace(0, 0, "");
    EXPECT_FALSE(p.layout->relayout_pending);
    EXPECT_EQ(p.text_lines(), p.fresh_lines());
    EXPECT_LAYOUT_VALID(p);
}

// Every allocation of a change that adds many lines (removes them, replaces
// them all; adds them in front of lines that stay, also before the first
// line, or re-lays many and passes over the rest) fails in turn: the change
// either completes, lines and cursor as a fresh layout has them, or is
// refused with text, lines and cursor as before.
TEST(Relayout, AllocationFailuresCompleteOrChangeNothing) {
    std::string add;
    for (int i = 0; i < 60; ++i) add += "line " + std::to_string(i) + "\n";
    const std::string zeros(30, '\0');
    std::string some_zeros_and_a(10, 'a');
    for (size_t i = 1; i < some_zeros_and_a.size(); i += 2) some_zeros_and_a[i] = '\0';
    struct Case {
        const char* name;
        std::string text;
        int at, count;
        std::string with;
        DWORD extensions = 0;
    } cases[] = {
        {"add lines", "first paragraph\nsecond", 6, 3, add},
        {"remove lines", "first " + add + "second", 6, (int)add.size() - 3, "xyz"},
        {"replace all", add, 0, (int)add.size(), add.substr(7) + "tail"},
        {"zero bytes among zero bytes", "words\n" + zeros + "\nend", 16, 0, zeros.substr(10) + "ab"},
        {"zero bytes before the first", zeros + "\nend", 0, 0, zeros.substr(10) + "x"},
        {"zero bytes replaced by fewer lines", "words\n" + zeros + "\nend", 11, 20, some_zeros_and_a},
        // Word wrap: the break iterator and the converted windows of
        // ISO-8859-1 text are made during the change.
        {"word wrap, Latin-1 words", "ab", 1, 0, "caf\xE9 na\xEFve r\xE9sum\xE9 d\xE9j\xE0 vu " + add, TEX_WORDWRAP},
        {"word wrap, lines removed", "first " + add + "second", 6, (int)add.size() - 3, "xyz", TEX_WORDWRAP},
    };
    // With TEX_CLUSTERS (turned on after the text is laid out) the change
    // also makes the layout's cluster iterator, which may fail too.
    for (DWORD ext : {0u, (DWORD)TEX_CLUSTERS})
    for (const Case& c : cases) {
        const std::string want = c.text.substr(0, c.at) + c.with + c.text.substr(c.at + c.count);
        int completed = 0, refused = 0;
        for (int n = 1; n < 200; ++n) {
            SCOPED_TRACE(std::string(c.name) + ", failing allocation " + std::to_string(n) + ", bits " +
                         std::to_string(ext));
            LayoutPair p(ext ? "test-utf8" : "test", 48);
            ASSERT_TRUE(p.ok());
            p.layout->extensions = c.extensions;
            p.set_text(c.text);
            p.layout->extensions = ext;
            p.layout->cursor = p.layout->sel_begin = 3;
            const std::vector<LineKey> before = p.lines();
            tvkTestFailAllocation(n);
            int r = p.replace(c.at, c.count, c.with);
            tvkTestFailAllocation(0);
            EXPECT_LAYOUT_VALID(p);
            if (p.text() == want) {
                ++completed;
                EXPECT_EQ(r, (int)c.with.size());
                EXPECT_EQ(p.text_lines(), p.fresh_lines());
                EXPECT_EQ(p.layout->cursor, c.at + (int)c.with.size());
            } else {
                ++refused;
                EXPECT_EQ(r, 0);
                EXPECT_EQ(p.text(), c.text);
                EXPECT_EQ(p.lines(), before);
                EXPECT_EQ(p.layout->cursor, 3);
                EXPECT_EQ(p.layout->sel_begin, 3);
            }
        }
        EXPECT_GT(refused, 0) << c.name;
        EXPECT_GT(completed, 0) << c.name;
    }
}

// --- differential test ---------------------------------------------------------------

// Random bytes for a font: plain text, spaces, tabs, line returns (also as
// carriage returns), multi-byte characters, invalid and cut-short sequences,
// rarely a zero byte.
// With word wrap, also the characters that UAX #14 treats apart: punctuation
// that no line may start or end with, quotes, hyphens, digits, combining
// marks, CJK, an emoji sequence with a joiner, a no-break space.
// With clusters, UTF-8 text also gets the parts of grapheme clusters
// (combining marks, conjoining jamo, emoji, skin tones, zero-width joiners,
// regional indicators).
const char* const kWordPieces[] = {"(", ")", "\"", "-", "12", ",", "!", "$", "' ", "word  ", "longerword"};
const char* const kWordUtf8[] = {"\xCC\x81", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE3\x80\x82", "\xC2\xA0",
                                 "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", "\xE2\x80\x94"};

std::string random_piece(std::mt19937& rng, const std::string& font, int zero_share = 1, DWORD extensions = 0) {
    static const char* joining[] = {"\xCC\x81", "\xCC\xA3", "\xE1\x84\x80", "\xE1\x85\xA1", "\xE1\x86\xA8",
                                    "\xF0\x9F\x91\xA9", "\xF0\x9F\x8F\xBD", "\xE2\x80\x8D", "\xF0\x9F\x87\xAB"};
    const bool clusters = (extensions & TEX_CLUSTERS) != 0;
    static const char* common[] = {"a", "b", "W", "i", " ", "  ", "\t", "\n", "\n", "\r", "word ", "xyz"};
    if ((extensions & TEX_WORDWRAP) && rng() % 3 == 0) {
        bool utf8 = font == "test-utf8" || font == "DejaVu Sans";
        if (utf8 && rng() % 2 == 0) return kWordUtf8[rng() % (sizeof kWordUtf8 / sizeof *kWordUtf8)];
        return kWordPieces[rng() % (sizeof kWordPieces / sizeof *kWordPieces)];
    }
    static const char* utf8[] = {"\xE4\xB8\xAD", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xFF", "\x80", "\xE4",
                                 "\xE4\xB8", "\xC3"};
    static const char* gbk[] = {"\xB0\xA1", "\xD6\xD0", "\x81\x40", "\xB0", "\x80", "\xFF", "\x81"};
    int r = (int)(rng() % 100);
    if (r < zero_share) return std::string(1, '\0');
    if (clusters && font != "test" && font != "test-gbk" && r < 30) return joining[rng() % (sizeof joining / sizeof *joining)];
    if (font == "test-utf8" && r < 35) return utf8[rng() % (sizeof utf8 / sizeof *utf8)];
    if (font == "test-gbk" && r < 35) return gbk[rng() % (sizeof gbk / sizeof *gbk)];
    if (font == "test" && r < 10) return std::string(1, (char)(0x80 + rng() % 0x80));
    return common[rng() % (sizeof common / sizeof *common)];
}

std::string random_text(std::mt19937& rng, const std::string& font, int pieces, int zero_share = 1,
                        DWORD extensions = 0) {
    std::string s;
    for (int i = 0; i < pieces; ++i) s += random_piece(rng, font, zero_share, extensions);
    return s;
}

struct DiffConfig {
    const char* font;
    int width;
    int zero_share = 1;  // percent of the random pieces that are a zero byte
    DWORD extensions = 0;  // the layout's TEX_* bits
};

// Runs `steps` random replaces; returns false at the first disagreement.
void run_differential(const DiffConfig& cfg, uint32_t seed, int steps, int max_len) {
    SCOPED_TRACE(::testing::Message() << "font " << cfg.font << " width " << cfg.width << " seed " << seed
                                      << " extensions " << cfg.extensions);
    std::mt19937 rng(seed);
    LayoutPair p(cfg.font, cfg.width);
    ASSERT_TRUE(p.ok());
    p.layout->extensions = cfg.extensions;
    for (int step = 0; step < steps; ++step) {
        int count = p.count();
        int at = (int)(rng() % (uint32_t)(count + 1));
        int del = 0;
        int kind = (int)(rng() % 10);
        if (kind < 4 && count > at)
            del = (int)(rng() % (uint32_t)std::min(count - at, 8) + 1);
        else if (kind == 4 && count > at)
            del = (int)(rng() % (uint32_t)(count - at + 1));
        if (count > max_len) del = std::min(count - at, (int)(rng() % 200) + 20);
        if (rng() % 400 == 0) {
            at = 0;  // now and then everything goes
            del = count;
        }
        std::string ins = kind >= 8 ? random_text(rng, cfg.font, (int)(rng() % 40), cfg.zero_share, cfg.extensions)
                                    : random_text(rng, cfg.font, (int)(rng() % 4), cfg.zero_share, cfg.extensions);
        if (rng() % 50 == 0) {
            // The editor lays out again after a font or width change.
            p.ctx->max_width = rng() % 3 == 0 ? TE_NO_WRAP : (int)(rng() % 200) + 1;
            p.reset();
        }
        std::vector<LineKey> before = p.lines();
        int got = p.replace(at, del, ins);
        std::string why;
        if (!p.check(&why)) {
            ADD_FAILURE() << "step " << step << " replace(" << at << ", " << del << ", " << ins.size()
                          << " bytes): " << why << "\n before " << to_string(before) << "\n after  "
                          << to_string(p.lines());
            return;
        }
        CursorPos want_pos;
        std::vector<LineKey> fresh = p.fresh_lines(at + got, &want_pos), lines = p.text_lines();
        if (lines != fresh) {
            ADD_FAILURE() << "step " << step << " replace(" << at << ", " << del << ", " << ins.size()
                          << " bytes) width " << p.ctx->max_width << "\n layout " << to_string(lines)
                          << "\n fresh  " << to_string(fresh);
            return;
        }
        if (p.layout->cursor != at + got || p.layout->sel_begin != p.layout->cursor) {
            ADD_FAILURE() << "step " << step << ": cursor " << p.layout->cursor << " sel " << p.layout->sel_begin
                          << ", want " << at + got;
            return;
        }
        if (p.count() == 0) {
            // On an empty text the position does not report a line height.
            want_pos.height = p.layout->cursor_height;
        }
        if (p.cursor() != want_pos || p.sel_begin() != want_pos) {
            ADD_FAILURE() << "step " << step << ": cursor " << to_string(p.cursor()) << " selection "
                          << to_string(p.sel_begin()) << ", a fresh layout places it at " << to_string(want_pos);
            return;
        }
    }
}

const DiffConfig kConfigs[] = {
    {"test", 5},        {"test", 37},       {"test", 100},       {"test", TE_NO_WRAP},
    {"test-utf8", 5},   {"test-utf8", 20},  {"test-utf8", 72},   {"test-utf8", 250},
    {"test-utf8", TE_NO_WRAP}, {"test-gbk", 5}, {"test-gbk", 30}, {"test-gbk", 130},
    {"test-gbk", TE_NO_WRAP},
};

TEST(RelayoutDifferential, RandomReplacesMatchAFreshLayout) {
    uint32_t seed = 1000;
    for (const DiffConfig& cfg : kConfigs) run_differential(cfg, seed++, 2500, 1500);
}

// Lines broken by grapheme cluster (TEX_CLUSTERS): a change can join the
// cluster before it, so the line before may give its last cluster away.
TEST(RelayoutDifferential, ClusterBreaksMatchAFreshLayout) {
    const DiffConfig configs[] = {{"test-utf8", 5, 1, TEX_CLUSTERS},   {"test-utf8", 40, 1, TEX_CLUSTERS},
                                  {"test-utf8", 72, 1, TEX_CLUSTERS},  {"test-utf8", TE_NO_WRAP, 1, TEX_CLUSTERS},
                                  {"test", 37, 1, TEX_CLUSTERS},       {"test-gbk", 30, 1, TEX_CLUSTERS},
                                  {"DejaVu Sans", 60, 1, TEX_CLUSTERS}};
    uint32_t seed = 4000;
    for (const DiffConfig& cfg : configs) run_differential(cfg, seed++, 2500, 1500);
}

// Texts where a third of the pieces are zero bytes: lines of one byte that
// changes add and remove before the old lines line up again.
TEST(RelayoutDifferential, ZeroBytesAmongTheLines) {
    const DiffConfig configs[] = {{"test", TE_NO_WRAP, 33}, {"test", 37, 33}, {"test-utf8", TE_NO_WRAP, 33},
                                  {"test-utf8", 20, 33},    {"test-gbk", TE_NO_WRAP, 33}, {"test-gbk", 5, 33}};
    uint32_t seed = 3000;
    for (const DiffConfig& cfg : configs) run_differential(cfg, seed++, 2500, 1500);
}

// Word wrap: lines end at line-break opportunities, spaces hang at the wrap
// edge, and a word may move back to the line before the change.
const DiffConfig kWordWrapConfigs[] = {
    {"test", 5, 1, TEX_WORDWRAP},         {"test", 37, 1, TEX_WORDWRAP},       {"test", 100, 1, TEX_WORDWRAP},
    {"test-utf8", 20, 1, TEX_WORDWRAP},   {"test-utf8", 72, 1, TEX_WORDWRAP},  {"test-utf8", 250, 1, TEX_WORDWRAP},
    {"test-gbk", 5, 1, TEX_WORDWRAP},     {"test-gbk", 30, 1, TEX_WORDWRAP},   {"test-gbk", 130, 1, TEX_WORDWRAP},
    {"DejaVu Sans", 23, 1, TEX_WORDWRAP}, {"DejaVu Sans", 90, 1, TEX_WORDWRAP}, {"test", 37, 20, TEX_WORDWRAP},
};

TEST(RelayoutDifferential, WordWrapMatchesAFreshLayout) {
    uint32_t seed = 4000;
    for (const DiffConfig& cfg : kWordWrapConfigs) run_differential(cfg, seed++, 2500, 1500);
}

// Both line-breaking extensions: a word break or a long word's character fit
// that lands on a cluster boundary, and a change whose first line is the one
// before the cluster's line, or earlier still for a word.
const DiffConfig kWordWrapClusterConfigs[] = {
    {"test", 37, 1, TEX_WORDWRAP | TEX_CLUSTERS},        {"test-utf8", 20, 1, TEX_WORDWRAP | TEX_CLUSTERS},
    {"test-utf8", 72, 1, TEX_WORDWRAP | TEX_CLUSTERS},   {"test-gbk", 30, 1, TEX_WORDWRAP | TEX_CLUSTERS},
    {"DejaVu Sans", 23, 1, TEX_WORDWRAP | TEX_CLUSTERS}, {"DejaVu Sans", 90, 1, TEX_WORDWRAP | TEX_CLUSTERS},
};

TEST(RelayoutDifferential, WordWrapWithClustersMatchesAFreshLayout) {
    uint32_t seed = 4500;
    for (const DiffConfig& cfg : kWordWrapClusterConfigs) run_differential(cfg, seed++, 2500, 1500);
}

// A word-wrapped line cut back inside shaped text: the width of the piece
// that moves down, measured alone, is not what it added to the line (the
// line once came out 9 px narrower than nothing). A run that the long
// differential run found.
TEST(RelayoutDifferential, ALineCutBackInShapedTextIsMeasuredWhole) {
    run_differential(DiffConfig{"DejaVu Sans", 90, 1, TEX_WORDWRAP | TEX_CLUSTERS}, 5030, 3700, 3000);
}

// A font that shapes measures a shaped word whole: the width of a line that
// ends inside it, or before it, depends on bytes of the word far past the
// line's end (the face a run of punctuation and emoji is shaped with is the
// one of the first letter after it; spaces after a word are the font's own).
// Fixed changes far into the word, with every bit off and on.
TEST(Relayout, AChangeFarIntoAShapedWordReLaysTheLinesBeforeIt) {
    struct Case {
        const char* name;
        std::string text;
        int width, at, del;
        std::string with;
    } cases[] = {
        {"a jamo ends the word", "x -$\xF0\x9F\x91\xA9\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB\xE1\x86\xA8 y", 21,
         19, 3, ""},
        {"a jamo typed at the word's end", "x -$\xF0\x9F\x91\xA9\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB y", 21,
         19, 0, "\xE1\x86\xA8"},
        {"a word after the spaces", "\xE1\x85\xA1  iW\xF0\x9F\x87\xAB", 19, 10, 0, "a"},
        {"a conjunct after the spaces", "\xE0\xA4\x95  iW\xE0\xA4\x95\xE0\xA5\x8D", 19, 16, 0, "\xE0\xA4\xB7"},
    };
    for (DWORD ext : {DWORD(0), DWORD(TEX_CLUSTERS), DWORD(TEX_WORDWRAP | TEX_CLUSTERS)})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", bits " + std::to_string(ext));
            LayoutPair p("DejaVu Sans", c.width);
            ASSERT_TRUE(p.ok());
            p.layout->extensions = ext;
            p.set_text(c.text);
            ASSERT_EQ(p.replace(c.at, c.del, c.with), (int)c.with.size());
            EXPECT_LAYOUT_VALID(p);
            EXPECT_EQ(to_string(p.text_lines()), to_string(p.fresh_lines()));
        }
}

TEST(RelayoutDifferential, LongRun) {
    const char* env = getenv("TE_LONG_TESTS");
    if (!env || !*env) GTEST_SKIP() << "set TE_LONG_TESTS=1 (ctest -L long) for the million-change run";
    uint32_t seed = 5000;
    const int per_config = 1000000 / (int)(sizeof kConfigs / sizeof *kConfigs) + 1;
    for (const DiffConfig& cfg : kConfigs) run_differential(cfg, seed++, per_config, 3000);
    for (const DiffConfig& cfg : kWordWrapConfigs) run_differential(cfg, seed++, per_config / 2, 3000);
    for (const DiffConfig& cfg : kWordWrapClusterConfigs) run_differential(cfg, seed++, per_config / 2, 3000);
}

}  // namespace
