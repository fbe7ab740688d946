// Keyboard and character input through HM_KEYDOWN and HM_CHAR: typing in the
// three character sets, overwrite mode, Backspace and Delete around the
// title and at both ends, the limit, case styles, Shift-selections with their
// exact TEN_SELCHANGED sequence, and copy, cut and paste (also read-only).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/editor_fixture.h"
#include "tolvik/tvkbackend.h"

namespace {

using Codes = std::vector<int>;
using Sel = std::pair<int, int>;

// Resets the host before and after each test, and still the tests read GetPingCount() first and
// compare against that value plus a number, so none depends on where the counter starts.
class Keys : public ::testing::Test {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
};

// Takes a zero-terminated string, so a text holding zero bytes can't be set this way.
void set_text(TeEdit& h, const char* s) { h.send(HM_SETTEXT, 0, (LPARAM)s); }
// The title becomes part of content() and of the cursor positions: after "T: " the text starts at
// position 3. The tests set the text first and the title second.
void set_title(TeEdit& h, const char* s) { h.send(TEM_SETTITLETEXT, 0, (LPARAM)s); }

// --- typing ---------------------------------------------------------------------------

TEST_F(Keys, TypingInsertsAtTheCursorInEveryCharacterSet) {
    struct Case {
        const char* font;
        const char* typed;
        const char* stored;
        // Counts characters, not bytes, and serves both as the expected cursor and as the expected
        // number of TEN_CHANGE codes. The ten UTF-8 bytes in the second row are 1 + 2 + 3 + 4, so
        // four characters.
        int chars;
    } cases[] = {
        {"test", "ab\tc\rd", "ab\tc\nd", 6},
        {"test-utf8", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", 4},
        {"test-utf8", "\x80z", "\x80z", 2},  // a stray byte goes in as it is
    };
    for (const Case& c : cases) {
        TeEdit h(c.font);
        h.type(c.typed);
        EXPECT_EQ(h.content(), c.stored) << c.font;
        EXPECT_EQ(h.sel(), Sel(c.chars, c.chars));
        // The parentheses matter: they build a vector of c.chars copies of TEN_CHANGE, where
        // braces would mean a list of two elements. One code is due for each character, however
        // many bytes it has.
        EXPECT_EQ(h.notes(), Codes((size_t)c.chars, TEN_CHANGE));
        EXPECT_TRUE(h.ed()->flags & VOR_TEF_CONTCHANGED);
        EXPECT_TRUE(h.consistent());
    }
    TeEdit g("test-gbk");
    g.type_gbk("x\xB0\xA1y");
    EXPECT_EQ(g.content(), "x\xB0\xA1y");
    // Four bytes are stored, but the pair B0 A1 is one character, so the cursor stands at 3.
    EXPECT_EQ(g.sel(), Sel(3, 3));
}

TEST_F(Keys, CharacterCodesPackUpToFourBytes) {
    TeEdit h("test-utf8");
    EXPECT_EQ(h.ch(0x80989FF0), 0);  // U+1F600, four bytes lowest first
    EXPECT_EQ(h.ch(0x00ADB8E4), 0);  // U+4E2D
    EXPECT_EQ(h.ch(0x0000A9C3), 0);  // U+00E9
    EXPECT_EQ(h.ch(0x00410042), 0);  // three bytes, the second zero: only "B"
    // The literal is split before B because B is a hex digit and would otherwise be read as part
    // of the \xA9 escape. The other split literals before b, c and a follow the same rule.
    EXPECT_EQ(h.content(), "\xF0\x9F\x98\x80\xE4\xB8\xAD\xC3\xA9" "B");
    EXPECT_EQ(h.sel(), Sel(4, 4));
}

TEST_F(Keys, RefusedCharacters) {
    TeEdit h("test", TES_READONLY);
    set_text(h, "abc");
    h.notes();
    long pings = GetPingCount();
    h.type("xy\b");
    // Three pings for x, y and the Backspace: a read-only control refuses each character
    // separately. The Delete key below adds a fourth, although its key result is still 0.
    EXPECT_EQ(GetPingCount(), pings + 3);
    EXPECT_EQ(h.key_result(SCANCODE_DELETE), 0);
    EXPECT_EQ(GetPingCount(), pings + 4);
    EXPECT_EQ(h.content(), "abc");

    TeEdit g;
    EXPECT_EQ(g.ch('a', KS_LEFTCTRL), 0);
    EXPECT_EQ(g.ch('a', KS_RIGHTCTRL), 0);
    EXPECT_EQ(g.content(), "") << "Control held: nothing is typed";
    EXPECT_EQ(g.notes(), Codes{});
}

TEST_F(Keys, CaseStylesApplyToOneByteCharacters) {
    TeEdit up("test-utf8", TES_UPPERCASE);
    up.type("a\xC3\xA9z");
    EXPECT_EQ(up.content(), "A\xC3\xA9Z");
    TeEdit low("test-gbk", TES_LOWERCASE);
    // The trail byte 0x41 has the value of 'A'. Lowering byte by byte would make it 0x61 and so
    // turn the pair into another character; only the single-byte Q may change.
    low.type_gbk("Q\x81\x41");
    EXPECT_EQ(low.content(), "q\x81\x41");
}

// --- overwrite mode -----------------------------------------------------------------------

TEST_F(Keys, OverwriteReplacesTheCharacterUnderTheCursor) {
    struct Case {
        const char* font;
        const char* text;
        // A position in characters: in the rows with a multi-byte character, 1 is the place right
        // after the "a", and the whole character there is replaced, whatever its length in bytes.
        int at;
        const char* typed;
        const char* stored;
    } cases[] = {
        {"test", "abc", 1, "x", "axc"},
        {"test", "abc", 3, "x", "abcx"},        // at the end: appended
        {"test", "ab\ncd", 2, "x", "abxcd"},    // over the line return: the lines join
        {"test-utf8", "a\xE4\xB8\xAD" "c", 1, "x", "axc"},
        {"test-utf8", "abc", 1, "\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80" "c"},
        {"test-gbk", "a\xB0\xA1" "c", 1, "x", "axc"},
    };
    for (const Case& c : cases) {
        TeEdit h(c.font);
        set_text(h, c.text);
        // Insert toggles the mode. One press is enough here because a new control starts out
        // inserting.
        EXPECT_EQ(h.key_result(SCANCODE_INSERT), 0);
        EXPECT_TRUE(h.ed()->flags & VOR_TEF_OVERWRITE);
        h.set_cursor(c.at);
        h.type(c.typed);
        EXPECT_EQ(h.content(), c.stored) << c.font << " " << c.text;
        EXPECT_TRUE(h.consistent());
    }
    TeEdit h;
    set_text(h, "abcd");
    h.key(SCANCODE_INSERT);
    h.set_cursor(1);
    // The second argument keeps the other end where it is, so this selects 1 to 3, "bc". Typing x
    // removes just those two; if overwriting also took the character after them, the d would be
    // lost.
    h.set_cursor(3, true);
    h.type("x");
    EXPECT_EQ(h.content(), "axd") << "a selection is replaced, not more";
    h.key(SCANCODE_INSERT);
    EXPECT_FALSE(h.ed()->flags & VOR_TEF_OVERWRITE);
    h.type("y");
    EXPECT_EQ(h.content(), "axyd");
}

TEST_F(Keys, TheLimitRefusesTypingThatWouldGrowTheText) {
    TeEdit h;
    set_text(h, "abc");
    h.set_limit(3);
    // notes() hands over the codes gathered since the last call and empties the list. Calling it
    // without using the result drops what the setup sent, so the next check sees only the step
    // under test.
    h.notes();
    long pings = GetPingCount();
    h.type("x");
    EXPECT_EQ(h.content(), "abc");
    EXPECT_EQ(h.notes(), Codes{TEN_MAXTEXT});
    EXPECT_EQ(GetPingCount(), pings + 1);

    // The limit is judged by the resulting length: 3 characters less the 1 selected plus the 1
    // typed is 3 again, so the character is accepted at a full limit.
    h.set_cursor(1);
    h.set_cursor(2, true);
    h.notes();
    h.type("y");
    EXPECT_EQ(h.content(), "ayc") << "typing over a selection";
    EXPECT_EQ(h.notes(), Codes{TEN_CHANGE});

    h.key(SCANCODE_INSERT);
    h.set_cursor(1);
    h.type("z");
    EXPECT_EQ(h.content(), "azc") << "overwriting keeps the count";
    // Past the last character there is nothing to replace, so overwriting would make 4 characters
    // and is refused like an insertion.
    h.set_cursor(3);
    h.notes();
    h.type("w");
    EXPECT_EQ(h.content(), "azc") << "overwriting at the end appends";
    EXPECT_EQ(h.notes(), Codes{TEN_MAXTEXT});
}

// --- Backspace and Delete -------------------------------------------------------------------

TEST_F(Keys, BackspaceAndDeleteRemoveOneCharacterOrTheSelection) {
    struct Case {
        const char* font;
        const char* text;
        int at;
        bool back;
        const char* left;
        // Also counted in characters. Backspace takes the character before the position and moves
        // the cursor back by one; Delete takes the one after it and leaves the cursor alone.
        int cursor;
    } cases[] = {
        {"test", "ab\ncd", 3, true, "abcd", 2},  // across the line end
        {"test", "ab\ncd", 2, false, "abcd", 2},
        {"test", "abc", 3, false, "abc", 3},  // Delete at the end
        {"test", "abc", 0, true, "abc", 0},   // Backspace at the start
        {"test-utf8", "a\xF0\x9F\x98\x80" "b", 2, true, "ab", 1},
        {"test-utf8", "a\xE4\xB8\xAD" "b", 1, false, "ab", 1},
        {"test-gbk", "\xB0\xA1\xB0\xA2", 1, true, "\xB0\xA2", 0},
        {"test-gbk", "\xB0\xA1\n\xB0\xA2", 1, false, "\xB0\xA1\xB0\xA2", 1},
    };
    for (const Case& c : cases) {
        TeEdit h(c.font);
        set_text(h, c.text);
        h.set_cursor(c.at);
        h.notes();
        if (c.back)
            h.type("\b");
        else
            EXPECT_EQ(h.key_result(SCANCODE_DELETE), 0);
        EXPECT_EQ(h.content(), c.left) << c.font << " " << c.text << " at " << c.at;
        EXPECT_EQ(h.sel(), Sel(c.cursor, c.cursor));
        EXPECT_EQ(h.notes(), Codes{TEN_CHANGE}) << "sent also when nothing was removed";
        EXPECT_TRUE(h.consistent());
    }
    TeEdit h;
    set_text(h, "abcdef");
    h.set_cursor(4);
    h.set_cursor(1, true);
    // Cleared by hand so that the check below depends on the removal alone, not on what the setup
    // did to the flag. The selection runs backwards, from 4 to 1, and character 0x7F removes it:
    // "bcd" goes and "aef" stays.
    h.ed()->flags &= ~VOR_TEF_CONTCHANGED;
    h.ch(0x7F);
    EXPECT_EQ(h.content(), "aef");
    EXPECT_FALSE(h.ed()->flags & VOR_TEF_CONTCHANGED) << "removing is not marked as a change";

    TeEdit empty;
    empty.notes();
    empty.type("\b");
    empty.key(SCANCODE_DELETE);
    EXPECT_EQ(empty.notes(), Codes{}) << "an empty text sends nothing";
}

TEST_F(Keys, BackspaceStopsAtTheTitleAndDeleteWorksAfterIt) {
    TeEdit h("test-utf8", TES_TITLE);
    set_text(h, "\xE4\xB8\xAD" "bc");
    set_title(h, "T\xC3\xA9: ");
    EXPECT_EQ(h.sel(), Sel(4, 4));
    h.notes();
    h.type("\b");
    EXPECT_EQ(h.content(), "T\xC3\xA9: \xE4\xB8\xAD" "bc");
    // Unlike Backspace at position 0 of an untitled text, which still sends TEN_CHANGE, Backspace
    // right after the title sends nothing.
    EXPECT_EQ(h.notes(), Codes{});
    h.key(SCANCODE_DELETE);
    EXPECT_EQ(h.content(), "T\xC3\xA9: bc");
    EXPECT_EQ(h.notes(), Codes{TEN_CHANGE});
    h.key(SCANCODE_END);
    // One Backspace more than the two characters left, so the last one meets the title and must
    // not eat into it.
    h.type("\b\b\b");
    EXPECT_EQ(h.content(), "T\xC3\xA9: ");
    EXPECT_EQ(h.sel(), Sel(4, 4));
    h.key(SCANCODE_LEFT);
    EXPECT_EQ(h.sel(), Sel(4, 4)) << "Left stops at the title";
    EXPECT_TRUE(h.consistent());
}

// --- movement and Shift-selections -------------------------------------------------------------

TEST_F(Keys, ShiftSelectionsMoveTheOtherEndAndReportEachChange) {
    TeEdit h;
    set_text(h, "abcdef");
    h.set_cursor(2);
    h.notes();
    EXPECT_EQ(h.key_result(SCANCODE_RIGHT, KS_LEFTSHIFT), 0);
    EXPECT_EQ(h.key_result(SCANCODE_RIGHT, KS_LEFTSHIFT), 0);
    EXPECT_EQ(h.sel(), Sel(2, 4));
    EXPECT_EQ(h.notes(), (Codes{TEN_SELCHANGED, TEN_SELCHANGED}));
    h.key(SCANCODE_LEFT);
    // Sel holds the fixed end first and the moving end second. A plain Left drops the selection
    // and steps from the fixed end: from (2, 4) to 1, not to 3. Losing the selection is what sends
    // the code.
    EXPECT_EQ(h.sel(), Sel(1, 1));
    EXPECT_EQ(h.notes(), Codes{TEN_SELCHANGED});
    h.key(SCANCODE_LEFT);
    EXPECT_EQ(h.notes(), Codes{}) << "a plain move without a selection";

    // Shrinking back over the cursor.
    h.key(SCANCODE_RIGHT, 0x2);
    h.key(SCANCODE_LEFT, 0x2);
    h.key(SCANCODE_LEFT, 0x2);
    EXPECT_EQ(h.sel(), Sel(0, 0)) << "the selection ends at the start of the text";
    // Three keys but two codes: Right selects (0, 1), the first Left shrinks that to (0, 0), and
    // the second Left changes nothing at the start of the text. Modifier 0x2 extends the selection
    // just as KS_LEFTSHIFT does.
    EXPECT_EQ(h.notes(), (Codes{TEN_SELCHANGED, TEN_SELCHANGED}));

    h.key(SCANCODE_END, KS_LEFTSHIFT);
    EXPECT_EQ(h.sel(), Sel(0, 6));
    h.key(SCANCODE_HOME, KS_LEFTSHIFT);
    EXPECT_EQ(h.sel(), Sel(0, 0));
    EXPECT_EQ(h.notes(), (Codes{TEN_SELCHANGED, TEN_SELCHANGED}));
}

TEST_F(Keys, LineMovesKeepThePixelColumn) {
    TeEdit h("test-utf8");
    set_text(h, "abcdef\n\xE4\xB8\xAD\xE4\xB8\xAD\nxy");
    h.set_cursor(4);  // x 32 on line 0
    EXPECT_EQ(h.key_result(SCANCODE_UP), 1) << "nothing above the top line";
    EXPECT_EQ(h.key_result(SCANCODE_DOWN), 0);
    EXPECT_EQ(h.sel(), Sel(9, 9)) << "x 32 is after the second wide character";
    EXPECT_EQ(h.key_result(SCANCODE_DOWN, KS_LEFTSHIFT), 0);
    EXPECT_EQ(h.sel(), Sel(9, 12)) << "the short last line: its end";
    EXPECT_EQ(h.key_result(SCANCODE_DOWN, KS_LEFTSHIFT), 0);
    EXPECT_EQ(h.sel(), Sel(9, 12)) << "below the last line: the end of the text";
    EXPECT_EQ(h.key_result(SCANCODE_UP, KS_LEFTSHIFT), 0);
    EXPECT_EQ(h.sel(), Sel(9, 8)) << "the column is where the moving end stood: the end of the short line";
    EXPECT_EQ(h.key_result(SCANCODE_HOME), 0);
    EXPECT_EQ(h.sel(), Sel(7, 7));
    EXPECT_EQ(h.key_result(SCANCODE_END), 0);
    EXPECT_EQ(h.sel(), Sel(9, 9)) << "before the line return";
    EXPECT_EQ(h.key_result(SCANCODE_B), 1) << "not a key of the control";
    // Without Ctrl these letters do no clipboard work, yet they count as keys of the control and
    // give 0, where B gives 1.
    for (int plain : {SCANCODE_A, SCANCODE_X, SCANCODE_C, SCANCODE_V}) EXPECT_EQ(h.key_result(plain), 0);
}

TEST_F(Keys, PageKeysScrollAndMoveTheCursor) {
    TeEdit h("test", 0, 200, 60);
    std::string text;
    // Twenty lines are more than a control 60 high can show, so Page Down has somewhere to scroll.
    // The checks ask only for movement, not for an exact distance.
    for (int i = 0; i < 20; ++i) text += "line " + std::to_string(i) + "\n";
    set_text(h, text.c_str());
    h.paint();
    EXPECT_EQ(h.key_result(SCANCODE_PAGEDOWN, KS_LEFTSHIFT), 0);
    EXPECT_GT(h.ed()->offY, 0);
    EXPECT_GT(h.sel().first, 0);
    EXPECT_EQ(h.sel().first, h.sel().second) << "Shift is ignored";
    EXPECT_EQ(h.key_result(SCANCODE_PAGEUP), 0);
    EXPECT_EQ(h.ed()->offY, 0);
}

// --- clipboard -------------------------------------------------------------------------------

TEST_F(Keys, CopyCutAndPaste) {
    TeEdit h;
    set_text(h, "xabcy");
    te_set_clipboard("old");
    EXPECT_EQ(h.key_result(SCANCODE_C, KS_LEFTCTRL), 0) << "no selection";
    EXPECT_EQ(te_clipboard(), "old");
    h.set_cursor(1);
    h.set_cursor(4, true);
    h.notes();
    EXPECT_EQ(h.key_result(SCANCODE_C, KS_LEFTCTRL), 3);
    EXPECT_EQ(te_clipboard(), "abc");
    EXPECT_EQ(h.notes(), Codes{});
    EXPECT_EQ(h.send(TEM_CUT), 3);
    EXPECT_EQ(h.content(), "xy");
    EXPECT_EQ(h.notes(), Codes{TEN_CHANGE});
    EXPECT_EQ(h.send(TEM_PASTE), 3);
    EXPECT_EQ(h.send(TEM_PASTE), 3);
    EXPECT_EQ(h.content(), "xabcabcy");
    // Each paste leaves the cursor behind what it inserted, so the second follows the first: 1 + 3
    // + 3 = 7. A paste sends one TEN_CHANGE as a whole, not one for each character.
    EXPECT_EQ(h.sel(), Sel(7, 7));
    EXPECT_EQ(h.notes(), (Codes{TEN_CHANGE, TEN_CHANGE}));

    te_set_clipboard("");
    EXPECT_EQ(h.key_result(SCANCODE_V, KS_LEFTCTRL), 0);
    EXPECT_EQ(h.notes(), Codes{});
}

TEST_F(Keys, ReadOnlyControlsCopyButNeitherCutNorPaste) {
    TeEdit h("test", TES_READONLY);
    set_text(h, "abcd");
    h.set_cursor(0);
    h.set_cursor(2, true);
    te_set_clipboard("zz");
    h.notes();
    long pings = GetPingCount();
    EXPECT_EQ(h.send(TEM_PASTE), 0);
    EXPECT_EQ(h.key_result(SCANCODE_V, KS_LEFTCTRL), 0);
    EXPECT_EQ(te_clipboard(), "zz");
    EXPECT_EQ(h.send(TEM_COPY), 2);
    EXPECT_EQ(te_clipboard(), "ab");
    EXPECT_EQ(h.send(TEM_CUT), 2);
    // The single ping comes from the cut; the two refused pastes make none. The cut still returns
    // 2, the length of the selection, though the text stays.
    EXPECT_EQ(GetPingCount(), pings + 1);
    EXPECT_EQ(h.content(), "abcd");
    EXPECT_EQ(h.notes(), Codes{});
}

TEST_F(Keys, PasteObeysTheLimitAndTheCaseStyles) {
    TeEdit h("test", TES_LOWERCASE);
    set_text(h, "abc");
    // Leaves room for 2 characters beside "abc", so only "he" of the lowered clipboard text goes
    // in at position 1. The result is nevertheless 5, the length of the clipboard text, even when
    // the second paste finds the text full.
    h.ed()->hardLimit = 5;
    h.set_cursor(1);
    te_set_clipboard("HELLO");
    h.notes();
    EXPECT_EQ(h.key_result(SCANCODE_V, KS_LEFTCTRL), 5);
    EXPECT_EQ(h.content(), "ahebc");
    h.notes();
    EXPECT_EQ(h.key_result(SCANCODE_V, KS_LEFTCTRL), 5);
    EXPECT_EQ(h.notes(), Codes{TEN_MAXTEXT});

    // The case of the text after the insertion is kept.
    TeEdit u("test-gbk", TES_UPPERCASE);
    u.send(HM_SETTEXT, 0, (LPARAM) "\x81\x61");
    u.set_cursor(0);
    te_set_clipboard("a\x81\x62");
    // The result counts bytes: "a" and one two-byte character make 3. Both trail bytes, 0x61 and
    // 0x62, have the values of small letters and must survive the uppercase style.
    EXPECT_EQ(u.key_result(SCANCODE_V, KS_LEFTCTRL), 3);
    EXPECT_EQ(u.content(), "A\x81\x62\x81\x61") << "trail bytes are never converted";
}

TEST_F(Keys, CutAndPasteAcrossATitleAndWrappedLines) {
    TeEdit h("test-utf8", TES_TITLE | TES_AUTOWRAP, 80, 100);  // 10 one-byte characters a line
    set_text(h, "0123456789\xE4\xB8\xAD" "abc");
    set_title(h, "T: ");
    h.set_cursor(3);
    h.key(SCANCODE_DOWN, KS_LEFTSHIFT);
    h.key(SCANCODE_DOWN, KS_LEFTSHIFT);
    Sel s = h.sel();
    EXPECT_EQ(s, Sel(3, 17)) << "down into the wrapped line, then below the text";
    char buf[32] = "";
    // Asks for 31 so that a terminating zero still fits in the 32 bytes. The count n then has to
    // match what both the cut and the paste return.
    int n = (int)h.send(TEM_GETSELTEXT, 31, (LPARAM)buf);
    EXPECT_EQ(h.send(TEM_CUT), n);
    EXPECT_EQ(te_clipboard(), std::string(buf));
    EXPECT_EQ(h.sel(), Sel(3, 3));
    h.key(SCANCODE_END);
    EXPECT_EQ(h.key_result(SCANCODE_V, KS_LEFTCTRL), n);
    // The cut emptied everything after the title, so pasting at its end must restore the text
    // exactly, with no line returns added where it was wrapped.
    EXPECT_EQ(h.content(), "T: " + std::string("0123456789\xE4\xB8\xAD" "abc"));
    EXPECT_TRUE(h.consistent());
}

}  // namespace
