// Word and document keys, the kept column (TEX_WORDKEYS) and the caret at the
// moving end (TEX_CARETATEND), driven by key and mouse messages.
//
// Test fonts: "test" is ISO-8859-1, "test-utf8" UTF-8, "test-gbk" GBK; every
// one-byte character is 8 px wide, every multi-byte one 16 px; a line is
// 18 px. "DejaVu Sans" is a real UTF-8 font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/editor_fixture.h"
#include "support/key_walk.h"
#include "textedit/mredact/te_words.h"

namespace {

class EditorWords : public ::testing::Test {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
};

void turn_on(TeEdit& e, DWORD bits) { e.send(TEM_SETEXTENSIONS, bits, bits); }

std::vector<int> walk(TeEdit& e, int code, DWORD flags, bool moving_end = false) {
    return te_walk(e, code, flags, moving_end);
}

// Where Ctrl+Right and Ctrl+Left stop, in each charset and in a real font:
// word starts and line ends, spaces and punctuation runs passed over,
// combining marks kept with their letter, ideographs as words.
TEST_F(EditorWords, CtrlArrowsStopAtWordStartsAndLineEnds) {
    struct Case {
        const char* font;
        std::string text;  // in the font's charset
        std::vector<int> right, left;  // from the start, from the end
    } cases[] = {
        // foo, bar...baz\n  qux   (a single '.' inside a word keeps it whole)
        {"test", "foo, bar...baz\n  qux", {5, 11, 14, 17, 20}, {17, 14, 11, 5, 0}},
        {"test", "a.b c--d", {4, 7, 8}, {7, 4, 0}},
        {"test", "caf\xE9 na\xEFve!", {5, 11}, {5, 0}},  // Latin-1 letters
        // e + U+0301, t, e + U+0301, space, 日本語, space, ok
        {"test-utf8", "e\xCC\x81te\xCC\x81 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ok", {6, 10, 12}, {10, 6, 0}},
        {"DejaVu Sans", "e\xCC\x81te\xCC\x81 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ok", {6, 10, 12}, {10, 6, 0}},
        {"DejaVu Sans", "\xE2\x80\x9CQuote\xE2\x80\x9D \xE2\x80\x94 end.", {1, 10, 14}, {10, 1, 0}},
        // 中文 abc，def (a full-width comma)
        {"test-gbk", "\xD6\xD0\xCE\xC4 abc\xA3\xAC" "def", {3, 7, 10}, {7, 3, 0}},
        {"test-gbk", "x\n\n  y", {1, 2, 5, 6}, {5, 2, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.font) + ": " + c.text);
        TeEdit e(c.font);
        if (!e.ed()) continue;  // the real font is missing
        turn_on(e, TEX_WORDKEYS);
        e.replace_all(c.text);
        e.set_cursor(0);
        EXPECT_EQ(walk(e, SCANCODE_RIGHT, KS_CTRL), c.right);
        EXPECT_EQ(walk(e, SCANCODE_LEFT, KS_CTRL), c.left);
    }
}

TEST_F(EditorWords, ShiftExtendsFromTheMovingEndAndTheTitleIsAStop) {
    TeEdit e("test", TES_TITLE);
    turn_on(e, TEX_WORDKEYS);
    e.set_title("Name: ");  // 6 characters
    e.replace(6, 0, "one two three");
    e.set_cursor(10);  // after "one "
    e.key(SCANCODE_RIGHT, KS_CTRL | KS_SHIFT);
    EXPECT_EQ(e.sel(), std::make_pair(10, 14));
    e.key(SCANCODE_RIGHT, KS_CTRL | KS_SHIFT);
    EXPECT_EQ(e.sel(), std::make_pair(10, 19));
    e.key(SCANCODE_LEFT, KS_CTRL | KS_SHIFT);
    e.key(SCANCODE_LEFT, KS_CTRL | KS_SHIFT);
    e.key(SCANCODE_LEFT, KS_CTRL | KS_SHIFT);
    EXPECT_EQ(e.sel(), std::make_pair(10, 6));  // never into the title
    e.key(SCANCODE_LEFT, KS_CTRL);
    EXPECT_EQ(e.sel(), std::make_pair(6, 6));
    e.key(SCANCODE_END, KS_CTRL | KS_SHIFT);
    EXPECT_EQ(e.sel(), std::make_pair(6, 19));
    e.key(SCANCODE_HOME, KS_CTRL);
    EXPECT_EQ(e.sel(), std::make_pair(6, 6));
    long pings = GetPingCount();
    e.key(SCANCODE_BACKSPACE, KS_CTRL);  // nothing before the text to remove
    EXPECT_EQ(e.content(), "Name: one two three");
    EXPECT_EQ(GetPingCount(), pings);
}

TEST_F(EditorWords, CtrlHomeAndEndReachTheEndsOfTheText) {
    TeEdit e;
    turn_on(e, TEX_WORDKEYS);
    e.replace_all(te_numbered_lines(30));
    e.paint();
    e.set_cursor(20);
    int total = textlayout_get_text_count(e.layout());
    e.key(SCANCODE_END, KS_CTRL);
    EXPECT_EQ(e.sel(), std::make_pair(total, total));
    EXPECT_GT(e.ed()->offY, 0);  // the view followed
    e.key(SCANCODE_HOME, KS_CTRL | KS_SHIFT);
    EXPECT_EQ(e.sel(), std::make_pair(total, 0));
    EXPECT_EQ(e.ed()->offY, 0);
}

// Ctrl+Backspace and Ctrl+Delete: what is removed, and one undo step each.
TEST_F(EditorWords, CtrlBackspaceAndDeleteRemoveToTheStop) {
    struct Case {
        int cursor;
        int code;
        const char* after;
        int cursor_after;
    } cases[] = {
        {14, SCANCODE_BACKSPACE, "foo, bar...", 11},  // from the end: "baz"
        {11, SCANCODE_BACKSPACE, "foo, baz", 5},      // "bar..."
        {8, SCANCODE_BACKSPACE, "foo, ...baz", 5},
        {5, SCANCODE_BACKSPACE, "bar...baz", 0},      // ", " and "foo"
        {0, SCANCODE_DELETE, "bar...baz", 0},
        {6, SCANCODE_DELETE, "foo, bbaz", 6},         // "ar..." up to "baz"
        {14, SCANCODE_DELETE, "foo, bar...baz", 14},  // at the end: nothing
        {0, SCANCODE_BACKSPACE, "foo, bar...baz", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor << " " << c.code);
        TeEdit e;
        turn_on(e, TEX_WORDKEYS | TEX_UNDO);
        e.set_text("foo, bar...baz");
        e.set_cursor(c.cursor);
        e.notes();
        e.key(c.code, KS_CTRL);
        EXPECT_EQ(e.text(), c.after);
        EXPECT_EQ(e.sel(), std::make_pair(c.cursor_after, c.cursor_after));
        bool changed = std::string(c.after) != "foo, bar...baz";
        EXPECT_EQ(e.notes(), changed ? std::vector<int>{TEN_CHANGE} : std::vector<int>{});
        EXPECT_EQ(e.send(TEM_UNDO), changed ? 1 : 0);
        EXPECT_EQ(e.text(), "foo, bar...baz");
        EXPECT_EQ(e.send(TEM_CANUNDO), 0);  // one step
    }
}

TEST_F(EditorWords, WordRemovalOfASelectionOrOnAReadOnlyControl) {
    TeEdit e;
    turn_on(e, TEX_WORDKEYS);
    e.replace_all("one two three");
    e.set_cursor(5);
    e.set_cursor(9, true);  // "wo t"
    e.key(SCANCODE_DELETE, KS_CTRL);
    EXPECT_EQ(e.text(), "one three");
    e.send(TEM_SETREADONLY, TRUE);
    long pings = GetPingCount();
    e.key(SCANCODE_BACKSPACE, KS_CTRL);
    e.key(SCANCODE_DELETE, KS_CTRL);
    EXPECT_EQ(GetPingCount(), pings + 2);
    EXPECT_EQ(e.text(), "one three");
}

// Up, Down, Page Up and Page Down keep the column they started from.
TEST_F(EditorWords, VerticalMovesKeepTheColumnUntilAnotherMove) {
    for (DWORD bits : {0u, (unsigned)TEX_WORDKEYS}) {
        SCOPED_TRACE(bits);
        TeEdit e;
        turn_on(e, bits);
        e.replace_all("abcdefgh\nab\nabcdefgh");
        e.set_cursor(6);
        e.key(SCANCODE_DOWN);
        EXPECT_EQ(e.sel().first, 11);  // the end of "ab"
        e.key(SCANCODE_DOWN);
        EXPECT_EQ(e.sel().first, bits ? 18 : 14);
        e.key(SCANCODE_UP, KS_SHIFT);
        e.key(SCANCODE_UP, KS_SHIFT);
        EXPECT_EQ(e.sel().second, bits ? 6 : 2);
        // A horizontal move takes a new column.
        e.set_cursor(20);
        e.key(SCANCODE_LEFT);
        e.key(SCANCODE_UP);
        e.key(SCANCODE_UP);
        EXPECT_EQ(e.sel().first, bits ? 7 : 2);
        // So does an edit.
        e.set_cursor(17);
        e.key(SCANCODE_UP);  // column 5, to the end of "ab"
        e.type("x");         // "abx": from column 3
        e.key(SCANCODE_UP);
        EXPECT_EQ(e.sel().first, 3);
    }
}

TEST_F(EditorWords, PageKeysKeepTheColumn) {
    std::string text = "abcdefgh\n";
    for (int i = 0; i < 29; ++i) text += "ab\n";
    for (DWORD bits : {0u, (unsigned)TEX_WORDKEYS}) {
        SCOPED_TRACE(bits);
        TeEdit e;
        turn_on(e, bits);
        e.replace_all(text);
        e.set_cursor(6);
        e.key(SCANCODE_PAGEDOWN);
        EXPECT_GT(e.sel().first, 9);
        e.key(SCANCODE_PAGEUP);
        e.key(SCANCODE_PAGEUP);
        EXPECT_EQ(e.sel().first, bits ? 6 : 2);
    }
}

// The caret at the moving end: drawn there, reported there; the anchor is
// the other end.
TEST_F(EditorWords, CaretAtTheMovingEnd) {
    for (DWORD bits : {0u, (unsigned)TEX_CARETATEND}) {
        SCOPED_TRACE(bits);
        TeEdit e;
        SetFocus(e.edit);
        turn_on(e, bits);
        e.replace_all("abcdefgh\nijkl");
        e.set_cursor(2);
        e.key(SCANCODE_RIGHT, KS_SHIFT);
        e.key(SCANCODE_RIGHT, KS_SHIFT);
        TVKCARETINFO c{};
        GetCaretInfo(e.edit, &c);
        EXPECT_EQ(c.x, bits ? 32 : 16);
        int para = -1, col = -1, spara = -1, scol = -1;
        e.send(TEM_GETCARETPOS, &para, &col);
        e.send(TEM_GETSELPOS, &spara, &scol);
        EXPECT_EQ(col, bits ? 4 : 2);
        EXPECT_EQ(scol, bits ? 2 : 4);
        int line = -1, lcol = -1;
        e.send(TEM_GETLINECARETPOS, &line, &lcol);
        EXPECT_EQ(lcol, bits ? 4 : 2);
        // A drag: the caret follows the pointer, the press stays the anchor.
        e.mouse_down(8 * 1 + 1, 5);
        e.mouse_move(8 * 2 + 1, 18 + 5);
        GetCaretInfo(e.edit, &c);
        EXPECT_EQ(c.x, bits ? 16 : 8);
        EXPECT_EQ(c.y, bits ? 18 : 0);
        e.mouse_up(8 * 2 + 1, 18 + 5);
        EXPECT_EQ(e.sel(), std::make_pair(1, 11));
        // Typing replaces the selection; the caret is after the new character.
        e.type("Z");
        GetCaretInfo(e.edit, &c);
        EXPECT_EQ(c.x, 16);
        EXPECT_EQ(c.y, 0);
    }
}

// With the bits off the Ctrl keys do what their plain keys do.
TEST_F(EditorWords, OffTheCtrlKeysAreThePlainOnes) {
    TeEdit e;
    e.replace_all("foo bar\nbaz");
    e.set_cursor(1);
    e.key(SCANCODE_RIGHT, KS_CTRL);
    EXPECT_EQ(e.sel(), std::make_pair(2, 2));
    e.key(SCANCODE_END, KS_CTRL);
    EXPECT_EQ(e.sel(), std::make_pair(7, 7));
    e.key(SCANCODE_HOME, KS_CTRL | KS_SHIFT);
    EXPECT_EQ(e.sel(), std::make_pair(7, 0));
    EXPECT_EQ(e.key_result(SCANCODE_BACKSPACE, KS_CTRL), 1);
    e.set_cursor(0);
    e.key(SCANCODE_DELETE, KS_CTRL);
    EXPECT_EQ(e.text(), "oo bar\nbaz");
}

}  // namespace

namespace {

// Click gestures (TEX_MOUSE). Test font: 8 px characters, 18 px lines.
void dblclk(TeEdit& e, int x, int y) {
    e.mouse_down(x, y);
    e.mouse_up(x, y);
    e.mouse_down(x, y);
    e.send(HM_LBUTTONDBCLK, KS_LEFTBUTTON, (LPARAM)((y << 16) | (x & 0xFFFF)));
}
void shift_down(TeEdit& e, int x, int y) {
    e.send(HM_LBUTTONDOWN, KS_LEFTBUTTON | KS_SHIFT, (LPARAM)((y << 16) | (x & 0xFFFF)));
}

TEST_F(EditorWords, DoubleAndTripleClicksSelectWordsAndParagraphs) {
    for (DWORD bits : {0u, (unsigned)TEX_MOUSE}) {
        SCOPED_TRACE(bits);
        TeEdit e;
        turn_on(e, bits);
        e.replace_all("one two, three\nsecond line here\nthird");
        e.notes();
        dblclk(e, 5 * 8 + 3, 5);  // on the 'w' of "two"
        std::vector<int> n = e.notes();
        EXPECT_EQ(n.back(), TEN_DBLCLK);
        EXPECT_EQ(e.sel(), bits ? std::make_pair(4, 7) : std::make_pair(5, 5));
        e.mouse_move(12 * 8 + 3, 5);  // "three": by whole words
        EXPECT_EQ(e.sel(), bits ? std::make_pair(4, 14) : std::make_pair(5, 12));
        e.mouse_move(1 * 8 + 3, 5);  // "one": the anchor is the word's other end
        EXPECT_EQ(e.sel(), bits ? std::make_pair(7, 0) : std::make_pair(5, 1));
        e.mouse_up(1 * 8 + 3, 5);
        // A press right at a double click: the paragraph, its line return
        // included (a drag in between made the press above a plain one).
        dblclk(e, 5 * 8 + 3, 5);
        e.mouse_up(5 * 8 + 3, 5);
        e.mouse_down(5 * 8 + 3, 5);
        EXPECT_EQ(e.sel(), bits ? std::make_pair(0, 15) : std::make_pair(5, 5));
        e.mouse_move(3 * 8, 18 + 5);  // into the next paragraph: by paragraphs
        EXPECT_EQ(e.sel(), bits ? std::make_pair(0, 32) : std::make_pair(5, 18));
        e.mouse_up(3 * 8, 18 + 5);
        // The next press is a plain one again.
        e.mouse_down(5 * 8 + 3, 5);
        e.mouse_up(5 * 8 + 3, 5);
        EXPECT_EQ(e.sel(), std::make_pair(5, 5));
    }
}

TEST_F(EditorWords, ShiftClickExtendsFromTheAnchor) {
    for (DWORD bits : {0u, (unsigned)TEX_MOUSE}) {
        SCOPED_TRACE(bits);
        TeEdit e;
        turn_on(e, bits);
        e.replace_all("one two, three\nsecond");
        e.set_cursor(2);
        shift_down(e, 10 * 8 + 2, 5);
        EXPECT_EQ(e.sel(), bits ? std::make_pair(2, 10) : std::make_pair(10, 10));
        e.mouse_move(3 * 8 + 2, 18 + 5);
        e.mouse_up(3 * 8 + 2, 18 + 5);
        EXPECT_EQ(e.sel(), bits ? std::make_pair(2, 18) : std::make_pair(10, 18));
    }
}

// The word under a double click in each charset, and never the title.
TEST_F(EditorWords, DoubleClickWordInEachCharset) {
    struct Case {
        const char* font;
        std::string title, text;
        int x;  // client x of the click on the first line
        std::pair<int, int> sel;
    } cases[] = {
        {"test", "", "caf\xE9 na\xEFve", 7 * 8 + 3, {5, 10}},
        {"test-utf8", "", "ab e\xCC\x81t\xC3\xA9 cd", 4 * 8 + 3, {3, 7}},  // e + U+0301 in 16 px
        {"test-utf8", "", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ok", 20, {0, 3}},
        {"test-gbk", "", "ab \xD6\xD0\xCE\xC4 cd", 3 * 8 + 20, {3, 5}},
        {"test", "Ti", "tle and", 1 * 8 + 3, {2, 5}},  // "Title" is one word: only its part after the title
        {"test", "", "a  b", 1 * 8 + 3, {1, 3}},  // the spaces
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.font) + ": " + c.title + c.text);
        TeEdit e(c.font, c.title.empty() ? 0 : TES_TITLE);
        turn_on(e, TEX_MOUSE);
        if (!c.title.empty()) e.set_title(c.title);
        e.replace((int)c.title.size(), 0, c.text);
        dblclk(e, c.x, 5);
        e.mouse_up(c.x, 5);
        EXPECT_EQ(e.sel(), c.sel);
    }
}

}  // namespace

namespace {

// A drag held below the view: the scroll timer goes on scrolling the view,
// the further out the more per tick; the release stops it.
TEST_F(EditorWords, HeldDragOutsideTheViewScrollsOnTheTimer) {
    constexpr int kTimer = 0x7E5C;
    for (DWORD bits : {0u, (unsigned)TEX_MOUSE}) {
        SCOPED_TRACE(bits);
        TeEdit e;  // 100 px high: five lines and a part
        turn_on(e, bits);
        e.replace_all(te_numbered_lines(60));
        e.paint();
        e.mouse_down(2, 10);
        e.mouse_move(10, 100 + 9);  // just below the view
        int after_move = e.ed()->offY;
        EXPECT_GT(after_move, 0);
        e.send(HM_TIMER, kTimer);
        e.send(HM_TIMER, kTimer);
        int near_step = e.ed()->offY - after_move;
        EXPECT_EQ(near_step > 0, bits != 0);
        e.mouse_move(10, 100 + 60);  // further out: more per tick
        int far_from = e.ed()->offY;
        e.send(HM_TIMER, kTimer);
        e.send(HM_TIMER, kTimer);
        if (bits) EXPECT_GT(e.ed()->offY - far_from, near_step);
        else EXPECT_EQ(e.ed()->offY, far_from);
        EXPECT_EQ(e.sel().first, 0);  // the anchor stays
        e.mouse_up(10, 100 + 60);
        int released = e.ed()->offY;
        e.send(HM_TIMER, kTimer);
        EXPECT_EQ(e.ed()->offY, released);
    }
}

}  // namespace

namespace {

// The boundary query over texts longer than its first window (256 bytes on
// each side), where a converted window must grow and map its units back to
// bytes: every stop forward and backward.
TEST(Words, StopsBeyondTheFirstWindow) {
    const std::string a300(300, 'a'), b300(300, 'b');
    struct Case {
        te_charset cs;
        std::string text;
        std::vector<int> forward, backward;
    } cases[] = {
        {TE_CS_LATIN1, std::string(600, 'a') + " b", {601, 602}, {601, 0}},
        {TE_CS_GBK, a300 + "\xD6\xD0" + b300 + " x", {300, 302, 603, 604}, {603, 302, 300, 0}},
        {TE_CS_UTF8, a300 + "\xE4\xB8\xAD" + b300 + " x", {300, 303, 604, 605}, {604, 303, 300, 0}},
    };
    te_words* w = te_words_new();
    ASSERT_NE(w, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE((int)c.cs);
        int len = (int)c.text.size();
        std::vector<int> fwd, back;
        for (int at = 0, i = 0; at < len && i < 10; ++i)
            fwd.push_back(at = te_words_stop(w, c.cs, c.text.data(), len, at, true));
        for (int at = len, i = 0; at > 0 && i < 10; ++i)
            back.push_back(at = te_words_stop(w, c.cs, c.text.data(), len, at, false));
        EXPECT_EQ(fwd, c.forward);
        EXPECT_EQ(back, c.backward);
    }
    te_words_free(w);
}

}  // namespace
