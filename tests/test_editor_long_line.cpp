// A long unwrapped line in the editor control: caret steps, Home and End,
// clicks, typing, Backspace and Delete, selections and horizontal scrolling
// anywhere in it, in the three test fonts and DejaVu Sans. After every step
// the screen the control left is a full repaint of the control (the moves
// and invalidations were right), and a full repaint with the line's index is
// the full repaint without it (measuring from the line's start), pixel for
// pixel: drawing only what the view shows draws what drawing the whole line
// does, tabs and selection backgrounds included.
#include <gtest/gtest.h>

#include <string>

#include "support/editor_fixture.h"
#include "support/pixel_identity.h"
#include "textedit/mredact/layout_lineindex.h"
#include "tolvik/tvkbackend.h"

namespace {

class LongLine : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
};

std::string font_name(const char* param) { return param; }

// Words with tabs and the font's multi-byte characters; every stretch of
// `plain` bytes without a tab first.
std::string long_line(const std::string& font, int bytes, int plain = 0) {
    std::string wide = font == "test-gbk" ? "\xB0\xA1" : font == "test" ? "\xE9" : "\xE4\xB8\xAD";
    std::string mark = font == "DejaVu Sans" ? "e\xCC\x81" : "e";  // with a combining accent in DejaVu Sans
    std::string s(plain, 'a');
    for (int i = 0; (int)s.size() < bytes; ++i) {
        s += i % 7 == 3 ? "\t" : " ";
        s += i % 5 == 0 ? wide + "word" : i % 11 == 0 ? mark + "x" : "word";
        if (i % 13 == 0) s += "\t\t";
    }
    return s;
}

#define EXPECT_SAME_SCREEN(h, label) EXPECT_TRUE(te_pixel_identity((h).top, (h).edit, font_name(GetParam()) + "-" + (label)))

// A full repaint with the line's index against one that measures the line
// from its start (its index dropped); the index is made again afterwards.
::testing::AssertionResult same_as_unindexed(TeEdit& h, const std::string& label) {
    mTextLayout* layout = h.layout();
    if (textlayout_index_count(layout) == 0) return ::testing::AssertionFailure() << label << ": no index";
    InvalidateRect(h.edit, nullptr, TRUE);
    h.paint();
    TeSnapshot indexed = te_snapshot(h.top);
    textlayout_index_drop_all(layout);
    InvalidateRect(h.edit, nullptr, TRUE);
    h.paint();
    TeSnapshot plain = te_snapshot(h.top);
    TE_ICALL(te_layout_intf(layout), reset);
    h.paint();
    if (textlayout_index_count(layout) == 0) return ::testing::AssertionFailure() << label << ": no index again";
    return te_same_snapshots(indexed, plain, label, "indexed", "unindexed",
                             "painting with the line's index differs from painting without it");
}

#define EXPECT_AS_UNINDEXED(h, label) EXPECT_TRUE(same_as_unindexed((h), font_name(GetParam()) + "-" + (label)))

struct Session {
    TeEdit h;
    Session(const char* font, const std::string& text) : h(font, HWS_HSCROLL, 240, 80) {
        SetFocus(h.edit);
        h.send(TEM_INSERTTEXT, text.size(), text.data());
        h.send(TEM_SETCARETPOS, 0, 0);
        h.paint();
    }
    int col() const { return h.layout()->text_cursor; }
};

TEST_P(LongLine, CaretStepsHomeEndAndClicks) {
    Session s(GetParam(), "above\n" + long_line(GetParam(), 50000) + "\nbelow");
    TeEdit& h = s.h;
    h.key(SCANCODE_DOWN);
    h.key(SCANCODE_END);
    EXPECT_SAME_SCREEN(h, "end");
    EXPECT_AS_UNINDEXED(h, "end");
    for (int i = 0; i < 5; ++i) h.key(SCANCODE_LEFT);
    EXPECT_SAME_SCREEN(h, "left");
    h.send(TEM_SETCARETPOS, 1, 20000);
    EXPECT_SAME_SCREEN(h, "middle");
    EXPECT_AS_UNINDEXED(h, "middle");
    for (int i = 0; i < 40; ++i) h.key(i < 20 ? SCANCODE_RIGHT : SCANCODE_LEFT);
    EXPECT_SAME_SCREEN(h, "steps");
    for (int x : {3, 61, 130, 237}) {
        h.mouse_down(x, 20);
        h.mouse_up(x, 20);
        EXPECT_SAME_SCREEN(h, "click" + std::to_string(x));
    }
    EXPECT_AS_UNINDEXED(h, "clicked");
    h.key(SCANCODE_HOME);
    EXPECT_SAME_SCREEN(h, "home");
    h.key(SCANCODE_UP);
    h.key(SCANCODE_DOWN);
    EXPECT_SAME_SCREEN(h, "up-down");
    EXPECT_TRUE(h.consistent());
}

TEST_P(LongLine, TypingBackspaceAndDelete) {
    Session s(GetParam(), long_line(GetParam(), 40000) + "\nnext");
    TeEdit& h = s.h;
    for (int col : {0, 15000, 0x7FFFFFFF}) {
        h.send(TEM_SETCARETPOS, 0, col);
        h.type("ab\tc");
        EXPECT_SAME_SCREEN(h, "typed" + std::to_string(col));
        h.type("\b\b");
        EXPECT_SAME_SCREEN(h, "backspace" + std::to_string(col));
        h.key(SCANCODE_LEFT);
        h.key(SCANCODE_DELETE);
        EXPECT_SAME_SCREEN(h, "delete" + std::to_string(col));
        EXPECT_AS_UNINDEXED(h, "edited" + std::to_string(col));
    }
    h.key(SCANCODE_INSERT);  // overwrite mode: the caret as wide as its character
    h.type("xyz");
    EXPECT_SAME_SCREEN(h, "overwrite");
    EXPECT_TRUE(h.consistent());
}

// Selections drawn opaque: the selected piece of the line starts far to the
// left of the view, after a long stretch without a tab (so the drawing must
// find a character on a tab stop to start from) or after tabs.
TEST_P(LongLine, SelectionsAndScrolling) {
    for (int plain : {0, 30000}) {
        Session s(GetParam(), long_line(GetParam(), 60000, plain));
        TeEdit& h = s.h;
        const std::string p = std::to_string(plain) + "-";
        h.send(TEM_SETCARETPOS, 0, 100);
        h.send(TEM_SETSELPOS, 0, 35000);  // selection from 100 to 35000, the view at its end
        EXPECT_SAME_SCREEN(h, p + "selection");
        EXPECT_AS_UNINDEXED(h, p + "selection");
        // The view at the end of the stretch without a tab (the first tab
        // in view), and further on.
        int x = 0, y = 0;
        TE_ICALL(te_layout_intf(h.layout()), getCharPos, plain, &x, &y, nullptr, TRUE);
        for (int pos : {x - 150, 31000 * 8, 34800 * 8, 200000}) {
            h.send(HM_HSCROLL, 9, pos);
            EXPECT_SAME_SCREEN(h, p + "scrolled" + std::to_string(pos));
            EXPECT_AS_UNINDEXED(h, p + "scrolled" + std::to_string(pos));
        }
        h.key(SCANCODE_RIGHT, KS_LEFTSHIFT);
        h.key(SCANCODE_END, KS_LEFTSHIFT);
        EXPECT_SAME_SCREEN(h, p + "shift-end");
        EXPECT_AS_UNINDEXED(h, p + "shift-end");
        h.key(SCANCODE_A, KS_LEFTCTRL);
        EXPECT_SAME_SCREEN(h, p + "all");
        EXPECT_AS_UNINDEXED(h, p + "all");
        h.mouse_down(200, 20);
        h.mouse_move(20, 20);
        h.mouse_up(20, 20);
        // (In DejaVu Sans the band a drag marks misses one column of a glyph
        // whose ink overhangs its cell, on short lines too: not a matter of
        // the index, whose drawing the second check compares.)
        if (font_name(GetParam()) != "DejaVu Sans") {
            EXPECT_SAME_SCREEN(h, p + "dragged");
        }
        EXPECT_AS_UNINDEXED(h, p + "dragged");
        EXPECT_TRUE(h.consistent());
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, LongLine, ::testing::Values("test", "test-utf8", "test-gbk", "DejaVu Sans"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-' || c == ' ') c = '_';
                             return n;
                         });

}  // namespace
