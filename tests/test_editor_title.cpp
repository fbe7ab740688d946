// The title prefix through TEM_SETTITLETEXT and TEM_GETTITLETEXT: setting,
// replacing and removing it, reading it, the values that describe where it
// ends (bytes, characters, pixels, paragraph, line), their upkeep when the
// text is wrapped anew, and the conversion of paragraph and line positions.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/editor_fixture.h"
#include "tolvik/tvkbackend.h"

namespace {

using Codes = std::vector<int>;
using Sel = std::pair<int, int>;

// Each test builds its TeEdit as a local of the test body, so the control is already destroyed
// when TearDown resets the host.
class Title : public ::testing::Test {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
};

void set_text(TeEdit& h, const char* s) { h.send(HM_SETTEXT, 0, (LPARAM)s); }
// The cast through intptr_t sign-extends a negative length into WPARAM. A length of 0, the default
// here, takes the whole string.
LRESULT set_title(TeEdit& h, const char* s, int len = 0) {
    return h.send(TEM_SETTITLETEXT, (WPARAM)(intptr_t)len, (LPARAM)s);
}
// `max` counts bytes without the terminator, so `buf` needs max + 1 bytes: with 3, "Nam" and its
// zero fill four.
int get_title(TeEdit& h, char* buf, int max) { return (int)h.send(TEM_GETTITLETEXT, (WPARAM)(intptr_t)max, (LPARAM)buf); }

TEST_F(Title, IgnoredWithoutTheTitleStyle) {
    TeEdit h;
    set_text(h, "xy");
    EXPECT_EQ(set_title(h, "Name: "), 0);
    EXPECT_EQ(h.content(), "xy");
    // The marks show that the call writes: without the title style the buffer comes back as an
    // empty string, whereas a styled control with no title leaves it alone.
    char buf[8] = "#######";
    EXPECT_EQ(get_title(h, buf, 7), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(get_title(h, nullptr, 7), 0);
}

TEST_F(Title, SetReplaceRemoveAndRead) {
    TeEdit h("test", TES_TITLE);
    set_text(h, "xy");
    // Cleared before the title is set, so that the flag check further down speaks for the title
    // alone.
    h.ed()->flags &= ~VOR_TEF_CONTCHANGED;
    h.notes();
    set_title(h, "Name: ");
    mRedactor* e = h.ed();
    EXPECT_EQ(h.content(), "Name: xy");
    EXPECT_EQ(e->title_idx, 6);
    EXPECT_EQ(e->title_text_idx, 6);
    // Six characters of 8 px put the title's end at x = 48. With no line return it stays in
    // paragraph 0, so the offset in that paragraph is also 6.
    EXPECT_EQ(e->title_x, 48);
    EXPECT_EQ(e->title_y, 0);
    EXPECT_EQ(e->title_last_height, 18);
    EXPECT_EQ(e->title_paracount, 0);
    EXPECT_EQ(e->title_last_para_text_index, 6);
    // Positions count the title's characters too, so 6 is the first place after "Name: ".
    // content() includes the title, text() leaves it out.
    EXPECT_EQ(h.sel(), Sel(6, 6));
    EXPECT_EQ(h.text(), "xy");
    EXPECT_EQ(h.notes(), Codes{}) << "no notification";
    EXPECT_FALSE(e->flags & VOR_TEF_CONTCHANGED);

    char buf[16] = "";
    EXPECT_EQ(get_title(h, buf, 3), 3);
    EXPECT_STREQ(buf, "Nam");
    EXPECT_EQ(get_title(h, buf, 15), 6);
    EXPECT_STREQ(buf, "Name: ");
    EXPECT_EQ(get_title(h, buf, 0), 0);
    EXPECT_EQ(get_title(h, buf, -4), 0);

    set_title(h, "Ab");
    EXPECT_EQ(h.content(), "Abxy");
    EXPECT_EQ(e->title_idx, 2);
    set_title(h, "Title", 3);
    EXPECT_EQ(h.content(), "Titxy");
    set_title(h, "Ti", 7);  // beyond the string: the whole string
    EXPECT_EQ(h.content(), "Tixy");
    // A negative length acts like 0 and takes the whole string.
    set_title(h, "Tq", INT_MIN);
    EXPECT_EQ(h.content(), "Tqxy");

    set_title(h, nullptr);
    EXPECT_EQ(h.content(), "xy");
    EXPECT_EQ(e->title_idx, -1);
    // Without a title every value is -1, because 0 is a real one: a title on the first line has
    // title_y 0 and title_paracount 0.
    for (int v : {e->title_text_idx, e->title_x, e->title_y, e->title_last_height, e->title_paracount,
                  e->title_last_para_text_index, e->title_linecount, e->title_last_line_text_index})
        EXPECT_EQ(v, -1);
    strcpy(buf, "#");
    EXPECT_EQ(get_title(h, buf, 15), 0);
    EXPECT_STREQ(buf, "#") << "nothing written without a title";
    set_title(h, "");
    EXPECT_EQ(h.content(), "xy");
    EXPECT_TRUE(h.consistent());
}

TEST_F(Title, MultiByteTitleAndItsLineReturn) {
    TeEdit h("test-gbk", TES_TITLE);
    set_text(h, "ab");
    // In GBK the first two bytes are one character, so the title has 2 + 1 + 1 = 4 bytes but 3
    // characters. The line return ends paragraph 0, and the text begins at offset 0 of paragraph
    // 1, one line (18 px) down.
    set_title(h, "\xB0\xA1:\n");
    mRedactor* e = h.ed();
    EXPECT_EQ(e->title_idx, 4);
    EXPECT_EQ(e->title_text_idx, 3);
    EXPECT_EQ(e->title_paracount, 1);
    EXPECT_EQ(e->title_last_para_text_index, 0);
    EXPECT_EQ(e->title_x, 0);
    EXPECT_EQ(e->title_y, 18);
    int idx = 0, off = 1;
    // FALSE converts a paragraph position of the editable text into one of the whole content:
    // paragraph 0 + 1, offset 1 + 0. TRUE does the same for lines.
    texteditor_add_title_content(e, &idx, &off, FALSE);
    EXPECT_EQ(idx, 1);
    EXPECT_EQ(off, 1);
    idx = 0, off = 0;
    texteditor_add_title_content(e, &idx, &off, TRUE);
    EXPECT_EQ(idx, 1);
    EXPECT_EQ(off, 0);
    EXPECT_EQ(h.sel(), Sel(3, 3));
}

TEST_F(Title, ATitleFillingAWrappedLineEndsBeforeTheNextLine) {
    TeEdit h("test-utf8", TES_TITLE | TES_AUTOWRAP, 80, 100);  // ten one-byte characters a line
    mRedactor* e = h.ed();
    set_title(h, "0123456789");
    // Brings title_linecount and title_last_line_text_index up to date, so it comes before each
    // check of them in this test.
    texteditor_update_title_line(e);
    // The layout keeps an empty line after a full wrapped line: the text begins there.
    EXPECT_EQ(e->title_linecount, 1);
    EXPECT_EQ(e->title_last_line_text_index, 0);

    set_text(h, "abc");
    texteditor_update_title_line(e);
    EXPECT_EQ(e->title_linecount, 1);
    EXPECT_EQ(e->title_last_line_text_index, 0);
    int idx = 0, off = 2;
    texteditor_add_title_content(e, &idx, &off, TRUE);
    EXPECT_EQ(idx, 1);
    EXPECT_EQ(off, 2);
    idx = 1, off = INT_MAX;
    texteditor_add_title_content(e, &idx, &off, TRUE);
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(off, INT_MAX);
    // A null index pointer must be accepted; returning at all is the check.
    texteditor_add_title_content(e, nullptr, &off, TRUE);

    // A title that ends inside its line.
    set_title(h, "012345");
    // Six of the ten places are used, so the text begins on the title's own line, at offset 6.
    texteditor_update_title_line(e);
    EXPECT_EQ(e->title_linecount, 0);
    EXPECT_EQ(e->title_last_line_text_index, 6);
}

TEST_F(Title, TheLineValuesNameWhereTheEditableTextBegins) {
    struct Case {
        DWORD style;
        const char* title;
        const char* text;
    } cases[] = {
        {0, "Name: ", ""},
        {0, "Name: ", "ab"},
        {0, "a\nb\n", "cd"},
        {TES_AUTOWRAP, "0123456789", ""},
        {TES_AUTOWRAP, "0123456789", "x"},
        {TES_AUTOWRAP, "0123456789012", "xy"},
        {TES_AUTOWRAP, "01234\n012345678", "9"},
    };
    for (const Case& c : cases) {
        TeEdit h("test", TES_TITLE | c.style, 80, 100);
        set_text(h, c.text);
        set_title(h, c.title);
        mRedactor* e = h.ed();
        texteditor_update_title_line(e);
        BOOL out = FALSE;
        int at = TE_LCALL(e, getIndexByLine, e->title_linecount, e->title_last_line_text_index, &out, TRUE);
        EXPECT_EQ(at, e->title_text_idx) << c.title << "|" << c.text;
        // INT_MAX lies past any text here, so this asks for the last line; the title's line must
        // exist even when the text is empty.
        int lines = TE_LCALL(e, getLineByIndex, INT_MAX, nullptr, TRUE);
        EXPECT_LE(e->title_linecount, lines) << c.title << "|" << c.text;
    }
}

TEST_F(Title, ValuesFollowARelayoutOfTheWholeText) {
    TeEdit h("test", TES_TITLE | TES_AUTOWRAP, 200, 100);
    set_text(h, "text");
    set_title(h, "0123456789ab");  // 12 characters, 96 px
    mRedactor* e = h.ed();
    EXPECT_EQ(e->title_x, 96);
    EXPECT_EQ(e->title_y, 0);
    // Only the width changes and the title is not set again. Ten characters stay on the first line
    // and "ab" wraps, so the end moves to x = 2 * 8 and y = 18.
    MoveWindow(h.edit, 4, 4, 80, 100);  // ten characters a line: the title now wraps
    EXPECT_EQ(e->title_x, 16);
    EXPECT_EQ(e->title_y, 18);
    // y = 20 falls on the second line and x = 0 is left of the title's end at 16, so the cursor is
    // put at 12, not inside the title.
    h.mouse_down(0, 20);
    h.mouse_up(0, 20);
    EXPECT_EQ(h.sel(), Sel(12, 12)) << "left of the title's end on its last line";
    EXPECT_TRUE(h.consistent());
}

// The editor's checker holds the title values against the lines, the cursor
// out of the title and the offsets; each spoilt value is its fault.
TEST_F(Title, TheEditorsCheckerCatchesEveryStaleValue) {
    struct Case {
        const char* what;
        void (*spoil)(mRedactor*);
    } cases[] = {
        {"title characters", [](mRedactor* e) { e->title_text_idx += 1; }},
        {"title end x", [](mRedactor* e) { e->title_x += 8; }},
        {"title end line", [](mRedactor* e) { e->title_y += 18; }},
        {"title paragraph", [](mRedactor* e) { e->title_paracount += 1; }},
        {"title column", [](mRedactor* e) { e->title_last_para_text_index -= 1; }},
        {"a title longer than the text", [](mRedactor* e) { e->title_idx = 99; }},
        {"a line value without a title", [](mRedactor* e) {
             // The other values are cleared first, so that the line count is the only one left
             // over.
             e->title_idx = -1;
             texteditor_clear_title_values(e);
             e->title_linecount = 0;
         }},
        {"cursor inside the title", [](mRedactor* e) { TE_LCALL(e, setCursor, 2, FALSE); }},
        {"negative offset", [](mRedactor* e) { e->offY = -1; }},
    };
    // A fresh control for each case, since a spoilt value is not restored. The check before
    // spoiling ties the fault to that one change.
    for (const Case& c : cases) {
        TeEdit h("test", TES_TITLE);
        set_text(h, "text\nmore");
        set_title(h, "T:\nab");
        ASSERT_EQ(h.fault(), "") << c.what;
        c.spoil(h.ed());
        EXPECT_NE(h.fault(), "") << c.what;
    }
}

}  // namespace
