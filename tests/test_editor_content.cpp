// The editor's content operations, driven by messages: setText, insertText,
// getText, getTextLen, getSel, selectAll, the text limit, case styles, the
// cursor-placement routines and their TEN_SELCHANGED rule, and the
// allocation-failure paths, in the three character sets of the test fonts.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/editor_fixture.h"
#include "tolvik/tvkbackend.h"

namespace {

using Codes = std::vector<int>;

class Content : public ::testing::Test {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override {
        tvkTestFailAllocation(0);
        tvkResetHost();
    }
};

LRESULT set_text(TeEdit& h, const char* s) { return h.send(HM_SETTEXT, 0, (LPARAM)s); }
LRESULT insert(TeEdit& h, const char* s, int len) { return h.send(TEM_INSERTTEXT, (WPARAM)(intptr_t)len, (LPARAM)s); }
void set_title(TeEdit& h, const char* s, int len = 0) { h.send(TEM_SETTITLETEXT, (WPARAM)(intptr_t)len, (LPARAM)s); }

// --- setText, getText, getTextLen ------------------------------------------------------

TEST_F(Content, SetTextReplacesEverythingAndPutsTheCursorAtTheStart) {
    TeEdit h("test", 0, 200, 100, "caption");
    EXPECT_EQ(h.content(), "caption");
    EXPECT_FALSE(h.ed()->flags & VOR_TEF_CONTCHANGED) << "loading the caption is not an edit";
    h.set_cursor(3);
    h.set_cursor(5, true);
    h.notes();
    EXPECT_EQ(set_text(h, "hello\nworld"), 11);
    EXPECT_EQ(h.text(), "hello\nworld");
    EXPECT_EQ(h.send(HM_GETTEXTLENGTH), 11);
    EXPECT_EQ(h.sel(), std::make_pair(0, 0));
    EXPECT_EQ(h.notes(), Codes{TEN_UPDATE}) << "the layout already collapsed the selection";
    EXPECT_TRUE(h.ed()->flags & VOR_TEF_CONTCHANGED);
    EXPECT_TRUE(h.consistent());

    EXPECT_EQ(set_text(h, nullptr), 0);
    EXPECT_EQ(h.content(), "");
    EXPECT_EQ(h.notes(), Codes{TEN_UPDATE});
    EXPECT_EQ(h.send(TEM_CLEARTEXT), 0);
    EXPECT_EQ(h.notes(), Codes{TEN_UPDATE});
}

TEST_F(Content, SetTextDropsAnIncompleteLastCharacterWithoutALimit) {
    struct Case {
        const char* font;
        const char* in;
        const char* stored;
    } cases[] = {
        {"test-utf8", "ab\xE4\xB8", "ab"},           // a three-byte character cut short
        {"test-utf8", "\xE4\xB8\xAD\xF0\x9F\x98", "\xE4\xB8\xAD"},
        {"test-utf8", "\xE4", "\xE4"},               // one byte is taken as it is
        {"test-gbk", "x\xB0\xA1\xB0", "x\xB0\xA1"},  // a lead byte without its trail
        {"test", "ab\xE4\xB8", "ab\xE4\xB8"},        // single-byte set: every byte is a character
    };
    for (const Case& c : cases) {
        TeEdit h(c.font);
        set_text(h, c.in);
        EXPECT_EQ(h.content(), c.stored) << c.font << " " << c.in;
        EXPECT_TRUE(h.consistent());
    }
}

TEST_F(Content, SetTextCutsSilentlyAtTheLimitByCharacters) {
    struct Case {
        const char* font;
        int limit;
        const char* in;
        const char* stored;
    } cases[] = {
        {"test", 3, "hello", "hel"},
        {"test", 0, "hello", ""},
        {"test", 5, "hello", "hello"},
        {"test-utf8", 2, "\xE4\xB8\xAD" "a\xC3\xA9", "\xE4\xB8\xAD" "a"},
        {"test-utf8", 1, "\xF0\x9F\x98\x80" "b", "\xF0\x9F\x98\x80"},
        {"test-gbk", 2, "\xB0\xA1\xB0\xA2z", "\xB0\xA1\xB0\xA2"},
    };
    for (const Case& c : cases) {
        TeEdit h(c.font);
        set_text(h, "old");
        h.force_limit(c.limit);  // also below the three characters there
        h.notes();
        long pings = GetPingCount();
        EXPECT_EQ(set_text(h, c.in), (LRESULT)std::string(c.stored).size()) << c.font << " " << c.limit;
        EXPECT_EQ(h.content(), c.stored);
        EXPECT_EQ(h.notes(), Codes{TEN_UPDATE}) << "no TEN_MAXTEXT";
        EXPECT_EQ(GetPingCount(), pings);
    }
}

TEST_F(Content, TitleStaysOutOfSetTextGetTextAndTheLimit) {
    TeEdit h("test", TES_TITLE);
    set_text(h, "cd");
    set_title(h, "ab");
    EXPECT_EQ(h.content(), "abcd");
    EXPECT_EQ(h.send(HM_GETTEXTLENGTH), 2);
    char buf[11] = "##########";
    EXPECT_EQ(h.send(HM_GETTEXT, 10, (LPARAM)buf), 2);
    EXPECT_STREQ(buf, "cd");
    EXPECT_EQ(h.send(HM_GETTEXT, 1, (LPARAM)buf), 1);
    EXPECT_STREQ(buf, "c");
    EXPECT_EQ(h.send(HM_GETTEXT, 0, (LPARAM)buf), 0);
    EXPECT_EQ(h.send(HM_GETTEXT, 5, 0), 0);

    h.force_limit(1);  // below the two characters there
    EXPECT_EQ(set_text(h, "xyz"), 1);
    EXPECT_EQ(h.content(), "abx");
    EXPECT_EQ(h.sel(), std::make_pair(2, 2)) << "the cursor goes to the end of the title";
    h.notes();
    EXPECT_EQ(insert(h, "q", 1), 0) << "the title's characters do not count, x does";
    EXPECT_EQ(h.notes(), Codes{TEN_MAXTEXT});
    EXPECT_TRUE(h.consistent());
}

// --- insertText ---------------------------------------------------------------------------

TEST_F(Content, InsertTextObeysTheLimit) {
    TeEdit h;
    set_text(h, "abc");
    h.set_limit(5);
    h.set_cursor(3);
    h.notes();
    EXPECT_EQ(insert(h, "defg", 4), 2);
    EXPECT_EQ(h.content(), "abcde");
    EXPECT_EQ(h.sel(), std::make_pair(5, 5));
    EXPECT_EQ(h.notes(), Codes{TEN_CHANGE});

    long pings = GetPingCount();
    EXPECT_EQ(insert(h, "x", 1), 0);
    EXPECT_EQ(GetPingCount(), pings + 1);
    EXPECT_EQ(h.notes(), Codes{TEN_MAXTEXT});
    EXPECT_EQ(h.content(), "abcde");

    // Over a selection the selected characters make room.
    h.send(TEM_SELECTALL);
    h.notes();
    EXPECT_EQ(insert(h, "xyz", 3), 3);
    EXPECT_EQ(h.content(), "xyz");
    EXPECT_EQ(h.notes(), Codes{TEN_CHANGE});
}

TEST_F(Content, InsertTextCutsMultiByteTextAtWholeCharacters) {
    struct Case {
        const char* font;
        const char* in;
        const char* stored;
    } cases[] = {
        {"test-utf8", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"test-utf8", "a\xF0\x9F\x98\x80" "bc", "a\xF0\x9F\x98\x80"},
        {"test-gbk", "\xB0\xA1" "x\xB0\xA2", "\xB0\xA1" "x"},
        {"test", "\xE4\xB8\xAD\xE6", "\xE4\xB8"},
    };
    for (const Case& c : cases) {
        TeEdit h(c.font);
        set_text(h, "12");
        h.set_limit(4);
        h.set_cursor(1);
        EXPECT_EQ(insert(h, c.in, -1), (LRESULT)std::string(c.stored).size()) << c.font;
        EXPECT_EQ(h.content(), "1" + std::string(c.stored) + "2") << c.font;
        EXPECT_TRUE(h.consistent());
    }
}

TEST_F(Content, InsertTextLengths) {
    TeEdit h("test-utf8");
    set_text(h, "abcd");
    h.set_cursor(1);
    h.set_cursor(3, true);
    h.notes();
    // Length 0 inserts nothing, not the whole string, and still removes the selection.
    EXPECT_EQ(insert(h, "XYZ", 0), 0);
    EXPECT_EQ(h.content(), "ad");
    EXPECT_EQ(h.notes(), Codes{TEN_CHANGE});
    // A negative length means up to the zero byte, however negative.
    EXPECT_EQ(insert(h, "pq", -1), 2);
    EXPECT_EQ(insert(h, "r", INT_MIN), 1);
    EXPECT_EQ(h.content(), "apqrd");
    // A length inside the string takes that many bytes.
    EXPECT_EQ(insert(h, "stu", 2), 2);
    EXPECT_EQ(h.content(), "apqrstd");
    // Null text with a selection deletes it; without one it changes nothing but still reports.
    h.set_cursor(1);
    h.set_cursor(3, true);
    h.notes();
    EXPECT_EQ(insert(h, nullptr, 5), 0);
    EXPECT_EQ(h.content(), "arstd");
    EXPECT_EQ(h.notes(), (Codes{TEN_CHANGE}));
    // Without a limit an incomplete last character is dropped; one byte is taken as it is.
    EXPECT_EQ(insert(h, "x\xE4\xB8", 3), 1);
    EXPECT_EQ(insert(h, "\xE4", 1), 1);
    EXPECT_EQ(h.content(), "ax\xE4rstd");
    // With a limit the string fits, it is taken whole.
    h.set_limit(100);
    EXPECT_EQ(insert(h, "y\xE4\xB8", 3), 3);
    EXPECT_EQ(h.content(), "ax\xE4y\xE4\xB8rstd");
    EXPECT_TRUE(h.consistent());
}

TEST_F(Content, OverwriteModeProjectsTheLimitLikeInsertMode) {
    // insertText only replaces the selection, also in overwrite mode, so
    // it must not let the text grow beyond the limit.
    TeEdit h;
    set_text(h, "abc");
    h.set_limit(4);
    h.key(SCANCODE_INSERT);
    h.set_cursor(0);
    EXPECT_EQ(insert(h, "xyz", 3), 1);
    EXPECT_EQ(h.content(), "xabc");
    EXPECT_EQ(h.send(HM_GETTEXTLENGTH), 4);
}

TEST_F(Content, CaseStylesConvertOnlyOneByteLetters) {
    struct Case {
        const char* font;
        DWORD style;
        const char* in;
        const char* stored;
    } cases[] = {
        {"test", TES_UPPERCASE | TES_LOWERCASE, "aB1", "AB1"},
        {"test", TES_LOWERCASE, "aB1", "ab1"},
        {"test-utf8", TES_UPPERCASE, "\xC3\xA9z\xE4\xB8\xAD", "\xC3\xA9Z\xE4\xB8\xAD"},
        // A GBK trail byte in the letter range stays as it is.
        {"test-gbk", TES_UPPERCASE, "a\x81\x61q", "A\x81\x61Q"},
        {"test-gbk", TES_LOWERCASE, "\x81\x41Z", "\x81\x41z"},
    };
    for (const Case& c : cases) {
        TeEdit h(c.font, c.style);
        EXPECT_EQ(insert(h, c.in, -1), (LRESULT)std::string(c.in).size());
        EXPECT_EQ(h.content(), c.stored) << c.font;
        set_text(h, c.in);
        EXPECT_EQ(h.content(), c.stored) << c.font;
    }
}

// --- getSel and selectAll ------------------------------------------------------------------

TEST_F(Content, GetSel) {
    TeEdit h;
    set_text(h, "xabcdy");
    char buf[8] = "#######";
    EXPECT_EQ(h.send(TEM_GETSELTEXT, 7, (LPARAM)buf), -1);
    EXPECT_EQ(buf[0], '#') << "untouched without a selection";
    h.set_cursor(5);
    h.set_cursor(1, true);
    EXPECT_EQ(h.send(TEM_GETSELTEXT, 2, (LPARAM)buf), 2);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(h.send(TEM_GETSELTEXT, 7, (LPARAM)buf), 4);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(h.send(TEM_GETSELTEXT, 7, 0), 4);
    EXPECT_EQ(h.send(TEM_GETSELTEXT, 0, (LPARAM)buf), 4);
    EXPECT_EQ(h.send(TEM_GETSELTEXT, (WPARAM)-5, (LPARAM)buf), 4);
}

TEST_F(Content, SelectAll) {
    TeEdit h("test-utf8", TES_TITLE);
    h.notes();
    h.send(TEM_SELECTALL);
    EXPECT_EQ(h.notes(), Codes{}) << "an empty text has nothing to select";

    set_text(h, "a\xE4\xB8\xAD\xF0\x9F\x98\x80");
    set_title(h, "T: ");
    h.set_cursor(4);
    h.notes();
    h.send(TEM_SELECTALL);
    EXPECT_EQ(h.sel(), std::make_pair(3, 6)) << "from the end of the title to the last character";
    EXPECT_EQ(h.notes(), Codes{TEN_SELCHANGED});
    char buf[16] = "";
    EXPECT_EQ(h.send(TEM_GETSELTEXT, 15, (LPARAM)buf), 8);
    EXPECT_STREQ(buf, "a\xE4\xB8\xAD\xF0\x9F\x98\x80");
    // Again: the plain move removes the selection, the selecting one makes it again.
    h.send(TEM_SELECTALL);
    EXPECT_EQ(h.notes(), (Codes{TEN_SELCHANGED, TEN_SELCHANGED}));
}

// --- cursor placement ------------------------------------------------------------------------

TEST_F(Content, SetCursorReportsOnlyRealSelectionChanges) {
    TeEdit h;
    set_text(h, "abcdef");
    h.notes();
    mRedactor* e = h.ed();
    _te_set_cursor(e, 2, FALSE);
    EXPECT_EQ(h.notes(), Codes{}) << "a plain move without a selection";
    _te_set_cursor(e, 4, TRUE);
    _te_set_cursor(e, 4, TRUE);
    EXPECT_EQ(h.notes(), Codes{TEN_SELCHANGED}) << "the moving end moved once";
    _te_set_cursor(e, 2, TRUE);
    EXPECT_EQ(h.sel(), std::make_pair(2, 2));
    EXPECT_EQ(h.notes(), Codes{TEN_SELCHANGED}) << "back onto the cursor: the selection is gone";
    _te_set_cursor(e, 5, TRUE);
    _te_set_cursor(e, 1, FALSE);
    EXPECT_EQ(h.notes(), (Codes{TEN_SELCHANGED, TEN_SELCHANGED}));
    _te_set_cursor(e, -7, FALSE);
    EXPECT_EQ(h.sel(), std::make_pair(0, 0));
    _te_set_cursor(e, INT_MAX, TRUE);
    EXPECT_EQ(h.sel(), std::make_pair(0, 6));
}

TEST_F(Content, SetCursorPosKeepsPointsOutOfTheTitleAndInsideTheText) {
    TeEdit h("test", TES_TITLE);
    set_text(h, "abc\ndefgh");
    set_title(h, "Ti: ");  // ends at x 32 of line 0
    mRedactor* e = h.ed();
    struct Case {
        int x, y;
        int expected;
    } cases[] = {
        {100, -50, 4},     // above the text: the end of the title
        {100, 0, 4},       // on the title's top row
        {8, 9, 4},         // on the title's line, left of its end
        {48, 9, 6},        // on that line after the title
        {16, 27, 10},      // second line
        {0, 500, 13},      // below the text: the end of the text
        {INT_MIN, INT_MAX, 13},
        {INT_MAX, 20, 13},
    };
    for (const Case& c : cases) {
        _te_set_cursor_pos(e, c.x, c.y, FALSE);
        EXPECT_EQ(h.sel().first, c.expected) << c.x << "," << c.y;
        EXPECT_TRUE(h.consistent());
    }
}

// --- allocation failures ---------------------------------------------------------------------

// Runs `op` with the n-th allocation failing, for n = 1, 2, ... until it runs
// without a failure. Every run starts from `prepare`; afterwards either the
// whole operation happened (`done` text, `done_notes`) or nothing did (the
// prepared text and selection, no change notification).
template <class Prepare, class Op>
void every_failure(const char* label, Prepare prepare, Op op, const std::string& done, const Codes& done_notes) {
    for (long n = 1; n < 200; ++n) {
        tvkResetHost();
        TeEdit h("test-utf8", TES_UPPERCASE);
        prepare(h);
        std::string before = h.content();
        auto sel = h.sel();
        h.notes();
        tvkTestResetAllocationCount();
        tvkTestFailAllocation(n);
        op(h);
        bool failed = tvkTestAllocationCount() >= n;
        tvkTestFailAllocation(0);
        Codes notes = h.notes();
        // A failure inside the layout's own relayout is the layout's to
        // recover from: while it is pending, the checker holds only the line
        // tree's keys, not its lines against the text.
        EXPECT_TRUE(h.consistent()) << label << " n=" << n;
        if (h.content() == before) {
            EXPECT_EQ(h.sel(), sel) << label << " n=" << n;
            for (int code : notes)
                EXPECT_TRUE(code != TEN_CHANGE && code != TEN_UPDATE) << label << " n=" << n << " code " << code;
        } else {
            EXPECT_EQ(h.content(), done) << label << " n=" << n;
            EXPECT_EQ(notes, done_notes) << label << " n=" << n;
        }
        if (!failed) {
            EXPECT_EQ(h.content(), done) << label << " without a failure";
            return;
        }
    }
    ADD_FAILURE() << label << ": never ran without an allocation failure";
}

TEST_F(Content, AllocationFailuresChangeNothing) {
    auto abc = [](TeEdit& h) {
        set_text(h, "abc");
        h.set_cursor(1);
        h.set_cursor(2, true);
    };
    every_failure("setText", abc, [](TeEdit& h) { set_text(h, "xyz"); }, "XYZ", Codes{TEN_UPDATE});
    every_failure("insertText", abc, [](TeEdit& h) { insert(h, "xyz", -1); }, "AXYZC", Codes{TEN_CHANGE});
    every_failure("typing", abc, [](TeEdit& h) { h.type("\xE4\xB8\xAD"); }, "A\xE4\xB8\xAD" "C", Codes{TEN_CHANGE});
    every_failure(
        "overwrite",
        [](TeEdit& h) {
            set_text(h, "a\xE4\xB8\xAD" "c");
            h.key(SCANCODE_INSERT);
            h.set_cursor(1);
        },
        [](TeEdit& h) { h.type("x"); }, "AXC", Codes{TEN_CHANGE});
    every_failure(
        "paste",
        [&](TeEdit& h) {
            abc(h);
            te_set_clipboard("pq");
        },
        [](TeEdit& h) { h.key(SCANCODE_V, KS_LEFTCTRL); }, "APQC", Codes{TEN_CHANGE});
    every_failure(
        "cut",
        [&](TeEdit& h) { abc(h); },
        [](TeEdit& h) { h.key(SCANCODE_X, KS_LEFTCTRL); }, "AC", Codes{TEN_CHANGE});
    every_failure(
        "title",
        [](TeEdit& h) {
            IncludeWindowStyle(h.edit, TES_TITLE);
            set_text(h, "abc");
        },
        [](TeEdit& h) { set_title(h, "T: "); },
        "T: ABC", Codes{});
}

TEST_F(Content, AGrowthTheBufferRefusesIsNotReported) {
    // A text long enough that the buffer must grow for the insertion.
    TeEdit h;
    std::string big(80, 'a');  // fills the buffer's first block exactly
    set_text(h, big.c_str());
    h.set_cursor(80);
    h.ed()->flags &= ~VOR_TEF_CONTCHANGED;
    h.notes();
    tvkTestFailAllocation(1);
    EXPECT_EQ(insert(h, "0123456789", 10), -1);
    tvkTestFailAllocation(1);
    h.type("z");
    tvkTestFailAllocation(0);
    EXPECT_EQ(h.content(), big);
    EXPECT_EQ(h.notes(), Codes{});
    EXPECT_FALSE(h.ed()->flags & VOR_TEF_CONTCHANGED);
    EXPECT_TRUE(h.consistent());
}

// --- hostile arguments -------------------------------------------------------------------------

TEST_F(Content, WithoutBufferOrLayoutEveryOperationAnswersItsFailureValue) {
    TeEdit h;
    set_text(h, "abc");
    h.notes();
    mRedactor* e = h.ed();
    mTextLayout* layout = e->textLayout;
    e->textLayout = nullptr;
    char buf[4] = "###";
    EXPECT_EQ(mRedactor_setText(e, "x"), -1);
    EXPECT_EQ(mRedactor_insertText(e, "x", 1), -1);
    EXPECT_EQ(mRedactor_getText(e, buf, 3), 0);
    EXPECT_EQ(mRedactor_getTextLen(e), 0);
    EXPECT_EQ(mRedactor_getSel(e, buf, 3), -1);
    mRedactor_selectAll(e);
    _te_set_cursor(e, 1, FALSE);
    _te_set_cursor_pos(e, 1, 1, TRUE);
    _remove_chars(e, TRUE);
    EXPECT_EQ(mRedactor_onChar(e, 'a', 0), 0);
    EXPECT_EQ(mRedactor_onKeyDown(e, SCANCODE_DELETE, 0), 1);
    EXPECT_EQ(buf[0], '#');
    e->textLayout = layout;
    EXPECT_EQ(h.content(), "abc");
    EXPECT_EQ(h.notes(), Codes{});
}

TEST_F(Content, MeasuringRoutinesClampTheirArguments) {
    TeEdit h("test-utf8");
    mRedactor* e = h.ed();
    const char* s = "a\xE4\xB8\xAD\xF0\x9F";  // a, one three-byte character, an incomplete one
    EXPECT_EQ(texteditor_get_text_count(e, 0, FALSE, s, 6), 2);
    EXPECT_EQ(texteditor_get_text_count(e, 0, FALSE, s, 0), 0);
    EXPECT_EQ(texteditor_get_text_count(e, 0, FALSE, s, -3), 0);
    EXPECT_EQ(texteditor_get_text_count(e, 0, FALSE, nullptr, 5), 0);
    EXPECT_EQ(texteditor_get_validate_text_length(e, 0, FALSE, s, 6), 4);
    EXPECT_EQ(texteditor_get_validate_text_length(e, 0, FALSE, nullptr, 6), 0);
    EXPECT_EQ(texteditor_get_validate_text_length(e, 0, FALSE, s, INT_MIN), 0);
    EXPECT_EQ(texteditor_get_text_length(e, 0, FALSE, s, 1, 6), 1);
    EXPECT_EQ(texteditor_get_text_length(e, 0, FALSE, s, 2, 6), 4);
    EXPECT_EQ(texteditor_get_text_length(e, 0, FALSE, s, INT_MAX, 6), 4);
    EXPECT_EQ(texteditor_get_text_length(e, 0, FALSE, s, 2, 3), 1);
    EXPECT_EQ(texteditor_get_text_length(e, 0, FALSE, s, -1, 6), 0);
    EXPECT_EQ(texteditor_get_text_length(e, 0, FALSE, s, 2, -6), 0);
    EXPECT_EQ(texteditor_case_copy(e, nullptr, 3), nullptr);
    const char* empty = "";
    const char* plain = "abc";
    EXPECT_EQ(texteditor_case_copy(e, empty, 0), empty);
    EXPECT_EQ(texteditor_case_copy(e, plain, -1), plain) << "no case style: no copy";
}

// The walks pass runs of ASCII a word at a time: on texts that mix such runs
// (shorter and longer than a word, at any alignment) with multi-byte
// characters, invalid bytes and a cut-short tail they must answer what a walk
// that asks the font for every character answers.
TEST_F(Content, MeasuringRoutinesAgreeWithAWalkByTheFont) {
    const uint32_t seed = 0x5EED17u;
    uint32_t r = seed;
    auto next = [&r](uint32_t n) {
        r = r * 1664525u + 1013904223u;
        return (r >> 8) % n;
    };
    for (const char* font : {"test-utf8", "test-gbk"}) {
        TeEdit h(font);
        mRedactor* e = h.ed();
        PLOGFONT f = GetWindowFont(h.edit);
        const bool utf8 = std::string(font) == "test-utf8";
        const char* const pieces_utf8[] = {"\xE4\xB8\xAD", "\xC3\xA9", "\xF0\x9F\x98\x80", "\x80", "\xFF", "\xE4\xB8"};
        const char* const pieces_gbk[] = {"\xD6\xD0", "\x81\x40", "\x80", "\xFF", "\x81\x7F"};
        for (int round = 0; round < 300; ++round) {
            std::string s;
            while (s.size() < 40 + next(40)) {
                int ascii = (int)next(20);
                for (int i = 0; i < ascii; ++i) s += (char)(next(4) == 0 ? next(0x80) : 'a' + next(26));
                s += utf8 ? pieces_utf8[next(6)] : pieces_gbk[next(5)];
            }
            if (next(2)) s += utf8 ? "\xF0\x9F" : "\xD6";  // a sequence cut short
            const int len = (int)s.size();
            SCOPED_TRACE(std::string(font) + " seed " + std::to_string(seed) + " round " + std::to_string(round));
            // The reference: one GetFirstMCharLen per character.
            int count = 0, valid = 0;
            std::vector<int> ends;  // byte end of the i-th character
            while (valid < len) {
                int l = GetFirstMCharLen(f, s.data() + valid, len - valid);
                if (l == 0) break;
                valid += l < 0 ? 1 : l;
                ends.push_back(valid);
                ++count;
            }
            EXPECT_EQ(texteditor_get_text_count(e, 0, FALSE, s.data(), len), count);
            EXPECT_EQ(texteditor_get_validate_text_length(e, 0, FALSE, s.data(), len), valid);
            for (int n : {1, 2, 7, 8, 9, count / 2, count - 1, count, count + 3}) {
                if (n <= 0) continue;
                int want = n <= count ? ends[n - 1] : valid;
                EXPECT_EQ(texteditor_get_text_length(e, 0, FALSE, s.data(), n, len), want) << n << " characters";
            }
        }
    }
}

}  // namespace

// A font change re-lays the text with another grouping of bytes into
// characters: cursor and selection end that stood inside a character of the
// new font move past it, and their character indexes stay inside the text.
TEST(RelayoutReset, PositionsInsideACharacterOfTheNewFontMovePastIt) {
    TeEdit t("test", TES_AUTOWRAP);
    t.send(HM_SETTEXT, 0, (LPARAM) "a\xF0\x9F\x98\x99" "b");
    t.send(TEM_SETCARETPOS, 0, 5);
    t.send(TEM_SETSELPOS, 0, 3);
    PLOGFONT utf8 = CreateLogFontByName("test-utf8", 16);
    ASSERT_NE(utf8, nullptr);
    SetWindowFont(t.edit, utf8);
    mTextLayout* l = t.ed()->textLayout;
    EXPECT_EQ(textlayout_get_text_count(l), 3);
    EXPECT_EQ(l->cursor, 5);
    EXPECT_EQ(l->text_cursor, 2);
    EXPECT_EQ(l->sel_begin, 5);
    EXPECT_EQ(l->text_sel_begin, 2);
    EXPECT_TRUE(t.consistent());
    SetWindowFont(t.edit, GetSystemFont());
    DestroyLogFont(utf8);
}

// A font change lays the text out again in the new font, the empty last line
// after a final line return included: it takes the height of a line of the
// new font, higher or lower, wrapped or not, and the control ends as one
// whose text was laid out in that font from the start.
TEST(RelayoutReset, TheEmptyLastLineTakesTheNewFontsHeight) {
    const std::string text = "a paragraph long enough to wrap in the control\nshort\n";
    for (const char* from : {"test", "test-utf8", "test-gbk", "DejaVu Sans"}) {
        for (DWORD style : {DWORD(0), DWORD(TES_AUTOWRAP)}) {
            for (int size : {30, 8}) {
                SCOPED_TRACE(std::string(from) + (style ? ", wrapped" : "") + ", DejaVu Sans " + std::to_string(size));
                tvkResetHost();
                PLOGFONT to = CreateLogFontByName("DejaVu Sans", size);
                ASSERT_NE(to, nullptr);
                {
                    TeEdit a(from, style), b("test", style);
                    a.set_text(text);
                    a.set_cursor((int)text.size());
                    SetWindowFont(a.edit, to);
                    SetWindowFont(b.edit, to);
                    b.set_text(text);
                    b.set_cursor((int)text.size());
                    mTextLayout *la = a.layout(), *lb = b.layout();
                    EXPECT_EQ(a.extent().cy, b.extent().cy);
                    EXPECT_EQ(textlayout_lines_from(la, 0), textlayout_lines_from(lb, 0));
                    EXPECT_EQ(la->cursor_y, lb->cursor_y);
                    EXPECT_EQ(la->cursor_height, lb->cursor_height);
                    EXPECT_TRUE(a.consistent());
                    SetWindowFont(a.edit, GetSystemFont());
                    SetWindowFont(b.edit, GetSystemFont());
                }
                DestroyLogFont(to);
                tvkResetHost();
            }
        }
    }
}
