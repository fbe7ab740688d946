// The position index of long unwrapped lines: every answer it gives (byte and
// character conversions, pixel positions, hits) equals what measuring the
// line from its start answers, in the three test fonts and DejaVu Sans, on
// lines with tabs, multi-byte characters and invalid bytes, after a sequence
// of edits that update it in place; it is dropped or made anew when a change
// ends or splits its line; and running out of memory changes no answer.
//
// The unindexed answers come from a second layout of the same text whose
// indexes are dropped (a layout without an index measures from the line's
// start).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "support/layout_fixture.h"
#include "textedit/mredact/layout_lineindex.h"

namespace {

const char* const kFonts[] = {"test", "test-utf8", "test-gbk", "DejaVu Sans"};

// Pieces of a line for a font: words, spaces and tabs (one or two), and the
// font's multi-byte characters with invalid and cut-short sequences.
std::string piece(std::mt19937& rng, const std::string& font) {
    static const char* common[] = {"a", "b", "W", "i", " ", "  ", "\t", "word ", "xyz", "\t\t", "mm"};
    static const char* utf8[] = {"\xE4\xB8\xAD", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xFF", "\x80", "\xE4", "\xE4\xB8",
                                 "\xC3", "\xCC\x81"};
    static const char* gbk[] = {"\xB0\xA1", "\xD6\xD0", "\x81\x40", "\xB0", "\x80", "\xFF", "\x81"};
    int r = (int)(rng() % 100);
    bool utf = font == "test-utf8" || font == "DejaVu Sans";
    if (utf && r < 30) return utf8[rng() % (sizeof utf8 / sizeof *utf8)];
    if (font == "test-gbk" && r < 30) return gbk[rng() % (sizeof gbk / sizeof *gbk)];
    if (font == "test" && r < 10) return std::string(1, (char)(0x80 + rng() % 0x80));
    return common[rng() % (sizeof common / sizeof *common)];
}

std::string random_line(std::mt19937& rng, const std::string& font, size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += piece(rng, font);
    return s;
}

std::string why_of(const LayoutPair& p) {
    std::string why;
    p.check(&why);
    return why;
}

// The same text laid out without indexes.
struct Unindexed {
    LayoutPair q;
    Unindexed(const char* font, const std::string& text) : q(font, TE_NO_WRAP) {
        q.set_text(text);
        textlayout_index_drop_all(q.layout);
    }
};

using Answer = std::tuple<int, int, int>;

Answer pos_of(mTextLayout* l, int index, BOOL text) {
    int x = -1, y = -1, h = -1;
    int other = mTextLayout_getCharPos(l, index, &x, &y, &h, text);
    return {other, x, y};
}

Answer hit_of(mTextLayout* l, int X, int Y) {
    int x = X, y = Y, byte = -1;
    int chr = mTextLayout_getCharIndex(l, &x, &y, nullptr, &byte);
    return {chr, byte, x};
}

// Positions, hits and conversions at `samples` places of the text, and at the
// places given, against the unindexed layout.
void expect_same_answers(LayoutPair& p, mTextLayout* plain, std::mt19937& rng, int samples,
                         const std::vector<int>& chars_at = {}) {
    const int chars = textlayout_get_text_count(p.layout), bytes = p.count();
    const int width = textlayout_root(p.layout)->width;
    std::vector<int> cs = chars_at;
    for (int i = 0; i < samples; ++i) cs.push_back((int)(rng() % (uint32_t)(chars + 1)));
    for (int c : cs) {
        ASSERT_EQ(pos_of(p.layout, c, TRUE), pos_of(plain, c, TRUE)) << "character " << c;
        int b = (int)(rng() % (uint32_t)(bytes + 1));
        ASSERT_EQ(pos_of(p.layout, b, FALSE), pos_of(plain, b, FALSE)) << "byte " << b;
        // The left edge of character c, one pixel either side, and anywhere.
        auto [byte_of_c, x, y] = pos_of(p.layout, c, TRUE);
        (void)byte_of_c;
        for (int X : {x - 1, x, x + 1, (int)(rng() % (uint32_t)(width + 40))})
            ASSERT_EQ(hit_of(p.layout, X, y + 1), hit_of(plain, X, y + 1)) << "x " << X;
        int len1 = -1, len2 = -1;
        ASSERT_EQ(mTextLayout_textCount2Len(p.layout, c, 2, &len1), mTextLayout_textCount2Len(plain, c, 2, &len2));
        ASSERT_EQ(len1, len2);
        int n1 = -1, n2 = -1, at1 = -1, at2 = -1, m1 = -1, m2 = -1;
        ASSERT_EQ(mTextLayout_textLen2Count(p.layout, b, 5, &n1, &at1, &m1),
                  mTextLayout_textLen2Count(plain, b, 5, &n2, &at2, &m2));
        ASSERT_EQ(std::make_tuple(n1, at1, m1), std::make_tuple(n2, at2, m2));
    }
}

class LineIndex : public ::testing::TestWithParam<const char*> {};

// A long line among short ones: indexed, and every answer as measured.
TEST_P(LineIndex, AnswersAsMeasuringFromTheLineStart) {
    const char* font = GetParam();
    std::mt19937 rng(7);
    LayoutPair p(font, TE_NO_WRAP);
    ASSERT_TRUE(p.ok());
    std::string text = "short\n" + random_line(rng, font, 60000) + "\nafter\n";
    p.set_text(text);
    EXPECT_EQ(textlayout_index_count(p.layout), 1);
    EXPECT_TRUE(p.check()) << why_of(p);
    Unindexed u(font, text);
    EXPECT_EQ(u.q.text_lines(), p.text_lines());
    // Round trips: the left edge of a character (one with an advance) hits
    // that character, whose byte index converts back.
    for (int c = 6; c < 6 + 3000; c += 97) {
        auto [byte, x, y] = pos_of(p.layout, c, TRUE);
        if (std::get<1>(pos_of(p.layout, c + 1, TRUE)) == x) continue;
        EXPECT_EQ(hit_of(p.layout, x, y + 1), Answer(c, byte, x));
        EXPECT_EQ(std::get<0>(pos_of(p.layout, byte, FALSE)), c);
    }
    expect_same_answers(p, u.q.layout, rng, 200, {6, 7, 8, 5999, 6000, textlayout_get_text_count(p.layout)});
}

// Edits inside the line update the index in place; after each one the layout
// checks out (the index recomputed from the buffer), equals a fresh layout,
// and answers as the unindexed one.
TEST_P(LineIndex, EditsKeepTheIndexExact) {
    const char* font = GetParam();
    std::mt19937 rng(11);
    LayoutPair p(font, TE_NO_WRAP);
    p.set_text(random_line(rng, font, 30000) + "\nend");
    for (int step = 0; step < 120; ++step) {
        SCOPED_TRACE(::testing::Message() << font << " step " << step);
        const int line_end = textlayout_get_first_node(p.layout)->str_count - 1;
        int at = (int)(rng() % (uint32_t)(line_end + 1));
        int del = rng() % 3 == 0 ? std::min(line_end - at, (int)(rng() % 6)) : 0;
        std::string ins;
        for (int k = (int)(rng() % 4); k > 0; --k) ins += piece(rng, font);
        if (step % 40 == 5) ins += std::string(5000, 'q');    // more chunks
        if (step % 40 == 25) del = std::min(line_end - at, 6000);  // fewer
        p.replace(at, del, ins);
        ASSERT_TRUE(p.check()) << why_of(p);
        ASSERT_EQ(textlayout_index_count(p.layout), 1);
        ASSERT_EQ(p.text_lines(), p.fresh_lines());
        if (step % 10 == 0) {
            Unindexed u(font, p.text());
            expect_same_answers(p, u.q.layout, rng, 8);
        }
    }
}

// A long line split by a line return (and by a zero byte, and by a paste of
// several lines), two long lines joined by deleting the line return between
// them or a range across it: the new lines take their chunks from the old
// lines' indexes and measure only the bytes between; each one checks out and
// answers as measured from its start.
TEST_P(LineIndex, SplitsAndJoinsStayExact) {
    const char* font = GetParam();
    std::mt19937 rng(31);
    const std::string a = random_line(rng, font, 40000), b = random_line(rng, font, 35000);
    const int mid = 20000, join = (int)a.size();  // join: the line return between them
    const TextChange cases[] = {
        {"a line return in the middle", mid, 0, "\n"},
        {"a zero byte in the middle", mid, 0, std::string(1, '\0')},
        {"a paste of three lines", mid, 3, "first\nsecond " + random_line(rng, font, 50) + "\n\tthird"},
        {"the line return deleted", join, 1, ""},
        {"a range across it deleted", join - 700, 1500, ""},
        {"a range across it replaced", join - 3, 10, "\t" + random_line(rng, font, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << font << ": " << c.what);
        LayoutPair p(font, TE_NO_WRAP);
        p.set_text(a + "\n" + b + "\nend");
        ASSERT_EQ(textlayout_index_count(p.layout), 2);
        p.replace(c.at, c.del, c.ins);
        EXPECT_TRUE(p.check()) << why_of(p);
        EXPECT_EQ(p.text_lines(), p.fresh_lines());
        EXPECT_GE(textlayout_index_count(p.layout), 1);
        Unindexed u(font, p.text());
        expect_same_answers(p, u.q.layout, rng, 30);
    }
}

// Random changes anywhere in a text of long lines: line returns and zero
// bytes typed and deleted (lines split, joined, ended), long runs pasted and
// cut, now and then a reset. After each one the layout (its indexes
// recomputed from the buffer) checks out, equals a fresh layout, and places
// the cursor as the fresh one does.
TEST_P(LineIndex, RandomChangesInATextOfLongLines) {
    const char* font = GetParam();
    std::mt19937 rng(23);
    LayoutPair p(font, TE_NO_WRAP);
    p.set_text(random_line(rng, font, 20000) + "\n" + random_line(rng, font, 17000) + "\nshort\n" +
               random_line(rng, font, 25000));
    for (int step = 0; step < 250; ++step) {
        SCOPED_TRACE(::testing::Message() << font << " step " << step);
        const int count = p.count();
        int at = (int)(rng() % (uint32_t)(count + 1));
        int del = rng() % 2 ? std::min(count - at, (int)(rng() % 5)) : 0;
        std::string ins;
        switch (rng() % 8) {
            case 0: ins = "\n"; break;
            case 1: ins = std::string(1, '\0'); break;
            case 2: ins = random_line(rng, font, 3000 + rng() % 9000); break;
            case 3: del = std::min(count - at, (int)(rng() % 12000)); break;
            default:
                for (int k = (int)(rng() % 3); k > 0; --k) ins += piece(rng, font);
        }
        if (count > 90000) del = std::min(count - at, 20000);
        if (rng() % 60 == 0) p.reset();
        int got = p.replace(at, del, ins);
        ASSERT_TRUE(p.check()) << why_of(p);
        CursorPos want;
        ASSERT_EQ(p.text_lines(), p.fresh_lines(at + got, &want));
        if (p.count() > 0) {
            ASSERT_EQ(p.cursor(), want);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, LineIndex, ::testing::ValuesIn(kFonts), [](const auto& info) {
    std::string n = info.param;
    for (char& c : n)
        if (c == '-' || c == ' ') c = '_';
    return n;
});

// The index of the first line, null when there is none.
te_line_index* first_index(LayoutPair& p) { return textlayout_index_of(p.layout, textlayout_get_first_node(p.layout)); }

TEST(LineIndexLife, KeptUpdatedDroppedAndMadeAnew) {
    LayoutPair p("test", TE_NO_WRAP);
    std::string line;
    for (int i = 0; i < 4000; ++i) line += "word\tab ";
    p.set_text(line + "\nnext\n");
    te_line_index* x = first_index(p);
    ASSERT_NE(x, nullptr);
    // Typing and deleting inside the line: the same index, updated.
    p.replace(10000, 0, "typed");
    EXPECT_EQ(first_index(p), x);
    p.replace(9000, 200, "");
    EXPECT_EQ(first_index(p), x);
    EXPECT_TRUE(p.check()) << why_of(p);
    // A line return splits the line: each half measured anew, the long one
    // indexed again.
    p.replace(20000, 0, "\n");
    EXPECT_EQ(textlayout_index_count(p.layout), 1);
    EXPECT_TRUE(p.check()) << why_of(p);
    // Joining it back: one long line, one index.
    p.replace(20000, 1, "");
    EXPECT_EQ(textlayout_index_count(p.layout), 1);
    EXPECT_TRUE(p.check()) << why_of(p);
    EXPECT_EQ(p.text_lines(), p.fresh_lines());
    // A zero byte typed in the middle ends the line there.
    p.replace(15000, 0, std::string(1, '\0'));
    EXPECT_EQ(textlayout_index_count(p.layout), 1);
    EXPECT_TRUE(p.check()) << why_of(p);
    EXPECT_EQ(p.text_lines(), p.fresh_lines());
    // Deleting most of it: short lines are measured whole.
    p.replace(100, 30000, "");
    EXPECT_EQ(textlayout_index_count(p.layout), 0);
    EXPECT_TRUE(p.check()) << why_of(p);
    // A reset (a new font or width) makes every index anew; a wrapping
    // width makes none.
    p.set_text(line);
    p.reset();
    EXPECT_EQ(textlayout_index_count(p.layout), 1);
    p.ctx->max_width = 600;
    p.reset();
    EXPECT_EQ(textlayout_index_count(p.layout), 0);
    EXPECT_TRUE(p.check()) << why_of(p);
}

// The checker recomputes the index: one kept for a key its leaf no longer
// has is reported.
TEST(LineIndexLife, TheCheckerSeesAStaleIndex) {
    LayoutPair p("test", TE_NO_WRAP);
    p.set_text(std::string(40000, 'a'));
    ASSERT_TRUE(p.check());
    mTextLayoutNode* line = textlayout_get_first_node(p.layout);
    mTextLayoutNodeDiff diff = {0, 0, 0, line->width, line->width + 8, 0};
    line->width += 8;
    klass(&line->base)->changeKey(&line->base, &diff, 0);
    EXPECT_EQ(first_index(p), nullptr) << "an index is used only for the key it was made for";
    std::string why;
    EXPECT_FALSE(p.check(&why));
    EXPECT_NE(why.find("line index"), std::string::npos) << why;
}

// Every allocation of making and updating an index fails in turn: the layout
// stays valid, the lines are those of a fresh layout and the answers those of
// measuring from the line's start.
TEST(LineIndexLife, OutOfMemoryChangesNoAnswer) {
    std::mt19937 rng(5);
    const std::string line = random_line(rng, "test-utf8", 40000);
    for (int n = 1; n < 12; ++n) {
        SCOPED_TRACE(n);
        LayoutPair p("test-utf8", TE_NO_WRAP);
        tvkTestFailAllocation(n);
        p.set_text(line + "\nx");
        p.replace(20000, 0, std::string(9000, 'z'));
        tvkTestFailAllocation(0);
        char why[256];
        ASSERT_TRUE(marbor_validate(&p.layout->base, nullptr, nullptr, why, sizeof why)) << why;
        p.replace(0, 0, "");
        EXPECT_TRUE(p.check()) << why_of(p);
        EXPECT_EQ(p.text_lines(), p.fresh_lines());
        Unindexed u("test-utf8", p.text());
        expect_same_answers(p, u.q.layout, rng, 10);
    }
}

// A change to long lines that runs out of memory at any allocation either
// completes or leaves the lines as they were (the buffer undoing it); either
// way every index kept matches its line, and every answer is what measuring
// from the line start answers.
TEST(LineIndexLife, AllocationFailuresCompleteOrChangeNothing) {
    std::mt19937 rng(8);
    const std::string a = random_line(rng, "test-utf8", 40000), b = random_line(rng, "test-utf8", 30000);
    const std::string text = a + "\n" + b + "\nend";
    struct Case {
        const char* name;
        int at, count;
        std::string with;
    } cases[] = {
        {"typing inside a line", 20000, 0, "xyz"},
        {"a line split", 25000, 0, "\n"},
        {"two lines joined", (int)a.size(), 1, ""},
        {"long lines pasted", 1000, 0, b + "\n" + a},
    };
    for (const Case& c : cases) {
        const std::string want = text.substr(0, c.at) + c.with + text.substr(c.at + c.count);
        int completed = 0, refused = 0;
        for (int n = 1; n < 60; ++n) {
            SCOPED_TRACE(std::string(c.name) + ", failing allocation " + std::to_string(n));
            LayoutPair p("test-utf8", TE_NO_WRAP);
            p.set_text(text);
            const std::vector<LineKey> before = p.lines();
            tvkTestFailAllocation(n);
            p.replace(c.at, c.count, c.with);
            tvkTestFailAllocation(0);
            ASSERT_TRUE(p.check()) << why_of(p);
            if (p.text() == want) {
                ++completed;
                EXPECT_EQ(p.text_lines(), p.fresh_lines());
            } else {
                ++refused;
                EXPECT_EQ(p.text(), text);
                EXPECT_EQ(p.lines(), before);
            }
            Unindexed u("test-utf8", p.text());
            expect_same_answers(p, u.q.layout, rng, 5);
        }
        EXPECT_GT(completed, 0) << c.name;
        EXPECT_GT(refused, 0) << c.name;
    }
}

// Lines of 100 MB (pens near a billion pixels, some fifty thousand chunks):
// made, edited at the start, in the middle and at the end, checked from
// scratch and answering as measuring from the start does. Seconds per font:
// with the long tests only (ctest -L long).
TEST(LineIndexLong, HundredMegabyteLines) {
    const char* env = getenv("TE_LONG_TESTS");
    if (!env || !*env) GTEST_SKIP() << "set TE_LONG_TESTS=1 (ctest -L long) for lines of 100 MB";
    for (const char* font : kFonts) {
        SCOPED_TRACE(font);
        std::mt19937 rng(99);
        std::string text = random_line(rng, font, 100u << 20);
        LayoutPair p(font, TE_NO_WRAP);
        p.set_text(text);
        ASSERT_EQ(textlayout_index_count(p.layout), 1);
        ASSERT_TRUE(p.check()) << why_of(p);
        const int count = p.count();
        for (int at : {count, count / 2, 0}) {
            p.replace(at, 0, "x\tyz");
            p.replace(at + 2, 1, "");
        }
        ASSERT_EQ(textlayout_index_count(p.layout), 1);
        ASSERT_TRUE(p.check()) << why_of(p);
        Unindexed u(font, p.text());
        const int chars = textlayout_get_text_count(p.layout);
        expect_same_answers(p, u.q.layout, rng, 1, {5, chars / 2 + 3, chars - 2, chars});
    }
}

}  // namespace
