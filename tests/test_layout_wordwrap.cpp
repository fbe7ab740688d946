// Word wrap (TEX_WORDWRAP): where wrapped lines end, case by case, in the
// test fonts (8 px a byte or single-byte character, 16 px a multi-byte one)
// and DejaVu Sans; a word moving back to the line before a change; the bit
// off keeping the character wrap. The random changes against a fresh layout
// and the round trip of positions run in test_relayout.cpp and
// test_layout_cursor.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/editor_fixture.h"
#include "support/layout_fixture.h"

namespace {

// The texts of the lines that hold bytes.
std::vector<std::string> line_texts(const LayoutPair& p) {
    std::vector<std::string> out;
    std::string text = p.text();
    int at = 0;
    for (const LineKey& k : p.text_lines()) {
        out.push_back(text.substr(at, k.str_count));
        at += k.str_count;
    }
    return out;
}

using Lines = std::vector<std::string>;

struct Case {
    const char* what;
    const char* font;
    int width;
    std::string text;
    Lines word_wrap;  // the lines with TEX_WORDWRAP
    Lines chars;      // and without it (empty: not asked)
};

const std::string kHan = "\xE4\xB8\xAD";          // an ideograph
const std::string kHan2 = "\xE6\x96\x87";         // another
const std::string kFullStop = "\xE3\x80\x82";     // ideographic full stop: no line starts with it
const std::string kAcute = "\xCC\x81";            // combining acute accent
const std::string kCoder = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB";  // woman, joiner, laptop

const Case kCases[] = {
    {"words move whole", "test", 80, "the view arrow keys", {"the view ", "arrow keys"}, {"the view a", "rrow keys"}},
    {"a word longer than the line breaks by character", "test", 80, "abcdefghijkl xy",
     {"abcdefghij", "kl xy"}, {"abcdefghij", "kl xy"}},
    {"spaces at the wrap edge hang past it", "test", 48, "hello     world", {"hello     ", "world"},
     {"hello ", "    wo", "rld"}},
    {"hanging spaces take the line return", "test", 24, "abc   \nxyz", {"abc   \n", "xyz"}, {}},
    {"a break after a hyphen", "test", 72, "well-known fact", {"well-", "known ", "fact"}, {}},
    {"a title before the first word", "test", 80, "To: somebody else", {"To: ", "somebody ", "else"}, {}},
    {"a title glued to the first word", "test", 80, "Name:somebodyelse", {"Name:someb", "odyelse"}, {}},
    {"a line return ends the line as before", "test", 80, "ab\ncd ef", {"ab\n", "cd ef"}, {}},
    {"CJK breaks between ideographs", "test-utf8", 40, kHan + kHan2 + kHan + kHan2,
     {kHan + kHan2, kHan + kHan2}, {}},
    {"CJK punctuation stays with the ideograph before it", "test-utf8", 40, kHan + kHan2 + kFullStop + kHan,
     {kHan, kHan2 + kFullStop, kHan}, {kHan + kHan2, kFullStop + kHan}},
    {"a combining mark stays with its letter", "test-utf8", 56, "ab cde" + kAcute,
     {"ab ", "cde" + kAcute}, {"ab cde", kAcute}},
    {"an emoji joiner sequence stays whole", "test-utf8", 56, "ab " + kCoder, {"ab ", kCoder}, {}},
    {"GBK ideographs", "test-gbk", 40, "ab \xB0\xA1\xB0\xA1\xB0\xA1", {"ab \xB0\xA1", "\xB0\xA1\xB0\xA1"}, {}},
    {"GBK words", "test-gbk", 64, "abcd efgh", {"abcd ", "efgh"}, {"abcd efg", "h"}},
};

TEST(WordWrap, LinesEndAtLineBreakOpportunities) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        LayoutPair p(c.font, c.width);
        ASSERT_TRUE(p.ok());
        p.layout->extensions = TEX_WORDWRAP;
        p.set_text(c.text);
        EXPECT_EQ(line_texts(p), c.word_wrap);
        EXPECT_TRUE(p.check());
        if (c.chars.empty()) continue;
        LayoutPair q(c.font, c.width);
        q.set_text(c.text);
        EXPECT_EQ(line_texts(q), c.chars);
    }
}

// Word wrap and TEX_CLUSTERS together: a word longer than the line falls
// back to the character fit, which then ends between clusters, and a break
// (or hanging spaces) that would cut a cluster moves to the boundary before
// it. The lines with word wrap alone, for contrast, cut those clusters.
TEST(WordWrap, WithClustersALongWordBreaksBetweenClusters) {
    const std::string accented = "e" + kAcute;  // 24 px in test-utf8
    struct ClusterCase {
        const char* what;
        const char* font;
        int width;
        std::string text;
        Lines word_wrap;  // TEX_WORDWRAP alone
        Lines both;       // with TEX_CLUSTERS too
    } cases[] = {
        {"a long word of combining-mark clusters", "test-utf8", 40, "xy a" + accented + accented + accented,
         {"xy ", "a" + accented + "e", kAcute + accented}, {"xy ", "a" + accented, accented, accented}},
        {"an emoji joiner sequence wider than the line stays whole", "test-utf8", 40, "ab " + kCoder + "c",
         {"ab ", "\xF0\x9F\x91\xA9\xE2\x80\x8D", "\xF0\x9F\x92\xBB" "c"}, {"ab ", kCoder, "c"}},
        {"a space that carries a mark is no place to break", "test-utf8", 32, "abc " + kAcute + "d",
         {"abc ", kAcute + "d"}, {"abc", " " + kAcute + "d"}},
    };
    for (const ClusterCase& c : cases) {
        for (DWORD bits : {(DWORD)TEX_WORDWRAP, (DWORD)(TEX_WORDWRAP | TEX_CLUSTERS)}) {
            SCOPED_TRACE(testing::Message() << c.what << ", bits " << bits);
            LayoutPair p(c.font, c.width);
            ASSERT_TRUE(p.ok());
            p.layout->extensions = bits;
            p.set_text(c.text);
            EXPECT_EQ(line_texts(p), bits & TEX_CLUSTERS ? c.both : c.word_wrap);
            EXPECT_TRUE(p.check());
        }
    }
}

// Hanging spaces reach past the width: the line is as wide as its bytes, and
// positions inside the spaces are measured as on any line.
TEST(WordWrap, HangingSpacesAreMeasured) {
    LayoutPair p("test", 48);
    p.layout->extensions = TEX_WORDWRAP;
    p.set_text("hello     world");
    std::vector<LineKey> lines = p.text_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].width, 80);
    int x = -1, y = -1, h = -1;
    EXPECT_EQ(mTextLayout_getCharPos(p.layout, 8, &x, &y, &h, FALSE), 8);
    EXPECT_EQ(x, 64);
    EXPECT_EQ(y, 0);
}

// In DejaVu Sans, a Latin text of words shorter than the line: every wrapped
// line ends after a space, and no word is cut.
TEST(WordWrap, RealFontBreaksOnlyBetweenWords) {
    const std::string text =
        "Tried as a new user would, the wrapped pane breaks words in the middle, and cafe" + kAcute +
        "s r\xC3\xA9sum\xC3\xA9 na\xC3\xAFve co\xC3\xB6perate the arrow keys move one character";
    for (int width : {120, 150, 240, 333}) {
        SCOPED_TRACE(width);
        LayoutPair p("DejaVu Sans", width);
        ASSERT_TRUE(p.ok());
        p.layout->extensions = TEX_WORDWRAP;
        p.set_text(text);
        Lines lines = line_texts(p);
        ASSERT_GT(lines.size(), 1u);
        for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].back(), ' ') << "line " << i;
    }
}

// Shortening the first word of a line lets it move back to the line before,
// which the relayout then lays out again; lengthening it sends a word down.
TEST(WordWrap, AWordMovesBackToTheLineBefore) {
    LayoutPair p("test", 80);
    p.layout->extensions = TEX_WORDWRAP;
    p.set_text("aaaa bbbbbbb ccc dd");
    EXPECT_EQ(line_texts(p), (Lines{"aaaa ", "bbbbbbb ", "ccc dd"}));
    p.replace(6, 5, "");  // "bb" fits after "aaaa "
    EXPECT_EQ(line_texts(p), (Lines{"aaaa bb ", "ccc dd"}));
    EXPECT_EQ(p.text_lines(), p.fresh_lines());
    p.replace(7, 0, "bbbbbbbbb");  // too long for the line again
    EXPECT_EQ(line_texts(p), (Lines{"aaaa ", "bbbbbbbbbb", "b ccc dd"}));
    EXPECT_EQ(p.text_lines(), p.fresh_lines());
    EXPECT_TRUE(p.check());
}

}  // namespace

namespace {

class EditorWordWrap : public ::testing::Test {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
};

// The editor's lines, title included.
std::vector<std::string> editor_lines(const TeEdit& e) {
    std::vector<std::string> out;
    std::string text = e.content();
    int at = 0;
    for (const LineKey& k : layout_text_lines(e.layout())) {
        out.push_back(text.substr(at, k.str_count));
        at += k.str_count;
    }
    return out;
}

// The bit lays a wrapping editor's text out again, and off again restores
// the character wrap; a title before the first word wraps like a word.
TEST_F(EditorWordWrap, TheSwitchLaysTheTextOutAgain) {
    TeEdit e("test", TES_AUTOWRAP, 80, 100);
    e.set_text("the view arrow keys");
    const std::vector<std::string> chars = editor_lines(e);
    EXPECT_EQ(chars, (std::vector<std::string>{"the view a", "rrow keys"}));
    e.send(TEM_SETEXTENSIONS, TEX_WORDWRAP, TEX_WORDWRAP);
    EXPECT_EQ(editor_lines(e), (std::vector<std::string>{"the view ", "arrow keys"}));
    e.set_cursor(19);
    e.type("x");  // at the end: "keysx" no longer fits after "arrow "
    EXPECT_EQ(editor_lines(e), (std::vector<std::string>{"the view ", "arrow ", "keysx"}));
    e.type("\b");
    e.send(TEM_SETEXTENSIONS, TEX_WORDWRAP, 0);
    EXPECT_EQ(editor_lines(e), chars);
    EXPECT_TRUE(e.consistent());
}

TEST_F(EditorWordWrap, ATitleBeforeTheFirstWord) {
    TeEdit e("test", TES_AUTOWRAP | TES_TITLE, 80, 100);
    e.send(TEM_SETEXTENSIONS, TEX_WORDWRAP, TEX_WORDWRAP);
    e.set_title("To: ");
    e.set_text("somebody else");
    EXPECT_EQ(e.content(), "To: somebody else");
    EXPECT_EQ(editor_lines(e), (std::vector<std::string>{"To: ", "somebody ", "else"}));
    EXPECT_TRUE(e.consistent());
}

}  // namespace

#include <random>

#include "textedit/mredact/te_words.h"

namespace {

// The shortcuts for plain ASCII words and for ideographs answer what ICU's
// line break iterator answers, at every character of random texts.
TEST(WordWrapBreaks, TheShortcutsAgreeWithIcu) {
    static const char alphabet[] = "abcXYZ019 ,.:;!?()[]{}/-\t\"'$%#&*+<=>@_|~";
    // Ideographs, CJK punctuation, kana, a combining mark, a no-break space,
    // Yijing hexagrams (in the ideographs' block, but AL).
    static const char* const wide[] = {"\xE4\xB8\xAD", "\xE6\x96\x87", "\xE3\x90\x80", "\xE3\x80\x82",
                                       "\xEF\xBC\x8C", "\xE3\x81\x82", "\xCC\x81", "\xC2\xA0",
                                       "\xE3\x80\x81", "\xE4\xB7\x80", "\xE4\xB7\xBF", "\xE9\xBF\xBF"};
    std::mt19937 rng(9001);
    te_words* w = te_words_new();
    ASSERT_NE(w, nullptr);
    for (int round = 0; round < 3000; ++round) {
        const bool utf8 = round % 2 == 1;
        std::string s;
        std::vector<int> starts;
        int pieces = 2 + (int)(rng() % 40);
        for (int i = 0; i < pieces; ++i) {
            starts.push_back((int)s.size());
            if (utf8 && rng() % 3 == 0)
                s += wide[rng() % (sizeof wide / sizeof *wide)];
            else
                s += rng() % 3 ? alphabet[rng() % 10] : alphabet[rng() % (sizeof alphabet - 1)];
        }
        const int n = (int)s.size();
        const te_charset cs = utf8 ? TE_CS_UTF8 : TE_CS_LATIN1;
        for (int at : starts) {
            if (at == 0) continue;
            ASSERT_EQ(te_words_line_break(w, cs, s.data(), n, at), te_words_line_break_uax14(w, cs, s.data(), n, at))
                << "\"" << s << "\" at " << at << " charset " << cs;
        }
    }
    te_words_free(w);
}

}  // namespace
