// Position conversions of the layout: bytes and characters, lines and
// paragraphs. The line and paragraph lookups descend the tree; they are
// checked against the plain walks over the lines on random texts, wrapped and
// unwrapped, single- and multi-byte, with and without a final line return.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

#include "support/layout_fixture.h"
#include "support/layout_reference.h"

namespace {

// With bText TRUE the index and the column count characters, with FALSE bytes; the index comes in
// and the line number and column come out. para_by does the same for paragraphs.
int line_by(mTextLayout* l, int index, int* col, BOOL bText) { return mTextLayout_getLineByIndex(l, index, col, bText); }
int para_by(mTextLayout* l, int index, int* col, BOOL bText) { return mTextLayout_getParaByIndex(l, index, col, bText); }

// One row serves both lookup directions, but the index tests below put the expected outOfRange
// flag in want_col, since those calls return no column.
struct IndexCase {
    int a, b;       // line/para number and column, or an index
    int want;       // result
    int want_col;   // column (index lookups), or outOfRange (0/1)
};

// ab LR cd LR: line 0 "ab\n", line 1 "cd\n", line 2 the empty last line.
class TwoParagraphs : public ::testing::Test {
   protected:
    // A fatal failure in SetUp keeps the test body from running, so the tables below are compared
    // only with a layout that passed its own check.
    void SetUp() override {
        ASSERT_TRUE(p.ok());
        p.set_text("ab\ncd\n");
        ASSERT_TRUE(p.check());
    }
    LayoutPair p;
};

TEST_F(TwoParagraphs, LineAndParagraphOfAnIndex) {
    struct {
        int index, line, line_col, para, para_col;
    } cases[] = {
        {-5, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {2, 0, 2, 0, 2}, {3, 1, 0, 1, 0},
        {5, 1, 2, 1, 2},  {6, 2, 0, 2, 0}, {9, 3, 3, 2, 3},
    };
    // Each character of this text is one byte, so the same table holds for byte and character
    // indexes.
    for (BOOL bText : {FALSE, TRUE}) {
        for (auto& c : cases) {
            // -99 is no expected column, so a line lookup that leaves col unwritten fails.
            int col = -99;
            EXPECT_EQ(line_by(p.layout, c.index, &col, bText), c.line) << "index " << c.index;
            EXPECT_EQ(col, c.line_col) << "index " << c.index;
            EXPECT_EQ(para_by(p.layout, c.index, &col, bText), c.para) << "index " << c.index;
            EXPECT_EQ(col, c.para_col) << "index " << c.index;
        }
    }
    // The column pointer may be null when only the line number is wanted.
    EXPECT_EQ(line_by(p.layout, 4, nullptr, FALSE), 1);
}

TEST_F(TwoParagraphs, IndexOfALineOrParagraphColumn) {
    IndexCase by_line[] = {
        {0, 2, 2, 0}, {0, 3, 2, 1}, {2, 0, 6, 0}, {3, 0, 6, 1}, {0, 0, 0, 0}, {-1, 0, 0, 1},
        {1, 1, 4, 0}, {1, 2, 5, 0}, {1, 3, 5, 1}, {2, 1, 6, 1}, {-1, 4, 6, 1}, {0, -1, 0, 1}, {1, -1, 2, 0},
    };
    for (auto& c : by_line) {
        // The lookup only sets the flag, so it has to start FALSE for each row or one flagged row
        // would spoil those after it.
        BOOL oor = FALSE;
        EXPECT_EQ(mTextLayout_getIndexByLine(p.layout, c.a, c.b, &oor, FALSE), c.want) << c.a << "," << c.b;
        EXPECT_EQ(oor, c.want_col) << c.a << "," << c.b;
    }
    // Paragraphs cut a column in the same way: paragraph 1 starts at 3, and column 7 stops at 5,
    // before its line return. Unlike line -1, paragraph -1 gives 0 whatever the column in these
    // rows.
    IndexCase by_para[] = {
        {1, 1, 4, 0}, {1, 7, 5, 1}, {2, 0, 6, 0}, {5, 0, 6, 1}, {0, 2, 2, 0},
        {0, 3, 2, 1}, {-1, 0, 0, 1}, {-1, 3, 0, 1}, {3, 0, 6, 1}, {2, 1, 6, 1},
    };
    for (auto& c : by_para) {
        BOOL oor = FALSE;
        EXPECT_EQ(mTextLayout_getIndexByPara(p.layout, c.a, c.b, &oor, FALSE), c.want) << c.a << "," << c.b;
        EXPECT_EQ(oor, c.want_col) << c.a << "," << c.b;
    }
    // outOfRange may be null; it is never cleared.
    EXPECT_EQ(mTextLayout_getIndexByLine(p.layout, 9, 0, nullptr, FALSE), 6);
    // Column 1 of paragraph 0 is in range, so the TRUE put here beforehand must still stand after
    // the call.
    BOOL oor = TRUE;
    mTextLayout_getIndexByPara(p.layout, 0, 1, &oor, FALSE);
    EXPECT_TRUE(oor);
}

TEST(LayoutConvert, WrappedParagraphEndStaysOnItsLine) {
    LayoutPair p("test", 32);  // four 8-pixel characters per line
    ASSERT_TRUE(p.ok());
    p.set_text("abcdefg");
    ASSERT_EQ(p.text_lines().size(), 2u);
    int col = -1;
    EXPECT_EQ(line_by(p.layout, 4, &col, FALSE), 0);
    EXPECT_EQ(col, 4);
    EXPECT_EQ(mTextLayout_getIndexByLine(p.layout, 1, 0, nullptr, FALSE), 4);
    EXPECT_EQ(mTextLayout_getIndexByLine(p.layout, 0, 4, nullptr, FALSE), 4);
    EXPECT_EQ(para_by(p.layout, 4, &col, FALSE), 0);
    EXPECT_EQ(col, 4);
    EXPECT_EQ(line_by(p.layout, 7, &col, FALSE), 1);
    EXPECT_EQ(col, 3);
}

TEST(LayoutConvert, EmptyLayout) {
    LayoutPair p;
    ASSERT_TRUE(p.ok());
    // The outputs start at -1, so a conversion that returns early on an empty tree without writing
    // them is caught.
    int col = -1, len = -1, n = -1, pos = -1, m = -1;
    EXPECT_EQ(line_by(p.layout, 3, &col, TRUE), 2);  // both null-key leaves passed
    EXPECT_EQ(col, 3);
    // The paragraph number stays 0 where the line number runs past the leaves; both keep the whole
    // excess, 3, as the column.
    EXPECT_EQ(para_by(p.layout, 3, &col, TRUE), 0);
    EXPECT_EQ(col, 3);
    BOOL oor = FALSE;
    EXPECT_EQ(mTextLayout_getIndexByPara(p.layout, 0, 2, &oor, TRUE), 0);
    EXPECT_TRUE(oor);
    EXPECT_EQ(mTextLayout_textCount2Len(p.layout, 0, 3, &len), 0);
    EXPECT_EQ(len, 0);
    // A range of 4 bytes over no text holds no character and uses no byte, and its start is 0.
    EXPECT_EQ(mTextLayout_textLen2Count(p.layout, 0, 4, &n, &pos, &m), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(m, 0);
}

// a DB b, with DB a double-byte (GBK) or three-byte (UTF-8) character.
struct MultiByteCase {
    const char* font;
    const char* text;
    int db_len;
};

class MultiByte : public ::testing::TestWithParam<MultiByteCase> {};

TEST_P(MultiByte, CharactersAndBytes) {
    const MultiByteCase& c = GetParam();
    LayoutPair p(c.font);
    ASSERT_TRUE(p.ok());
    p.set_text(c.text);
    // The text is d + 2 bytes long: a at byte 0, DB from byte 1, b at byte 1 + d. With UTF-8, d is
    // 3 and b is at byte 4.
    int d = c.db_len, len = -1, n = -1, pos = -1, m = -1;
    // textCount2Len takes a first character and a number of characters; it returns the byte where
    // the first one starts and puts the byte length of the range in len.
    EXPECT_EQ(mTextLayout_textCount2Len(p.layout, 2, 1, &len), 1 + d);
    EXPECT_EQ(len, 1);
    EXPECT_EQ(mTextLayout_textCount2Len(p.layout, 1, 1, &len), 1);
    EXPECT_EQ(len, d);
    EXPECT_EQ(mTextLayout_textCount2Len(p.layout, 0, 3, &len), 0);
    EXPECT_EQ(len, d + 2);
    EXPECT_EQ(mTextLayout_textCount2Len(p.layout, 1, 9, &len), 1);
    EXPECT_EQ(len, d + 1);  // cut at the end of the content
    // A start past the last character is moved to the end of the text, so no bytes are left to
    // count.
    EXPECT_EQ(mTextLayout_textCount2Len(p.layout, 7, 1, &len), d + 2);
    EXPECT_EQ(len, 0);

    // textLen2Count goes the other way, from a byte and a byte length. It returns the character
    // index, with the start byte of that character in pos, the number of whole characters that fit
    // in n, and the bytes those take in m.
    EXPECT_EQ(mTextLayout_textLen2Count(p.layout, 2, 0, nullptr, &pos, nullptr), 1);
    EXPECT_EQ(pos, 1);  // inside DB: moved back to its start
    EXPECT_EQ(mTextLayout_textLen2Count(p.layout, 1, d, &n, &pos, &m), 1);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(m, d);
    EXPECT_EQ(mTextLayout_textLen2Count(p.layout, 1, d - 1, &n, &pos, &m), 1);
    EXPECT_EQ(n, 0);  // DB does not fit whole
    EXPECT_EQ(m, 0);
    EXPECT_EQ(mTextLayout_textLen2Count(p.layout, 2, d, &n, &pos, &m), 1);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(n, 1);  // the range is counted from DB's start
    EXPECT_EQ(m, d);
    EXPECT_EQ(mTextLayout_textLen2Count(p.layout, 0, 100, &n, &pos, &m), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(m, d + 2);
    // All three outputs may be null when only the character index is wanted.
    EXPECT_EQ(mTextLayout_textLen2Count(p.layout, 1 + d, 0, nullptr, nullptr, nullptr), 2);
    // A start past the end does move pos to the end when a count is asked for, here from 50 to d +
    // 2.
    EXPECT_EQ(mTextLayout_textLen2Count(p.layout, 50, 3, &n, &pos, &m), 3);
    EXPECT_EQ(pos, d + 2);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(mTextLayout_textLen2Count(p.layout, -4, 0, nullptr, &pos, nullptr), 0);
    EXPECT_EQ(pos, -4);  // kept as given without a range count
}

INSTANTIATE_TEST_SUITE_P(Fonts, MultiByte,
                         ::testing::Values(MultiByteCase{"test-gbk", "a\xB0\xA1" "b", 2},
                                           MultiByteCase{"test-utf8", "a\xE4\xB8\xAD" "b", 3}));

TEST(LayoutConvert, SingleByteLinesNeedNoDeviceContext) {
    LayoutPair p;
    ASSERT_TRUE(p.ok());
    p.set_text("hello\nworld\n");
    // The count is read after set_text, so device contexts taken while laying out the text do not
    // count against the two conversions.
    int taken = p.ctx->dc_taken, len = 0, n = 0, m = 0;
    EXPECT_EQ(mTextLayout_textCount2Len(p.layout, 8, 2, &len), 8);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(mTextLayout_textLen2Count(p.layout, 7, 3, &n, nullptr, &m), 7);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(p.ctx->dc_taken, taken);
    EXPECT_EQ(p.ctx->dc_taken - p.ctx->dc_released, 0);
}

// --- random texts against the walks -------------------------------------------------------

struct Alphabet {
    const char* font;
    std::vector<std::string> pieces;  // characters to draw from (line returns added)
};

// The pieces include bytes that form no valid character alone, such as \xFF and a lone \x80 in
// UTF-8, and one piece of three characters. The number of pieces therefore says nothing about the
// number of characters; the tests ask the font for the boundaries instead.
const Alphabet kAlphabets[] = {
    {"test", {"a", "b", "c", " ", "\t", "\xE9", "xyz"}},
    {"test-utf8", {"a", "b", " ", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xFF", "\x80"}},
    {"test-gbk", {"a", "b", " ", "\xB0\xA1", "\xC4\xE3", "\x80", "\xFF"}},
};

std::string random_text(std::mt19937& rng, const Alphabet& a, int pieces, bool final_lr) {
    std::string s;
    std::uniform_int_distribution<int> pick(0, (int)a.pieces.size() - 1);
    std::uniform_int_distribution<int> lr(0, 9);
    // About one piece in ten becomes a line return, so paragraphs vary in length and empty ones
    // occur.
    for (int i = 0; i < pieces; ++i) s += lr(rng) == 0 ? "\n" : a.pieces[pick(rng)];
    // The ending is forced either way: without final_lr a chance line return at the end is
    // followed by an "a", and an empty text stays empty.
    if (final_lr) s += "\n";
    else if (!s.empty() && s.back() == '\n') s += "a";
    return s;
}

struct Scenario {
    unsigned seed;
    // Points into kAlphabets, which outlives every scenario.
    const Alphabet* alphabet;
    int width;
    std::string text;
};

// Three alphabets, four widths and both endings make 24 scenarios, with a seed each from 20241 up.
std::vector<Scenario> scenarios() {
    std::vector<Scenario> out;
    // The widths go from no wrapping down to 13 pixels, which holds a single 8-pixel character of
    // the "test" font on a line.
    const int widths[] = {TE_NO_WRAP, 40, 64, 13};
    unsigned seed = 20241;
    for (const Alphabet& a : kAlphabets)
        for (int w : widths)
            for (int final_lr = 0; final_lr < 2; ++final_lr) {
                // Each scenario has its own generator, so its text does not depend on the
                // scenarios before it. The standard leaves the distributions' algorithm open, so
                // another standard library may build another text from the same seed.
                std::mt19937 rng(seed);
                int pieces = std::uniform_int_distribution<int>(0, 700)(rng);
                out.push_back({seed, &a, w, random_text(rng, a, pieces, final_lr != 0)});
                ++seed;
            }
    return out;
}

std::string describe(const Scenario& s) {
    return std::string("seed ") + std::to_string(s.seed) + " font " + s.alphabet->font + " width " +
           std::to_string(s.width) + " bytes " + std::to_string(s.text.size());
}

TEST(LayoutConvertRandom, LookupsMatchTheWalks) {
    int deepest = 0;
    for (const Scenario& sc : scenarios()) {
        SCOPED_TRACE(describe(sc));
        LayoutPair p(sc.alphabet->font, sc.width);
        ASSERT_TRUE(p.ok());
        p.set_text(sc.text);
        std::string why;
        ASSERT_TRUE(p.check(&why)) << why;
        // The leaves are flattened once per text; the expected values then come from plain walks
        // over this list and share no descent with the lookups under test.
        std::vector<te_ref_line> lines = te_ref_lines(p.layout);
        deepest = std::max(deepest, (int)p.layout->base.rootNode->level);
        for (BOOL bText : {FALSE, TRUE}) {
            int total = bText ? textlayout_get_text_count(p.layout) : textlayout_get_str_count(p.layout);
            // The range begins before the text and ends past it, so the clamping at both ends is
            // compared too.
            for (int i = -2; i <= total + 3; ++i) {
                int col = 0, want_col = 0;
                int want = te_ref_line_by_index(lines, i, &want_col, bText);
                ASSERT_EQ(line_by(p.layout, i, &col, bText), want) << "line of " << i << " bText " << bText;
                ASSERT_EQ(col, want_col) << "line column of " << i << " bText " << bText;
                want = te_ref_para_by_index(lines, i, &want_col, bText);
                ASSERT_EQ(para_by(p.layout, i, &col, bText), want) << "paragraph of " << i << " bText " << bText;
                ASSERT_EQ(col, want_col) << "paragraph column of " << i << " bText " << bText;
            }
            int longest = 0, paras = 0;
            for (const te_ref_line& l : lines) {
                longest = std::max(longest, bText ? l.text_count : l.str_count);
                // Counts the lines that end in a line return. As numbering starts at 0, this is
                // also the number of the paragraph after the last line return.
                paras += l.lr;
            }
            // Columns: the edges, every column up to past the longest line, a huge one.
            std::vector<int> cols = {INT_MIN, -3, -1, INT_MAX};
            for (int c = 0; c <= longest + 2; ++c) cols.push_back(c);
            for (int n = -2; n <= (int)lines.size() + 2; ++n)
                for (int c : cols) {
                    BOOL oor = FALSE, want_oor = FALSE;
                    int want = te_ref_index_by_line(lines, n, c, &want_oor, bText);
                    ASSERT_EQ(mTextLayout_getIndexByLine(p.layout, n, c, &oor, bText), want)
                        << "line " << n << " col " << c << " bText " << bText;
                    // The flag needs its own check, because a cut column and a valid one can give
                    // the same index.
                    ASSERT_EQ(oor, want_oor) << "line " << n << " col " << c << " bText " << bText;
                }
            for (int n = -2; n <= paras + 2; ++n)
                for (int c : cols) {
                    BOOL oor = FALSE, want_oor = FALSE;
                    int want = te_ref_index_by_para(lines, n, c, &want_oor, bText);
                    ASSERT_EQ(mTextLayout_getIndexByPara(p.layout, n, c, &oor, bText), want)
                        << "paragraph " << n << " col " << c << " bText " << bText;
                    ASSERT_EQ(oor, want_oor) << "paragraph " << n << " col " << c << " bText " << bText;
                }
        }
    }
    // Guards the test itself: with shallow trees only, the steps between inner nodes would go
    // untested and the comparisons would still pass.
    EXPECT_GE(deepest, 3) << "no text built a tree three levels deep";
}

// Byte and character conversions are inverse on character boundaries and
// agree with the boundaries the font gives the whole text.
TEST(LayoutConvertRandom, BytesAndCharactersRoundTrip) {
    for (const Scenario& sc : scenarios()) {
        SCOPED_TRACE(describe(sc));
        LayoutPair p(sc.alphabet->font, sc.width);
        ASSERT_TRUE(p.ok());
        p.set_text(sc.text);
        // Holds the start byte of each character and, as its last entry, the length of the text,
        // hence the minus one below. For a, a three-byte character and b it is 0, 1, 4, 5.
        std::vector<int> starts = te_ref_char_starts(p.ctx->font, sc.text);
        int chars = (int)starts.size() - 1, bytes = (int)sc.text.size();
        ASSERT_EQ(textlayout_get_text_count(p.layout), chars);
        for (int i = -1; i <= chars + 1; ++i) {
            // Character indexes outside the text are expected to act like the nearest end.
            int ci = std::clamp(i, 0, chars);
            for (int k : {0, 1, 3}) {
                int len = -1;
                ASSERT_EQ(mTextLayout_textCount2Len(p.layout, i, k, &len), starts[ci]) << "character " << i;
                // The range is cut at the last character. With starts 0, 1, 4, 5, three characters
                // from character 1 end at entry min(1 + 3, 3), giving 5 - 1 = 4 bytes.
                int want_len = ci >= chars || k == 0 ? 0 : starts[std::min(ci + k, chars)] - starts[ci];
                ASSERT_EQ(len, want_len) << "character " << i << " count " << k;
            }
            // Only an index inside the text, its end included, can come back unchanged; a clamped
            // one returns as the end it was moved to.
            if (i == ci) {
                int pos = -1;
                ASSERT_EQ(mTextLayout_textLen2Count(p.layout, starts[ci], 0, nullptr, &pos, nullptr), ci);
                ASSERT_EQ(pos, starts[ci]);
            }
        }
        for (int b = 0; b < bytes; ++b) {
            // The character holding byte b, and a range of 5 bytes from its start.
            int c = (int)(std::upper_bound(starts.begin(), starts.end(), b) - starts.begin()) - 1;
            int n = -1, pos = -1, m = -1;
            ASSERT_EQ(mTextLayout_textLen2Count(p.layout, b, 5, &n, &pos, &m), c) << "byte " << b;
            ASSERT_EQ(pos, starts[c]) << "byte " << b;
            // Moves e over the characters that end within 5 bytes of the start of c. With starts
            // 0, 1, 4, 5 and byte 2, c is 1 and the limit is 6, so e reaches 3: two characters in
            // 4 bytes.
            int e = c;
            while (e < chars && starts[e + 1] <= starts[c] + 5) ++e;
            ASSERT_EQ(n, e - c) << "byte " << b;
            ASSERT_EQ(m, starts[e] - starts[c]) << "byte " << b;
        }
        // Conversions may take a device context for multi-byte text, but each one taken must have
        // been given back.
        EXPECT_EQ(p.ctx->dc_taken, p.ctx->dc_released);
    }
}

}  // namespace

namespace {

// textlayout_seek in every dimension against a walk over the leaves: the
// first leaf whose running total exceeds the target (the right bias) or
// reaches it (the left bias), with the sums before it, for every target from
// -1 to past the total (so both ends of every node's children are reached),
// after random edits with zero bytes.
TEST(LayoutSeek, EveryDimensionAgreesWithTheWalk) {
    const te_dim dims[] = {TE_DIM_LINE, TE_DIM_PARA, TE_DIM_STR, TE_DIM_TEXT, TE_DIM_Y, TE_DIM_ZERO};
    // The zero byte needs the count constructor, since a string literal holding it would be read
    // as empty.
    const std::string pieces[] = {"a", "bb", "\xE4\xB8\xAD", "\n", std::string(1, '\0'), "word ", "\n\n"};
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        // Odd seeds wrap at 40 pixels and even seeds do not wrap.
        LayoutPair p("test-utf8", seed % 2 ? 40 : TE_NO_WRAP);
        ASSERT_TRUE(p.ok());
        for (int step = 0; step < 40; ++step) {
            std::string s;
            for (int i = (int)(rng() % 40); i > 0; --i) s += pieces[rng() % 7];
            int at = (int)(rng() % (unsigned)(p.count() + 1));
            // An edit removes at most 7 units, fewer near the end, and inserts up to 39 pieces, so
            // the text grows over the steps to the size the leaf count below asks for.
            p.replace(at, std::min((int)(rng() % 8), p.count() - at), s);
        }
        std::string why;
        ASSERT_TRUE(p.check(&why)) << why;
        std::vector<LineKey> keys = p.lines();
        std::vector<mTextLayoutNode*> leaves;
        mCommArborLeafIterator it = textlayout_leaf_iterator(p.layout, nullptr);
        for (mCommArborNode* n = klass(&it)->getCurrent(&it); n; n = klass(&it)->next(&it)) leaves.push_back(te_node(n));
        ASSERT_EQ(leaves.size(), keys.size());
        ASSERT_GT(leaves.size(), 100u);  // a tree of three levels or more
        // What one leaf adds to a dimension. The default case is TE_DIM_ZERO: 1 for a leaf of a
        // single byte with no width and no paragraph end, otherwise 0.
        auto value = [&](size_t i, te_dim d) -> long long {
            const mTextLayoutNode* l = leaves[i];
            switch (d) {
                case TE_DIM_LINE: return 1;
                case TE_DIM_PARA: return l->para_count;
                case TE_DIM_STR: return l->str_count;
                case TE_DIM_TEXT: return l->text_count;
                case TE_DIM_Y: return l->height;
                default: return l->str_count == 1 && l->width == 0 && l->para_count == 0;
            }
        };
        for (te_dim d : dims) {
            long long total = 0;
            for (size_t i = 0; i < leaves.size(); ++i) total += value(i, d);
            for (te_bias bias : {TE_BIAS_RIGHT, TE_BIAS_LEFT}) {
                const bool left = bias == TE_BIAS_LEFT;
                // Kept across the targets of one bias, so each descent can start from the path the
                // previous target left.
                te_path path;
                for (long long target = -1; target <= total + 1; ++target) {
                    SCOPED_TRACE(testing::Message()
                                 << "dimension " << d << " target " << target << (left ? " left" : " right"));
                    te_sums want{}, got{};
                    size_t i = 0;
                    long long run = 0;
                    // No leaf is expected below the first reachable target, which is 0 for the
                    // right bias and 1 for the left.
                    const bool none = left ? target <= 0 : target < 0;
                    for (; i < leaves.size() && !none; ++i) {
                        // With two leaves of 3 bytes and target 3, the right bias passes the
                        // first, as 3 is not above 3, and stops at the second; the left bias stops
                        // at the first. A leaf that adds 0 is passed by both.
                        if (left ? run + value(i, d) >= target : run + value(i, d) > target) break;
                        run += value(i, d);
                        want.line += 1, want.para += value(i, TE_DIM_PARA), want.str += value(i, TE_DIM_STR);
                        want.text += value(i, TE_DIM_TEXT), want.y += value(i, TE_DIM_Y);
                        want.zero += value(i, TE_DIM_ZERO);
                    }
                    // A target past the total gives null as well, but then the walk has summed all
                    // leaves, and those full sums are still compared below.
                    mTextLayoutNode* expect = !none && i < leaves.size() ? leaves[i] : nullptr;
                    // Alone and along the way of the descent before.
                    for (te_path* way : {(te_path*)nullptr, &path}) {
                        mTextLayoutNode* found = textlayout_seek(p.layout, d, target, &got, way, bias);
                        ASSERT_EQ(found, expect);
                        // The sums are compared only where the walk ran; for a target before the
                        // first leaf just the null result counts.
                        if (none) continue;
                        EXPECT_EQ(got.line, want.line);
                        EXPECT_EQ(got.para, want.para);
                        EXPECT_EQ(got.str, want.str);
                        EXPECT_EQ(got.text, want.text);
                        EXPECT_EQ(got.y, want.y);
                        EXPECT_EQ(got.zero, want.zero);
                    }
                }
            }
        }
    }
}

}  // namespace
