// The caret by grapheme cluster (TEX_CLUSTERS): Left and Right, hit tests,
// Backspace, Delete, overwriting and the breaks of wrapped lines never split
// a cluster; message positions still count characters.
//
// Test fonts: "test" is ISO-8859-1, "test-utf8" UTF-8, "test-gbk" GBK; every
// one-byte character is 8 px wide, every multi-byte one 16 px (a combining
// mark too). "DejaVu Sans" is a real UTF-8 font (its marks have no width).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <random>
#include <tuple>

#include "support/editor_fixture.h"
#include "support/key_walk.h"
#include "textedit/mredact/te_words.h"

namespace {

class EditorClusters : public ::testing::Test {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
};

void turn_on(TeEdit& e, DWORD bits) { e.send(TEM_SETEXTENSIONS, bits, bits); }

// x, e + U+0301, the syllable U+1100 U+1161 U+11A8 of conjoining jamo, 日,
// woman + skin tone + ZWJ + laptop, y. Characters: x 0, e 1, mark 2, jamo
// 3-5, 日 6, the emoji sequence 7-10, y 11; 12 in all.
const std::string kMixed =
    "x" "e\xCC\x81" "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8" "\xE6\x97\xA5"
    "\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD\xE2\x80\x8D\xF0\x9F\x92\xBB" "y";

// Devanagari and other Indic text with conjuncts: consonants joined by
// viramas (क्ष, क्षि, स्त्र; Bengali ক্ষ, Malayalam ക്ക).
namespace conjunct {
const std::string ka = "\xE0\xA4\x95", ssa = "\xE0\xA4\xB7", sa = "\xE0\xA4\xB8", ta = "\xE0\xA4\xA4",
                  ra = "\xE0\xA4\xB0", virama = "\xE0\xA5\x8D", sign_i = "\xE0\xA4\xBF", letter_a = "\xE0\xA4\x85",
                  zwj = "\xE2\x80\x8D";
const std::string kssa = ka + virama + ssa, kssi = kssa + sign_i, stra = sa + virama + ta + virama + ra;
// a 0, क्षि 1-4, स्त्र 5-9, क् 10-11.
const std::string text = "a" + kssi + stra + ka + virama;
const std::string bengali_kssa = "\xE0\xA6\x95\xE0\xA7\x8D\xE0\xA6\xB7";
const std::string malayalam_kka = "\xE0\xB4\x95\xE0\xB5\x8D\xE0\xB4\x95";
}  // namespace conjunct

// Presses of `code` until the cursor (with Shift the moving end) stops.
std::vector<int> walk(TeEdit& e, int code, DWORD flags = 0) {
    return te_walk(e, code, flags, (flags & KS_SHIFT) != 0, 60);
}

std::vector<int> range(int from, int to) {  // from, from ± 1, ..., to
    std::vector<int> v;
    for (int i = from;; i += from < to ? 1 : -1) {
        v.push_back(i);
        if (i == to) break;
    }
    return v;
}

TEST_F(EditorClusters, LeftAndRightStepOverWholeClusters) {
    struct Case {
        const char* font;
        std::string text;
        std::vector<int> right, left;  // from the start, from the end
    } cases[] = {
        {"test-utf8", kMixed, {1, 3, 6, 7, 11, 12}, {11, 7, 6, 3, 1, 0}},
        {"DejaVu Sans", kMixed, {1, 3, 6, 7, 11, 12}, {11, 7, 6, 3, 1, 0}},
        // Two regional indicators make one flag; a third starts the next.
        {"test-utf8", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xAB!", {2, 3, 4}, {3, 2, 0}},
        // No combining marks in ISO-8859-1 and GBK: clusters are characters.
        {"test", "caf\xE9 x", range(1, 6), range(5, 0)},
        {"test-gbk", "\xD6\xD0" "a\xCE\xC4", range(1, 3), range(2, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.font) + ": " + c.text);
        TeEdit e(c.font);
        if (!e.ed()) continue;  // the real font is missing
        turn_on(e, TEX_CLUSTERS);
        e.replace_all(c.text);
        e.set_cursor(0);
        EXPECT_EQ(walk(e, SCANCODE_RIGHT), c.right);
        EXPECT_EQ(walk(e, SCANCODE_LEFT), c.left);
        // Shift moves the selection's moving end by the same steps.
        e.set_cursor(0);
        EXPECT_EQ(walk(e, SCANCODE_RIGHT, KS_SHIFT), c.right);
        EXPECT_EQ(e.sel().first, 0);
    }
    // With the bit off, Left and Right step by character, marks and all.
    TeEdit e("test-utf8");
    e.replace_all(kMixed);
    e.set_cursor(0);
    EXPECT_EQ(walk(e, SCANCODE_RIGHT), range(1, 12));
}

// A cursor that a message placed inside a cluster steps to the cluster's ends.
TEST_F(EditorClusters, MessagePositionsCountCharactersAndMayStandInsideACluster) {
    TeEdit e("test-utf8");
    turn_on(e, TEX_CLUSTERS);
    e.replace_all(kMixed);
    EXPECT_EQ(e.send(HM_GETTEXTLENGTH), (LRESULT)kMixed.size());
    e.send(TEM_SETCARETPOS, 0, 9);  // inside the emoji sequence
    EXPECT_EQ(e.sel().first, 9);
    e.key(SCANCODE_RIGHT);
    EXPECT_EQ(e.sel().first, 11);
    e.send(TEM_SETCARETPOS, 0, 9);
    e.key(SCANCODE_LEFT);
    EXPECT_EQ(e.sel().first, 7);
    EXPECT_TRUE(e.consistent());
}

TEST_F(EditorClusters, BackspaceDeleteAndOverwriteTakeTheWholeCluster) {
    using conjunct::ka, conjunct::ssa, conjunct::sa, conjunct::virama, conjunct::sign_i, conjunct::kssa,
        conjunct::kssi, conjunct::stra;
    const std::string x = "x", e_mark = "e\xCC\x81", jamo = "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8",
                      ri = "\xE6\x97\xA5", emoji = "\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD\xE2\x80\x8D\xF0\x9F\x92\xBB";
    struct Case {
        DWORD bits;
        int cursor;
        int code;        // a key, or a character typed in overwrite mode
        bool overwrite;
        std::string after;
        int cursor_after;
        std::string text = kMixed;
    } cases[] = {
        {TEX_CLUSTERS, 3, SCANCODE_BACKSPACE, false, x + jamo + ri + emoji + "y", 1},
        {TEX_CLUSTERS, 1, SCANCODE_DELETE, false, x + jamo + ri + emoji + "y", 1},
        {TEX_CLUSTERS, 6, SCANCODE_BACKSPACE, false, x + e_mark + ri + emoji + "y", 3},
        {TEX_CLUSTERS, 11, SCANCODE_BACKSPACE, false, x + e_mark + jamo + ri + "y", 7},
        {TEX_CLUSTERS, 7, SCANCODE_DELETE, false, x + e_mark + jamo + ri + "y", 7},
        {TEX_CLUSTERS, 12, SCANCODE_DELETE, false, kMixed, 12},  // at the end: nothing
        {TEX_CLUSTERS, 0, SCANCODE_BACKSPACE, false, kMixed, 0},
        // Inside a cluster (placed by index): to that cluster's nearer end.
        {TEX_CLUSTERS, 2, SCANCODE_BACKSPACE, false, x + "\xCC\x81" + jamo + ri + emoji + "y", 1},
        {TEX_CLUSTERS, 2, SCANCODE_DELETE, false, x + "e" + jamo + ri + emoji + "y", 2},
        {TEX_CLUSTERS, 1, 'a', true, x + "a" + jamo + ri + emoji + "y", 2},
        {TEX_CLUSTERS, 7, 'z', true, x + e_mark + jamo + ri + "zy", 8},
        // The bit off: one character.
        {0, 3, SCANCODE_BACKSPACE, false, x + "e" + jamo + ri + emoji + "y", 2},
        {0, 7, SCANCODE_DELETE, false, x + e_mark + jamo + ri + "\xF0\x9F\x8F\xBD\xE2\x80\x8D\xF0\x9F\x92\xBB" "y", 7},
        {0, 1, 'a', true, x + "a\xCC\x81" + jamo + ri + emoji + "y", 2},
        // Indic conjuncts (conjunct::text).
        {TEX_CLUSTERS, 5, SCANCODE_BACKSPACE, false, "a" + stra + ka + virama, 1, conjunct::text},
        {TEX_CLUSTERS, 1, SCANCODE_DELETE, false, "a" + stra + ka + virama, 1, conjunct::text},
        {TEX_CLUSTERS, 10, SCANCODE_BACKSPACE, false, "a" + kssi + ka + virama, 5, conjunct::text},
        {TEX_CLUSTERS, 5, SCANCODE_DELETE, false, "a" + kssi + ka + virama, 5, conjunct::text},
        {TEX_CLUSTERS, 12, SCANCODE_BACKSPACE, false, "a" + kssi + stra, 10, conjunct::text},
        {TEX_CLUSTERS, 3, SCANCODE_BACKSPACE, false, "a" + ssa + sign_i + stra + ka + virama, 1, conjunct::text},
        {TEX_CLUSTERS, 7, SCANCODE_DELETE, false, "a" + kssi + sa + virama + ka + virama, 7, conjunct::text},
        {TEX_CLUSTERS, 1, 'b', true, "ab" + stra + ka + virama, 2, conjunct::text},
        {0, 5, SCANCODE_BACKSPACE, false, "a" + kssa + stra + ka + virama, 4, conjunct::text},
        {0, 1, SCANCODE_DELETE, false, "a" + virama + ssa + sign_i + stra + ka + virama, 1, conjunct::text},
    };
    for (const char* font : {"test-utf8", "DejaVu Sans"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << font << " bits " << c.bits << " cursor " << c.cursor << " code " << c.code);
            TeEdit e(font);
            if (!e.ed()) continue;
            turn_on(e, c.bits);
            e.replace_all(c.text);
            e.set_cursor(c.cursor);
            if (c.overwrite) {
                e.key(SCANCODE_INSERT);
                e.ch(c.code);
            } else if (c.code == SCANCODE_BACKSPACE) {
                e.ch(0x08);
            } else {
                e.key(c.code);
            }
            EXPECT_EQ(e.content(), c.after);
            EXPECT_EQ(e.sel(), std::make_pair(c.cursor_after, c.cursor_after));
        }
    }
}

TEST_F(EditorClusters, ARemovedClusterIsOneUndoStepAndRespectsTheTitle) {
    TeEdit e("test-utf8", TES_TITLE);
    turn_on(e, TEX_CLUSTERS | TEX_UNDO);
    e.set_title("To: ");  // 4 characters
    e.replace(4, 0, "e\xCC\x81" "\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD");
    e.set_cursor(8);
    e.ch(0x08);  // the woman with her skin tone
    EXPECT_EQ(e.content(), "To: e\xCC\x81");
    e.key(SCANCODE_Z, KS_CTRL);
    EXPECT_EQ(e.content(), "To: e\xCC\x81\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD");
    e.set_cursor(6);
    e.ch(0x08);
    e.ch(0x08);  // at the title's end: nothing more
    EXPECT_EQ(e.content(), "To: \xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD");
    e.key(SCANCODE_LEFT);
    EXPECT_EQ(e.sel().first, 4);
    // A mark right after the title joins the title's last letter in one
    // cluster: Delete takes the mark, never the letter.
    e.replace(4, 0, "\xCC\x81");
    e.set_cursor(4);
    e.key(SCANCODE_DELETE);
    EXPECT_EQ(e.content(), "To: \xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD");
    EXPECT_TRUE(e.consistent());
}

// Clicks (test-utf8: x 0-8, e 8-16, its mark 16-32, the jamo 32-80, 日
// 80-96, the emoji sequence 96-160, y 160-168): a point inside a cluster
// stands before it, as one inside a character does.
TEST_F(EditorClusters, HitTestsLandOnClusterBoundaries) {
    struct Case {
        int x;
        int plain, clusters;
    } cases[] = {{4, 0, 0}, {12, 1, 1}, {20, 2, 1}, {50, 4, 3}, {79, 5, 3}, {90, 6, 6},
                 {100, 7, 7}, {150, 10, 7}, {165, 11, 11}, {190, 12, 12}};
    for (DWORD bits : {0u, (unsigned)TEX_CLUSTERS}) {
        TeEdit e("test-utf8");
        turn_on(e, bits);
        e.replace_all(kMixed + "\n" + kMixed);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "bits " << bits << " x " << c.x);
            int want = bits ? c.clusters : c.plain;
            e.mouse_down(c.x, 5);
            e.mouse_up(c.x, 5);
            EXPECT_EQ(e.sel(), std::make_pair(want, want));
            // A drag's moving end on the second line, by the same rule.
            e.mouse_down(4, 5);
            e.mouse_move(c.x, 18 + 5);
            e.mouse_up(c.x, 18 + 5);
            EXPECT_EQ(e.sel(), std::make_pair(0, 13 + want));  // (anchor, moving end)
        }
    }
}

// Indic conjuncts (UAX #29 rule GB9c): consonants joined by viramas are one
// cluster, as the shapers draw them; a virama before anything but a
// consonant of its scripts joins nothing after it.
TEST_F(EditorClusters, IndicConjunctsAreOneCluster) {
    using namespace conjunct;
    struct Walk {
        std::string text;
        std::vector<int> right, left;  // from the start, from the end
    } walks[] = {
        {kssi + stra + "a", {4, 9, 10}, {9, 4, 0}},  // क्षि 0-3, स्त्र 4-8
        {bengali_kssa + malayalam_kka, {3, 6}, {3, 0}},
        {ka + virama + zwj + ssa, {4}, {0}},  // a joiner inside the conjunct
        {ka + virama + "\xE2\x80\x8C" + ssa, {3, 4}, {3, 0}},  // a non-joiner keeps them apart
        {"a" + ka + virama, {1, 3}, {1, 0}},  // a virama that ends the text
        // Before a Latin letter, a vowel letter, a space; at the text's start.
        {ka + virama + "a" + ka + virama + letter_a + ka + virama + " ", {2, 3, 5, 6, 8, 9}, {8, 6, 5, 3, 2, 0}},
        {virama + ssa, {1, 2}, {1, 0}},
    };
    for (const char* font : {"test-utf8", "DejaVu Sans"}) {
        for (const auto& c : walks) {
            SCOPED_TRACE(std::string(font) + ": " + c.text);
            TeEdit e(font);
            if (!e.ed()) continue;
            turn_on(e, TEX_CLUSTERS);
            e.replace_all(c.text);
            e.set_cursor(0);
            EXPECT_EQ(walk(e, SCANCODE_RIGHT), c.right);
            EXPECT_EQ(walk(e, SCANCODE_LEFT), c.left);
        }
    }
    // Typing ssa after a virama that ends a wrapped line pulls the ka down
    // into the conjunct: the line before is laid out again.
    {
        TeEdit e("test-utf8", TES_AUTOWRAP, 40, 200);
        turn_on(e, TEX_CLUSTERS);
        e.replace_all("a" + ka + virama + "bc");
        EXPECT_EQ(e.line_text(0), "a" + ka + virama);
        e.set_cursor(3);
        e.type(ssa);
        EXPECT_EQ(e.line_text(0), "a");
        EXPECT_EQ(e.line_text(1), kssa);
        EXPECT_TRUE(e.consistent());
        e.ch(0x08);  // the whole conjunct
        EXPECT_EQ(e.content(), "abc");
        EXPECT_TRUE(e.consistent());
    }
    // Clicks in test-utf8 (a 0-8, क 8-24, ् 24-40, ष 40-56, b 56-64): one
    // on ष stands before the conjunct.
    for (DWORD bits : {0u, (unsigned)TEX_CLUSTERS}) {
        TeEdit e("test-utf8");
        turn_on(e, bits);
        e.replace_all("a" + kssa + "b");
        for (auto [x, plain, clusters] : {std::tuple{20, 1, 1}, {30, 2, 1}, {45, 3, 1}, {60, 4, 4}}) {
            SCOPED_TRACE(testing::Message() << "bits " << bits << " x " << x);
            const int want = bits ? clusters : plain;
            e.mouse_down(x, 5);
            e.mouse_up(x, 5);
            EXPECT_EQ(e.sel(), std::make_pair(want, want));
        }
    }
}

// The visual lines as bytes of the content, the title included.
std::vector<std::string> visual_lines(TeEdit& e) {
    std::vector<std::string> out;
    const std::string text = e.content();
    for (long long n = 0;; ++n) {
        te_line_ref r = textlayout_line(e.layout(), n);
        if (!r.line || r.line->str_count == 0) break;
        out.push_back(text.substr((size_t)r.str_start, (size_t)r.line->str_count));
    }
    return out;
}

// Every line start of a wrapped text is a cluster boundary, and a line is
// wider than the wrap width only when it holds a single cluster (with
// TEX_WORDWRAP, or when the spaces that end it hang past the width).
void expect_breaks_on_clusters(TeEdit& e, const std::string& font) {
    mTextLayout* l = e.layout();
    te_words* w = te_clusters_new();
    ASSERT_NE(w, nullptr);
    const std::string text = e.content();
    const int limit = e.ed()->visWidth;
    for (long long n = 0;; ++n) {
        te_line_ref r = textlayout_line(l, n);
        if (!r.line || r.line->str_count == 0) break;
        int start = (int)r.str_start, end = start + r.line->str_count;
        SCOPED_TRACE(testing::Message() << "line " << n << " bytes " << start << "-" << end);
        EXPECT_EQ(te_clusters_edge(w, te_charset_of(font == "test-gbk" ? "GBK" : font == "test" ? "ISO8859-1" : "UTF-8"),
                                   text.data(), (int)text.size(), start, TE_EDGE_FLOOR),
                  start);
        int ink = end - (text[end - 1] == '\n' ? 1 : 0);
        const bool hangs = (l->extensions & TEX_WORDWRAP) && ink > start && text[ink - 1] == ' ';
        if (r.line->width > limit && !hangs) {
            EXPECT_EQ(te_clusters_edge(w, te_charset_of("UTF-8"), text.data(), (int)text.size(), start, TE_EDGE_AFTER),
                      ink);
        }
    }
    te_words_free(w);
}

TEST_F(EditorClusters, WrappedLinesBreakBetweenClusters) {
    const std::string mark = "\xCC\x81", emoji = "\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD\xE2\x80\x8D\xF0\x9F\x92\xBB";
    struct Case {
        const char* font;
        int width;  // the control's client width
        const char* title;
        std::string text;
        std::vector<std::string> plain, clusters;  // the visual lines
    } cases[] = {
        // a b c e 8 px each, the mark 16: "abce" fits 40 px, its mark does not.
        // (The lines of a 40 px control are 40 px wide.)
        {"test-utf8", 40, "", "abce" + mark + "fg", {"abce", mark + "fg"}, {"abc", "e" + mark + "fg"}},
        // The emoji sequence (64 px) is wider than the line: whole on its own.
        {"test-utf8", 40, "", "a" + emoji + "b",
         {"a\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD", "\xE2\x80\x8D\xF0\x9F\x92\xBB" "b"}, {"a", emoji, "b"}},
        // Jamo at the edge: the syllable moves down whole.
        {"test-utf8", 40, "", "ab\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8",
         {"ab\xE1\x84\x80", "\xE1\x85\xA1\xE1\x86\xA8"}, {"ab", "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"}},
        // A title before the text: the cluster after it moves down whole.
        {"test-utf8", 40, "T: ", "e" + mark, {"T: e", mark}, {"T: ", "e" + mark}},
        // A conjunct (48 px) moves down whole, wider than the line.
        {"test-utf8", 40, "", "ab" + conjunct::kssa,
         {"ab" + conjunct::ka, conjunct::virama + conjunct::ssa}, {"ab", conjunct::kssa}},
        // With a real font's zero-width marks the mark fits where its letter does.
        {"DejaVu Sans", 30, "", "iiiiiiiiie" + mark + "Ì£" "e" + mark, {}, {}},
    };
    for (const auto& c : cases) {
        for (DWORD bits : {0u, (unsigned)TEX_CLUSTERS}) {
            SCOPED_TRACE(testing::Message() << c.font << " bits " << bits << ": " << c.text);
            TeEdit e(c.font, TES_AUTOWRAP | (*c.title ? TES_TITLE : 0), c.width, 200);
            if (!e.ed()) continue;
            turn_on(e, bits);
            if (*c.title) e.set_title(c.title);
            e.replace((int)strlen(c.title), 0, c.text);
            if (!c.plain.empty()) {
                EXPECT_EQ(visual_lines(e), bits ? c.clusters : c.plain);
            }
            if (bits) expect_breaks_on_clusters(e, c.font);
        }
    }
}

// Turning the bit on and off lays a wrapped text out again, and typing a
// mark at a line's start pulls the cluster before it down (the line before
// is laid out again).
TEST_F(EditorClusters, TheSwitchAndAJoiningMarkReLayTheLineBefore) {
    TeEdit e("test-utf8", TES_AUTOWRAP, 32, 200);
    e.replace_all("abcefg");
    EXPECT_EQ(e.line_text(0), "abce");
    turn_on(e, TEX_CLUSTERS);
    e.set_cursor(4);  // the start of the second line
    e.type("\xCC\x81");
    EXPECT_EQ(e.line_text(0), "abc");
    EXPECT_EQ(e.line_text(1), "e\xCC\x81" "f");
    e.send(TEM_SETEXTENSIONS, TEX_CLUSTERS, 0);
    EXPECT_EQ(e.line_text(0), "abce");
    turn_on(e, TEX_CLUSTERS);
    EXPECT_EQ(e.line_text(0), "abc");
    EXPECT_TRUE(e.consistent());
}

// Real-font text at many widths, and text with invalid UTF-8 among the
// clusters: every key, click and wrap ends, and the lines break between
// clusters.
TEST_F(EditorClusters, RealFontsAndInvalidBytesAtManyWidths) {
    const std::string texts[] = {
        "Cre\xCC\x80me bru\xCC\x82le\xCC\x81" "e \xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB\xE1\x84\x80\xE1\x85\xB3\xE1\x86\xAF "
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD\xE2\x80\x8D\xF0\x9F\x92\xBB ok\nZ\xCD\xA7\xCD\xAB\xCC\x81o",
        "a\xCC\xFF\x81" "b\xE2\x80\xF0\x9F\x98" "c\xCC\x81\xC3\n\xE1\x84\x80\x80\xE1\x85\xA1 \xED\xA0\x80 z\xCC\x81",
        // Viramas among invalid bytes, at line ends and at the text's end.
        "\xE0\xA4\x95\xE0\xA5\x8D\xFF\xE0\xA4\xB7 \xE0\xA4\x95\xE0\xA5\xE0\xA4\xB7\xE0\xA5\x8D\x80\xE0\xA4\x95\n"
        "\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA5\x8D\xE2\x80\x8D\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xB0"
        "\xE0\xA6\x95\xE0\xA7\x8D\xE0\xA6\xB7\xE0\xA5\x8D",
    };
    for (const char* font : {"test-utf8", "DejaVu Sans"}) {
        for (const std::string& text : texts) {
            for (int width : {17, 30, 45, 70, 120}) {
                SCOPED_TRACE(testing::Message() << font << " width " << width);
                TeEdit e(font, TES_AUTOWRAP, width, 200);
                if (!e.ed()) continue;
                turn_on(e, TEX_ALL);
                e.replace_all(text);
                expect_breaks_on_clusters(e, font);
                e.set_cursor(0);
                std::vector<int> right = walk(e, SCANCODE_RIGHT);
                int count = textlayout_get_text_count(e.layout());
                ASSERT_FALSE(right.empty());
                EXPECT_EQ(right.back(), count);
                for (size_t i = 1; i < right.size(); ++i) EXPECT_LT(right[i - 1], right[i]);
                std::vector<int> left = walk(e, SCANCODE_LEFT);
                EXPECT_EQ(left.back(), 0);
                for (int y = 3; y < 200; y += 17)
                    for (int x = 0; x < width; x += 5) e.mouse_down(x, y), e.mouse_up(x, y);
                while (e.count() > 0) {
                    int before = e.count();
                    e.ch(0x08);
                    e.key(SCANCODE_DELETE);
                    if (e.count() == before) break;
                }
                EXPECT_EQ(e.count(), 0);
            }
        }
    }
}

// The latin-1 and GBK texts go through ICU's converters a window at a time:
// boundaries far into a long text are those of the whole text.
TEST_F(EditorClusters, ConvertedWindowsAgreeWithTheWholeText) {
    te_words* w = te_clusters_new();
    ASSERT_NE(w, nullptr);
    std::string gbk, latin1;
    for (int i = 0; i < 3000; ++i) gbk += i % 7 ? "\xD6\xD0" : "a", latin1 += (char)(0x41 + i % 60);
    int at = 0;
    for (int i = 0; i < 200; ++i) {
        int next = te_clusters_edge(w, TE_CS_GBK, gbk.data(), (int)gbk.size(), at, TE_EDGE_AFTER);
        ASSERT_GT(next, at);
        EXPECT_EQ(next - at, (unsigned char)gbk[at] >= 0x81 ? 2 : 1);
        EXPECT_EQ(te_clusters_edge(w, TE_CS_GBK, gbk.data(), (int)gbk.size(), next, TE_EDGE_BEFORE), at);
        EXPECT_EQ(te_clusters_edge(w, TE_CS_GBK, gbk.data(), (int)gbk.size(), next, TE_EDGE_FLOOR), next);
        at = next;
    }
    EXPECT_EQ(te_clusters_edge(w, TE_CS_LATIN1, latin1.data(), (int)latin1.size(), 2500, TE_EDGE_AFTER), 2501);
    EXPECT_EQ(te_clusters_edge(w, TE_CS_LATIN1, latin1.data(), (int)latin1.size(), 2500, TE_EDGE_BEFORE), 2499);
    // Out of range and empty: the ends, never a read outside the text.
    EXPECT_EQ(te_clusters_edge(w, TE_CS_UTF8, "ab", 2, -5, TE_EDGE_BEFORE), 0);
    EXPECT_EQ(te_clusters_edge(w, TE_CS_UTF8, "ab", 2, 99, TE_EDGE_AFTER), 2);
    EXPECT_EQ(te_clusters_edge(w, TE_CS_UTF8, "ab", 0, 1, TE_EDGE_AFTER), 0);
    EXPECT_EQ(te_clusters_edge(nullptr, TE_CS_UTF8, "ab", 2, 1, TE_EDGE_AFTER), -1);
    te_words_free(w);
}

// The Indic_Conjunct_Break values of UAX #29 rule GB9c, derived from ICU's
// Indic_Syllabic_Category, script and combining class data: consonants and
// viramas of the six scripts that the rule covers; combining extending marks
// and the zero-width joiner.
bool conjunct_script(UChar32 c) {
    UErrorCode st = U_ZERO_ERROR;
    UScriptCode s = uscript_getScript(c, &st);
    return s == USCRIPT_DEVANAGARI || s == USCRIPT_BENGALI || s == USCRIPT_GUJARATI || s == USCRIPT_ORIYA ||
           s == USCRIPT_TELUGU || s == USCRIPT_MALAYALAM;
}
bool ref_consonant(UChar32 c) {
    return c >= 0 && u_getIntPropertyValue(c, UCHAR_INDIC_SYLLABIC_CATEGORY) == U_INSC_CONSONANT && conjunct_script(c);
}
bool ref_linker(UChar32 c) {
    return c >= 0 && u_getIntPropertyValue(c, UCHAR_INDIC_SYLLABIC_CATEGORY) == U_INSC_VIRAMA && conjunct_script(c);
}
bool ref_extend(UChar32 c) {
    if (c < 0 || ref_linker(c)) return false;
    int g = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
    return g == U_GCB_ZWJ || (g == U_GCB_EXTEND && u_getCombiningClass(c) != 0);
}

// Takes away the boundaries of UTF-8 `text` that rule GB9c forbids, read
// forward: a consonant, then extending marks and linkers with at least one
// linker, then a consonant, joined. (Where ICU has the rule it took them away
// already.)
void apply_conjunct_rule(const std::string& text, std::vector<bool>& boundary) {
    const auto* t = reinterpret_cast<const uint8_t*>(text.data());
    enum { NONE, CONSONANT, LINKED } state = NONE;
    for (int32_t i = 0, n = (int32_t)text.size(); i < n;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(t, i, n, c);
        if (ref_consonant(c)) {
            if (state == LINKED) boundary[start] = false;
            state = CONSONANT;
        } else if (ref_linker(c)) {
            if (state != NONE) state = LINKED;
        } else if (!ref_extend(c)) {
            state = NONE;
        }
    }
}

// te_clusters_edge answers some questions from the code points around the
// position alone: at every position of random UTF-8 and ISO-8859-1 texts
// (marks, jamo, emoji, joiners, flags, Indic letters, viramas and conjuncts,
// CR LF, controls, invalid bytes) it answers what ICU's break iterator over
// the same text answers, with the conjuncts of rule GB9c kept whole, snapped
// the same way for positions inside a character.
TEST_F(EditorClusters, BoundariesAgreeWithTheBreakIteratorEverywhere) {
    static const char* utf8[] = {"a", " ", "\r", "\n", "\r\n", "\t", "\xCC\x81", "\xE0\xA4\x95", "\xE0\xA5\x8D",
                                 "\xE0\xA4\xBE", "\xE1\x84\x80", "\xE1\x85\xA1", "\xE1\x86\xA8", "\xEA\xB0\x80",
                                 "\xF0\x9F\x91\xA9", "\xF0\x9F\x8F\xBD", "\xE2\x80\x8D", "\xF0\x9F\x87\xAB",
                                 "\xD8\x80", "\xE6\x97\xA5", "\xFF", "\xC3", "\x80", "\xE2\x80", "\xC3\xA9"};
    // Indic pieces, drawn from alone in every other UTF-8 round: Devanagari
    // ka, ssa, virama, nukta, vowel sign i, letter a; Bengali ka and virama;
    // Malayalam ka and virama; Tamil ka and virama (no linker); a joiner and
    // a non-joiner; Devanagari vowel sign u (an extending mark of class 0); a
    // space and invalid bytes.
    static const char* indic[] = {"\xE0\xA4\x95", "\xE0\xA4\xB7", "\xE0\xA5\x8D", "\xE0\xA5\x8D", "\xE0\xA4\xBC",
                                  "\xE0\xA4\xBF", "\xE0\xA4\x85", "\xE0\xA6\x95", "\xE0\xA7\x8D", "\xE0\xB4\x95",
                                  "\xE0\xB5\x8D", "\xE0\xAE\x95", "\xE0\xAF\x8D", "\xE2\x80\x8D", "\xE2\x80\x8C",
                                  "\xE0\xA5\x81", " ", "\xE0\xA5", "\x80"};
    std::mt19937 rng(77);
    te_words* w = te_clusters_new();
    ASSERT_NE(w, nullptr);
    // The same answers where te_words applies rule GB9c itself (where ICU's
    // rules lack it), whichever the ICU at hand is.
    te_words* own_rule = te_clusters_new();
    ASSERT_NE(own_rule, nullptr);
    te_clusters_set_conjunct_rule(own_rule, true);
    UErrorCode st = U_ZERO_ERROR;
    UBreakIterator* bi = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &st);
    ASSERT_TRUE(U_SUCCESS(st));
    for (int round = 0; round < 200; ++round) {
        std::string text;
        bool latin1 = round % 4 == 3;
        const bool conjuncts = round % 4 == 1;
        for (int i = 0; i < 30; ++i)
            text += latin1      ? std::string(1, (char)(rng() % 256))
                    : conjuncts ? indic[rng() % (sizeof indic / sizeof *indic)]
                                : utf8[rng() % (sizeof utf8 / sizeof *utf8)];
        std::string as_utf8;  // ISO-8859-1 read as code points
        std::vector<int> byte_of_unit;
        for (size_t i = 0; i < text.size(); ++i) {
            auto c = (unsigned char)text[i];
            if (latin1 && c >= 0x80) as_utf8 += (char)(0xC0 | (c >> 6)), as_utf8 += (char)(0x80 | (c & 0x3F));
            else as_utf8 += (char)c;
        }
        UText* ut = utext_openUTF8(nullptr, as_utf8.data(), (int64_t)as_utf8.size(), &st);
        ubrk_setUText(bi, ut, &st);
        ASSERT_TRUE(U_SUCCESS(st));
        // The boundaries by the iterator, as bytes of `text`.
        std::vector<bool> boundary(text.size() + 1, false);
        for (int32_t b = ubrk_first(bi); b != UBRK_DONE; b = ubrk_next(bi)) {
            int byte = b;
            if (latin1) {
                byte = 0;
                for (int u = 0; u < b; byte++) u += (unsigned char)text[byte] >= 0x80 ? 2 : 1;
            }
            boundary[byte] = true;
        }
        if (!latin1) apply_conjunct_rule(text, boundary);
        const te_charset cs = latin1 ? TE_CS_LATIN1 : TE_CS_UTF8;
        const int len = (int)text.size();
        for (int at = 0; at <= len; ++at) {
            SCOPED_TRACE(testing::Message() << "round " << round << " at " << at);
            int after = at + 1, before = at - 1, floor = at;
            while (after < len && !boundary[after]) ++after;
            while (before > 0 && !boundary[before]) --before;
            while (floor > 0 && !boundary[floor]) --floor;
            for (te_words* x : {w, own_rule}) {
                if (at < len) {
                    EXPECT_EQ(te_clusters_edge(x, cs, text.data(), len, at, TE_EDGE_AFTER), after);
                }
                if (at > 0) {
                    EXPECT_EQ(te_clusters_edge(x, cs, text.data(), len, at, TE_EDGE_BEFORE), before);
                }
                EXPECT_EQ(te_clusters_edge(x, cs, text.data(), len, at, TE_EDGE_FLOOR), floor);
            }
        }
        utext_close(ut);
        if (HasFailure()) break;
    }
    // Every code point of the Indic blocks after ka + virama, and between ka
    // and ssa: joined exactly when the derived properties say so, or where
    // the iterator joins it already (a mark, a prepended letter).
    auto icu_joins = [&](const std::string& t, int at) {
        UText* ut = utext_openUTF8(nullptr, t.data(), (int64_t)t.size(), &st);
        ubrk_setUText(bi, ut, &st);
        const bool joins = U_SUCCESS(st) && !ubrk_isBoundary(bi, at);
        utext_close(ut);
        return joins;
    };
    for (UChar32 c = 0x0900; c < 0x0E00; ++c) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << c);
        char enc[4];
        int32_t n = 0;
        U8_APPEND_UNSAFE(enc, n, c);
        const std::string after = "\xE0\xA4\x95\xE0\xA5\x8D" + std::string(enc, (size_t)n) + "!";
        const std::string between = "\xE0\xA4\x95" + std::string(enc, (size_t)n) + "\xE0\xA4\xB7";
        const int ssa = 3 + n;
        for (te_words* x : {w, own_rule}) {
            EXPECT_EQ(te_clusters_edge(x, TE_CS_UTF8, after.data(), (int)after.size(), 6, TE_EDGE_FLOOR) < 6,
                      ref_consonant(c) || icu_joins(after, 6));
            EXPECT_EQ(te_clusters_edge(x, TE_CS_UTF8, between.data(), (int)between.size(), ssa, TE_EDGE_FLOOR) < ssa,
                      ref_linker(c) || icu_joins(between, ssa));
        }
    }
    ubrk_close(bi);
    // GBK text, read at character starts without converting: as the
    // converted windows answer.
    static const char* gbk[] = {"a", " ", "\r", "\n", "\xD6\xD0", "\xB0\xA1", "\xA8\xA6", "\xA4\xA2", "\x81\x40",
                                "\xA1\xA4", "\x80", "\xFF", "\x81", "A"};
    for (int round = 0; round < 100; ++round) {
        std::string text;
        for (int i = 0; i < 40; ++i) text += gbk[rng() % (sizeof gbk / sizeof *gbk)];
        const int len = (int)text.size();
        for (int at = 0; at <= len;) {
            SCOPED_TRACE(testing::Message() << "gbk round " << round << " at " << at);
            EXPECT_EQ(te_clusters_edge(w, TE_CS_GBK, text.data(), len, at, TE_EDGE_FLOOR_CHAR),
                      te_clusters_edge(w, TE_CS_GBK, text.data(), len, at, TE_EDGE_FLOOR));
            auto b = (unsigned char)text[at];
            bool pair = at + 1 < len && b >= 0x81 && b <= 0xFE && (unsigned char)text[at + 1] >= 0x40 &&
                        (unsigned char)text[at + 1] != 0x7F && (unsigned char)text[at + 1] != 0xFF;
            at += pair ? 2 : 1;
        }
        if (HasFailure()) break;
    }
    te_words_free(own_rule);
    te_words_free(w);
}

}  // namespace
