// The conversion messages: character index from (paragraph, character), from
// (line, character) and from a byte offset, and back. A table of cases with
// their expected answers (titles, zero bytes, multi-byte text, wrapped lines,
// positions that do not exist), then every position of a few texts converted
// both ways against a model of the text, and the caret, the selection, the
// view and the notifications checked unchanged after every message.
//
// Test fonts: 8 px per single-byte character, 16 px per multi-byte one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/editor_fixture.h"

namespace {

class EditorConvert : public ::testing::Test {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
};

struct Fixture {
    const char* font;
    DWORD style;
    int width;
    std::string title;
    std::string text;  // may hold zero bytes
};

void make(TeEdit& h, const Fixture& s) {
    h.replace_all(s.text);
    if (!s.title.empty()) h.set_title(s.title);
    ASSERT_EQ(h.content(), s.title + s.text);
}

// Everything a conversion must leave as it is.
struct Untouched {
    std::pair<int, int> sel;
    int offX, offY;
    std::string content;
    explicit Untouched(const TeEdit& h)
        : sel(h.sel()), offX(h.ed()->offX), offY(h.ed()->offY), content(h.content()) {}
    bool operator==(const Untouched&) const = default;
};

struct Answer {
    long long result;
    int col;  // written through lParam by the *FROMCHAR messages; -7 when not
};

Answer ask(TeEdit& h, int msg, WPARAM w, LPARAM l) {
    h.notes();
    Untouched before(h);
    int col = -7;
    bool out = msg == TEM_PARAFROMCHAR || msg == TEM_LINEFROMCHAR;
    LRESULT r = h.send(msg, w, out && l ? (LPARAM)&col : l);
    EXPECT_TRUE(Untouched(h) == before) << "message " << std::hex << msg << " moved something";
    EXPECT_TRUE(h.notes().empty()) << "message " << std::hex << msg << " notified";
    return {(long long)r, col};
}

struct Case {
    int setup;
    int msg;
    long long w, l;
    long long result;
    int col = -7;
};

const Fixture k_fixtures[] = {
    /*0*/ {"test", 0, 200, "", "ab\ncd"},
    /*1*/ {"test-utf8", 0, 200, "", "a\xC3\xA9\xE2\x82\xAC\n\xF0\x9F\x98\x80" "b"},
    /*2*/ {"test", TES_TITLE, 200, "T:", "ab\ncd"},
    /*3*/ {"test", TES_AUTOWRAP, 36, "", "abcdefg\nhi"},  // lines abcd | efg | hi
    /*4*/ {"test", 0, 200, "", std::string("a\0b\ncd", 6)},
    /*5*/ {"test", TES_TITLE | TES_AUTOWRAP, 36, "Tt", "abcdefg"},  // lines Ttab | cdef | g
    /*6*/ {"test", 0, 200, "", ""},
    /*7*/ {"test", TES_TITLE, 200, "Only", ""},
};

const Case k_cases[] = {
    // Paragraphs.
    {0, TEM_CHARFROMPARA, 0, 0, 0},
    {0, TEM_CHARFROMPARA, 0, 2, 2},
    {0, TEM_CHARFROMPARA, 0, 3, -1},
    {0, TEM_CHARFROMPARA, 1, 0, 3},
    {0, TEM_CHARFROMPARA, 1, 2, 5},
    {0, TEM_CHARFROMPARA, 1, 3, -1},
    {0, TEM_CHARFROMPARA, 2, 0, -1},
    {0, TEM_CHARFROMPARA, -1, 0, -1},
    {0, TEM_CHARFROMPARA, 0, -1, -1},
    {0, TEM_CHARFROMPARA, 1LL << 40, 0, -1},
    {0, TEM_PARAFROMCHAR, 2, 1, 0, 2},
    {0, TEM_PARAFROMCHAR, 3, 1, 1, 0},
    {0, TEM_PARAFROMCHAR, 5, 1, 1, 2},
    {0, TEM_PARAFROMCHAR, 5, 0, 1},  // no column asked for
    {0, TEM_PARAFROMCHAR, 6, 1, -1},
    {0, TEM_PARAFROMCHAR, -1, 1, -1},
    // Multi-byte characters: a, e-acute (2 bytes), euro (3), line return, a 4-byte character, b.
    {1, TEM_BYTEFROMCHAR, 1, 0, 1},
    {1, TEM_BYTEFROMCHAR, 2, 0, 3},
    {1, TEM_BYTEFROMCHAR, 3, 0, 6},
    {1, TEM_BYTEFROMCHAR, 4, 0, 7},
    {1, TEM_BYTEFROMCHAR, 5, 0, 11},
    {1, TEM_BYTEFROMCHAR, 6, 0, 12},
    {1, TEM_BYTEFROMCHAR, 7, 0, -1},
    {1, TEM_BYTEFROMCHAR, -5, 0, -1},
    {1, TEM_CHARFROMBYTE, 3, 0, 2},
    {1, TEM_CHARFROMBYTE, 4, 0, 2},  // inside the euro sign: the character holding the byte
    {1, TEM_CHARFROMBYTE, 8, 0, 4},
    {1, TEM_CHARFROMBYTE, 12, 0, 6},
    {1, TEM_CHARFROMBYTE, 13, 0, -1},
    {1, TEM_CHARFROMBYTE, -1, 0, -1},
    {1, TEM_CHARFROMPARA, 1, 1, 5},
    {1, TEM_LINEFROMCHAR, 5, 1, 1, 1},
    // The title: every number counts from its end.
    {2, TEM_CHARFROMPARA, 0, 0, 0},
    {2, TEM_CHARFROMPARA, 1, 1, 4},
    {2, TEM_PARAFROMCHAR, 1, 1, 0, 1},
    {2, TEM_CHARFROMLINE, 0, 2, 2},
    {2, TEM_CHARFROMLINE, 0, 3, -1},
    {2, TEM_LINEFROMCHAR, 4, 1, 1, 1},
    {2, TEM_BYTEFROMCHAR, 0, 0, 0},
    {2, TEM_BYTEFROMCHAR, 5, 0, 5},
    {2, TEM_BYTEFROMCHAR, 6, 0, -1},
    {2, TEM_CHARFROMBYTE, 5, 0, 5},
    // Wrapped lines: the end of a wrapped line is the next line's start.
    {3, TEM_CHARFROMLINE, 1, 0, 4},
    {3, TEM_CHARFROMLINE, 0, 4, 4},
    {3, TEM_CHARFROMLINE, 1, 3, 7},
    {3, TEM_CHARFROMLINE, 2, 2, 10},
    {3, TEM_CHARFROMLINE, 3, 0, -1},
    {3, TEM_LINEFROMCHAR, 4, 1, 1, 0},
    {3, TEM_LINEFROMCHAR, 7, 1, 1, 3},
    {3, TEM_LINEFROMCHAR, 8, 1, 2, 0},
    {3, TEM_LINEFROMCHAR, 10, 1, 2, 2},
    {3, TEM_LINEFROMCHAR, 11, 1, -1},
    {3, TEM_PARAFROMCHAR, 7, 1, 0, 7},
    // A zero byte is a character of the text like any other.
    {4, TEM_BYTEFROMCHAR, 2, 0, 2},
    {4, TEM_CHARFROMPARA, 0, 3, 3},
    {4, TEM_CHARFROMPARA, 1, 2, 6},
    {4, TEM_PARAFROMCHAR, 4, 1, 1, 0},
    // A wrapped title: line 0 is the line in which the text begins.
    {5, TEM_CHARFROMLINE, 0, 0, 0},
    {5, TEM_CHARFROMLINE, 0, 2, 2},
    {5, TEM_CHARFROMLINE, 1, 0, 2},
    {5, TEM_CHARFROMLINE, 2, 1, 7},
    {5, TEM_LINEFROMCHAR, 2, 1, 1, 0},
    {5, TEM_LINEFROMCHAR, 1, 1, 0, 1},
    // Empty texts.
    {6, TEM_CHARFROMPARA, 0, 0, 0},
    {6, TEM_CHARFROMLINE, 0, 0, 0},
    {6, TEM_CHARFROMLINE, 0, 1, -1},
    {6, TEM_PARAFROMCHAR, 0, 1, 0, 0},
    {6, TEM_LINEFROMCHAR, 0, 1, 0, 0},
    {6, TEM_BYTEFROMCHAR, 0, 0, 0},
    {6, TEM_CHARFROMBYTE, 1, 0, -1},
    {7, TEM_CHARFROMPARA, 0, 0, 0},
    {7, TEM_CHARFROMLINE, 0, 0, 0},
    {7, TEM_CHARFROMLINE, 1, 0, -1},
    {7, TEM_LINEFROMCHAR, 0, 1, 0, 0},
    {7, TEM_BYTEFROMCHAR, 1, 0, -1},
};

TEST_F(EditorConvert, TableOfCases) {
    for (size_t i = 0; i < std::size(k_cases); ++i) {
        const Case& c = k_cases[i];
        const Fixture& s = k_fixtures[c.setup];
        TeEdit h({.font = s.font, .style = s.style, .width = s.width, .height = 120});
        make(h, s);
        h.send(TEM_SETCARETPOS, 0, 1);  // a caret somewhere else than where a conversion would put it
        Answer a = ask(h, c.msg, (WPARAM)c.w, (LPARAM)c.l);
        EXPECT_EQ(a.result, c.result) << "case " << i;
        if (c.result >= 0) {
            EXPECT_EQ(a.col, c.col) << "case " << i;
        }
    }
}

// Characters of `text` as the test fonts group them: the byte offset of each
// character's start, and of the end.
std::vector<int> utf8_starts(const std::string& text) {
    std::vector<int> starts;
    for (int i = 0; i < (int)text.size(); ++i)
        if (((unsigned char)text[i] & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back((int)text.size());
    return starts;
}

// Every position converted both ways: bytes against the model; paragraph
// and line numbers against the paragraph and line lengths the queries give.
TEST_F(EditorConvert, EveryPositionBothWays) {
    const Fixture fixtures[] = {
        {"test-utf8", TES_AUTOWRAP | TES_TITLE, 60, "\xE2\x82\xAC:",
         "h\xC3\xA9llo w\xC3\xB6rld and \xE2\x82\xAC more\n\nsecond paragraph wraps too\nend"},
        {"test", TES_AUTOWRAP, 44, "", "one two three four five\nsix"},
        {"test", TES_AUTOWRAP, 44, "", "ends with a line return\n"},
    };
    for (const Fixture& s : fixtures) {
        TeEdit h({.font = s.font, .style = s.style, .width = s.width, .height = 60});
        make(h, s);
        h.send(TEM_SETCARETPOS, 1, 2);
        std::vector<int> starts = utf8_starts(s.text);
        int chars = (int)starts.size() - 1;
        for (int i = 0; i <= chars; ++i) {
            EXPECT_EQ(ask(h, TEM_BYTEFROMCHAR, i, 0).result, starts[i]) << s.text << " char " << i;
            EXPECT_EQ(ask(h, TEM_CHARFROMBYTE, starts[i], 0).result, i) << s.text << " byte " << starts[i];
            Answer p = ask(h, TEM_PARAFROMCHAR, i, 1);
            EXPECT_EQ(ask(h, TEM_CHARFROMPARA, p.result, p.col).result, i) << s.text << " char " << i;
            Answer l = ask(h, TEM_LINEFROMCHAR, i, 1);
            EXPECT_EQ(ask(h, TEM_CHARFROMLINE, l.result, l.col).result, i) << s.text << " char " << i;
            // The column stays inside the line the queries report (the end
            // of a wrapped line is the next one's start, so only a line
            // closed by a line return or the last line reaches its length).
            int len = (int)h.send(TEM_GETLINEMCHARLEN, l.result, 0);
            EXPECT_LE(l.col, len) << s.text << " char " << i;
        }
        EXPECT_EQ(ask(h, TEM_BYTEFROMCHAR, chars + 1, 0).result, -1);
        EXPECT_EQ(ask(h, TEM_PARAFROMCHAR, chars + 1, 1).result, -1);
        EXPECT_EQ(ask(h, TEM_LINEFROMCHAR, chars + 1, 1).result, -1);
        // The last position's paragraph is the last paragraph.
        EXPECT_EQ(ask(h, TEM_PARAFROMCHAR, chars, 0).result, h.send(TEM_GETPARACOUNT) - 1);
    }
}

}  // namespace
