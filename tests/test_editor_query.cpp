// Paragraph and line queries through the edit-control messages: counts,
// lengths, texts, the caret by paragraph and by line, and selection by
// paragraphs; with and without a title, wrapped and unwrapped, in the three
// character sets. The answers are compared with a model of the editable text
// (paragraphs split at line returns, characters grouped as the font groups
// them) and, where visual lines matter, with plain walks over the layout's
// lines from the first one.
//
// Test fonts: 8 px per single-byte character, 16 px per multi-byte one; a
// line is 18 px high.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/layout_fixture.h"
#include "support/layout_reference.h"
#include "support/editor_fixture.h"

namespace {

class EditorQuery : public ::testing::Test {
protected:
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
};

// Paragraph and line numbers in these helpers count from the first editable one, so a title shifts
// nothing. A number past the end answers 0.
int para_len(const TeEdit& h, int i) { return (int)h.send(TEM_GETPARALENGTH, i, 0); }
int para_chars(const TeEdit& h, int i) { return (int)h.send(TEM_GETPARAMCHARLEN, i, 0); }
int line_len(const TeEdit& h, int i) { return (int)h.send(TEM_GETLINELENGTH, i, 0); }
int line_chars(const TeEdit& h, int i) { return (int)h.send(TEM_GETLINEMCHARLEN, i, 0); }
int para_count(const TeEdit& h) { return (int)h.send(TEM_GETPARACOUNT); }
int line_count(const TeEdit& h) { return (int)h.send(TEM_GETLINECOUNT); }

struct CaretPos {
    // No query answers -7, so a field that a message left unwritten shows up in the comparison.
    int index = -7, col = -7, result = -7;
};
// With sel the position is that of the selection's moving end instead of the caret. The result is
// in characters counted from the end of the title, or -1 when the request is refused.
CaretPos caret_by_para(const TeEdit& h, bool sel = false) {
    CaretPos c;
    c.result = (int)h.send(sel ? TEM_GETSELPOS : TEM_GETCARETPOS, &c.index, &c.col);
    return c;
}
CaretPos caret_by_line(const TeEdit& h, bool sel = false) {
    CaretPos c;
    c.result = (int)h.send(sel ? TEM_GETLINESELPOS : TEM_GETLINECARETPOS, &c.index, &c.col);
    return c;
}
// The byte where the editable text starts; a title_idx of zero or less means there is no title.
int e_title_end(const TeEdit& h) { return h.ed()->title_idx > 0 ? h.ed()->title_idx : 0; }
// Unlike the result of the caret messages, this position counts the title's characters too: with
// the title "T:", column 1 of the first paragraph is cursor 3.
int cursor(const TeEdit& h, bool sel = false) {
    mRedactor* e = h.ed();
    return TE_LCALL(e, getCursor, nullptr, nullptr, nullptr, sel ? TRUE : FALSE);
}

// --- the edge cases, single-byte and unwrapped ------------------------------------------

TEST_F(EditorQuery, TwoParagraphsWithoutFinalLineReturn) {
    TeEdit h({.height = 120});
    h.set_text("ab\ncd");
    EXPECT_EQ(para_count(h), 2);
    EXPECT_EQ(line_count(h), 2);
    EXPECT_EQ(para_len(h, 0), 2);
    EXPECT_EQ(para_len(h, 1), 2);
    EXPECT_EQ(para_len(h, 2), 0);
    EXPECT_EQ(para_chars(h, 0), 2);
    EXPECT_EQ(para_chars(h, 1), 2);
    EXPECT_EQ(para_chars(h, 2), 0);
    EXPECT_EQ(line_len(h, 1), 2);
    EXPECT_EQ(line_chars(h, 1), 2);
    EXPECT_EQ(line_len(h, 2), 0);
    EXPECT_EQ(h.para_text(1), "cd");
    EXPECT_EQ(h.line_text(0), "ab");
    EXPECT_EQ(h.line_text(1), "cd");
    EXPECT_EQ(h.fault(), "");
}

TEST_F(EditorQuery, FinalLineReturnGivesAnEmptyLastParagraphAndLine) {
    TeEdit h({.height = 120});
    h.set_text("ab\n");
    EXPECT_EQ(para_count(h), 2);
    EXPECT_EQ(line_count(h), 2);
    EXPECT_EQ(para_len(h, 1), 0);
    EXPECT_EQ(para_chars(h, 1), 0);
    EXPECT_EQ(line_len(h, 1), 0);
    h.set_text("");
    // A line return leaves an empty paragraph behind it, but a text with no bytes has no paragraph
    // at all: the counts are 0, not 1.
    EXPECT_EQ(para_count(h), 0);
    EXPECT_EQ(line_count(h), 0);
    EXPECT_EQ(para_len(h, 0), 0);
    EXPECT_EQ(h.para_text(0), "");
}

TEST_F(EditorQuery, StartAndStopColumnsOfParagraphText) {
    TeEdit h({.height = 120});
    h.set_text("hello world");
    struct Case {
        // Columns run from start up to, but not including, len: {0, 3, 7} takes columns 3 to 6 of
        // "hello world", which is "lo w". A stop beyond the end is cut there, and one at or before
        // the start gives nothing. Index -1 stands for the whole text; -2 is refused.
        int index, start, len;
        const char* text;
    } cases[] = {
        {0, 6, 100, "world"}, {0, 6, 5, ""},  // the length is a stop column
        {0, 0, 5, "hello"},   {0, 3, 7, "lo w"}, {0, 11, 100, ""}, {0, -1, 100, ""},
        {0, 0, 0, ""},        {1, 0, 100, ""},   {-2, 0, 100, ""}, {-1, 0, 100, "hello world"},
        {-1, 0, 4, "hell"},
    };
    // The text is a single unwrapped paragraph, so the paragraph and the line request must give
    // the same answer for each case.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.start << " " << c.len);
        EXPECT_EQ(h.para_text(c.index, c.start, c.len), c.text);
        EXPECT_EQ(h.line_text(c.index < -1 ? c.index : c.index, c.start, c.len), c.text);
    }
}

TEST_F(EditorQuery, TextRequestsWriteTheirTerminatorAndNothingBeyond) {
    TeEdit h({.height = 120});
    h.set_text("hello\nworld");
    char buf[16];
    memset(buf, 'Z', sizeof buf);
    TEXTPOSINFO info{1, 1, 1, 4, buf};
    // Columns 1 to 3 of "world" are "orl". With the terminator they fill buf[0] to buf[3], and the
    // answer counts the three bytes without the terminator.
    EXPECT_EQ(h.send(TEM_GETPARATEXT, &info, 0), 3);
    EXPECT_EQ(std::string(buf, 4), std::string("orl\0", 4));
    EXPECT_EQ(buf[4], 'Z');
    // Nothing to copy: the paragraph text answers an empty string, the line
    // text leaves the buffer alone.
    memset(buf, 'Z', sizeof buf);
    // Column 9 lies beyond the five bytes of "world", so there is nothing to copy.
    info.start_pos = 9;
    EXPECT_EQ(h.send(TEM_GETPARATEXT, &info, 0), 0);
    EXPECT_EQ(buf[0], '\0');
    memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(h.send(TEM_GETLINETEXT, &info, 0), 0);
    EXPECT_EQ(buf[0], 'Z');
    EXPECT_EQ(h.send(TEM_GETLINETEXT, 0, 0), 0);
    EXPECT_EQ(h.send(TEM_GETPARATEXT, 0, 0), 0);
    // A null destination is refused, whatever the request.
    TEXTPOSINFO nobuf{0, 0, 0, 100, nullptr};
    EXPECT_EQ(h.send(TEM_GETPARATEXT, &nobuf, 0), 0);
    EXPECT_EQ(h.send(TEM_GETLINETEXT, &nobuf, 0), 0);
}

TEST_F(EditorQuery, ParagraphTextStopsAtAZeroByte) {
    TeEdit h({.height = 120});
    // The explicit length keeps the zero byte and what follows it; built from the bare literal,
    // the string would end after "ab".
    std::string text("ab\0cd\nef", 8);
    mRedactor* e = h.ed();
    TE_BCALL(e, replace, 0, 0, text.data(), (int)text.size());
    // The paragraph holds five bytes before its line return, but its length stops at the zero
    // byte. The next paragraph still begins after the line return, not after the zero byte.
    EXPECT_EQ(para_len(h, 0), 2);
    EXPECT_EQ(h.para_text(0), "ab");
    EXPECT_EQ(h.para_text(1), "ef");
    EXPECT_EQ(h.fault(), "");
}

TEST_F(EditorQuery, CaretByParagraphClampsAndRefuses) {
    TeEdit h({.height = 120});
    h.set_text("ab\ncd");
    // Paragraph 1 starts after "ab" and the line return, at position 3, so its column 1 is
    // position 4.
    EXPECT_EQ(h.send(TEM_SETCARETPOS, 1, 1), 4);
    CaretPos c = caret_by_para(h);
    EXPECT_EQ(c.index, 1);
    EXPECT_EQ(c.col, 1);
    EXPECT_EQ(c.result, 4);
    // A paragraph beyond the text: the caret goes to the end, the answer is -1.
    EXPECT_EQ(h.send(TEM_SETCARETPOS, 5, 0), -1);
    EXPECT_EQ(cursor(h), 5);
    // A column beyond a line return: clamped before it, refused.
    EXPECT_EQ(h.send(TEM_SETCARETPOS, 0, 7), -1);
    EXPECT_EQ(cursor(h), 2);
    // Negative numbers are refused before anything moves.
    EXPECT_EQ(h.send(TEM_SETCARETPOS, -1, 0), -1);
    // 0x80000000 is negative once taken as an int, so it is refused like -1 and not clamped like
    // the large column above.
    EXPECT_EQ(h.send(TEM_SETCARETPOS, 0, 0x80000000u), -1);
    EXPECT_EQ(cursor(h), 2);
    // All pointers null.
    EXPECT_EQ(h.send(TEM_GETCARETPOS, 0, 0), -1);
    EXPECT_EQ(h.send(TEM_GETLINECARETPOS, 0, 0), -1);
    // One pointer is enough for an answer; -1 above came from having none.
    int only_col = -1;
    EXPECT_EQ(h.send(TEM_GETCARETPOS, 0, &only_col), 2);
    EXPECT_EQ(only_col, 2);
}

TEST_F(EditorQuery, SetSelPlacesBothEnds) {
    TeEdit h({.height = 120});
    h.set_text("ab\ncd");
    mRedactor* e = h.ed();
    // setSel answers 0 only when both ends exist as asked. The first pair places the cursor at 1,
    // the second the moving end at 3 + 1 = 4.
    EXPECT_EQ(klass(e)->setSel(e, 0, 1, 1, 1), 0);
    EXPECT_EQ(cursor(h), 1);
    EXPECT_EQ(cursor(h, true), 4);
    CaretPos s = caret_by_para(h, true);
    EXPECT_EQ(s.index, 1);
    EXPECT_EQ(s.col, 1);
    // Paragraph 9 doesn't exist, so the moving end goes to the end of the text, 5, and the call
    // answers -1; the first end is still placed.
    EXPECT_EQ(klass(e)->setSel(e, 0, 1, 9, 0), -1);
    EXPECT_EQ(cursor(h), 1);
    EXPECT_EQ(cursor(h, true), 5);
    // When the first end is refused, no selection is left: both ends are at the same position.
    EXPECT_EQ(klass(e)->setSel(e, 9, 0, 0, 0), -1);
    EXPECT_EQ(cursor(h), cursor(h, true));
    // Selecting by paragraph: the moving end goes, the cursor stays.
    h.send(TEM_SETCARETPOS, 0, 0);
    // The answer is the position of the moving end, 3 + 2 = 5, although the cursor itself stays at
    // 0.
    EXPECT_EQ(h.send(TEM_SETSELPOS, 1, 2), 5);
    EXPECT_EQ(cursor(h), 0);
    EXPECT_EQ(cursor(h, true), 5);
    EXPECT_EQ(h.send(TEM_SETLINESELPOS, 0, 1), 1);
    EXPECT_EQ(cursor(h), 0);
    CaretPos l = caret_by_line(h, true);
    EXPECT_EQ(l.index, 0);
    EXPECT_EQ(l.col, 1);
}

TEST_F(EditorQuery, SelectionChangesAreNotified) {
    TeEdit h({.height = 120});
    h.set_text("ab\ncd");
    std::vector<int> codes;
    h.on_notify([&](HWND, int code) { codes.push_back(code); });
    h.send(TEM_SETCARETPOS, 0, 1);
    EXPECT_TRUE(codes.empty());  // a plain move without a selection
    // Going from no selection to a selection is one report, and so is losing it below, even though
    // that happens through a plain caret message.
    h.send(TEM_SETSELPOS, 1, 1);
    EXPECT_EQ(codes, std::vector<int>{TEN_SELCHANGED});
    h.send(TEM_SETCARETPOS, 0, 0);  // removes the selection
    EXPECT_EQ(codes, (std::vector<int>{TEN_SELCHANGED, TEN_SELCHANGED}));
}

// --- wrapping -------------------------------------------------------------------------------

TEST_F(EditorQuery, EndOfAWrappedLineIsReportedOnTheLineWhereTheCaretIsDrawn) {
    // 36 px: four characters to a line.
    TeEdit h({.style = TES_AUTOWRAP, .width = 36, .height = 120});
    h.set_text("abcdefg");
    EXPECT_EQ(line_count(h), 2);
    EXPECT_EQ(para_count(h), 1);
    EXPECT_EQ(line_len(h, 0), 4);
    EXPECT_EQ(line_len(h, 1), 3);
    EXPECT_EQ(para_len(h, 0), 7);
    EXPECT_EQ(h.line_text(0), "abcd");
    EXPECT_EQ(h.line_text(1), "efg");
    EXPECT_EQ(h.line_text(0, 1, 100), "bcd");
    // As with paragraphs, the last argument is a stop column: 1 to 3 gives columns 1 and 2.
    EXPECT_EQ(h.line_text(0, 1, 3), "bc");
    EXPECT_EQ(h.line_text(1, 1, 100), "fg");
    EXPECT_EQ(h.send(TEM_SETLINECARETPOS, 1, 0), 4);
    CaretPos c = caret_by_line(h);
    mRedactor* e = h.ed();
    int y = 0;
    TE_LCALL(e, getCursor, nullptr, &y, nullptr, FALSE);
    if (y == 18) {
        EXPECT_EQ(c.index, 1);
        EXPECT_EQ(c.col, 0);
    } else {
        EXPECT_EQ(c.index, 0);
        EXPECT_EQ(c.col, 4);
    }
    EXPECT_EQ(c.result, 4);
    EXPECT_EQ(h.send(TEM_SETLINECARETPOS, 0, 9), -1);
    EXPECT_EQ(cursor(h), 4);
    EXPECT_EQ(h.send(TEM_SETLINECARETPOS, 1, 3), 7);
    c = caret_by_line(h);
    EXPECT_EQ(c.index, 1);
    EXPECT_EQ(c.col, 3);
}

// --- the title --------------------------------------------------------------------------------

TEST_F(EditorQuery, TitleIsOutsideEveryAnswer) {
    TeEdit h({.style = TES_TITLE, .height = 120});
    h.set_text("ab\ncd");
    h.set_title("T:");
    ASSERT_EQ(h.content(), "T:ab\ncd");
    EXPECT_EQ(para_count(h), 2);
    EXPECT_EQ(line_count(h), 2);
    EXPECT_EQ(para_len(h, 0), 2);
    EXPECT_EQ(para_chars(h, 0), 2);
    EXPECT_EQ(line_len(h, 0), 2);
    EXPECT_EQ(line_chars(h, 0), 2);
    EXPECT_EQ(h.para_text(0), "ab");
    EXPECT_EQ(h.para_text(0, 1, 100), "b");
    EXPECT_EQ(h.para_text(0, 0, 1), "a");
    EXPECT_EQ(h.line_text(0), "ab");
    EXPECT_EQ(h.para_text(-1), "ab\ncd");
    EXPECT_EQ(h.send(TEM_SETCARETPOS, 0, 1), 1);
    // The message answers 1, counted from the end of the title; the cursor is two characters
    // further on because it counts "T:" as well.
    EXPECT_EQ(cursor(h), 3);
    CaretPos c = caret_by_para(h);
    EXPECT_EQ(c.index, 0);
    EXPECT_EQ(c.col, 1);
    EXPECT_EQ(c.result, 1);
    c = caret_by_line(h);
    EXPECT_EQ(c.index, 0);
    EXPECT_EQ(c.col, 1);
    EXPECT_EQ(h.send(TEM_SETLINECARETPOS, 1, 1), 4);
    c = caret_by_line(h);
    EXPECT_EQ(c.index, 1);
    EXPECT_EQ(c.col, 1);
    // The start positions stored by the length queries are the first
    // editable byte of the paragraph.
    mRedactor* e = h.ed();
    int start = -1;
    EXPECT_EQ(klass(e)->getParaLength(e, 0, &start), 2);
    EXPECT_EQ(start, 2);
    start = -1;
    EXPECT_EQ(klass(e)->getParaLengthInMChar(e, 0, &start), 2);
    EXPECT_EQ(start, 2);
    start = -1;
    EXPECT_EQ(klass(e)->getParaLengthInMChar(e, 1, &start), 2);
    // Start positions are bytes of the whole content: two for the title and three for "ab" with
    // its line return put paragraph 1 at byte 5.
    EXPECT_EQ(start, 5);
    start = -1;
    EXPECT_EQ(klass(e)->getLineLength(e, 1, &start, FALSE), 2);
    EXPECT_EQ(start, 5);
}

TEST_F(EditorQuery, TitleEndingWithALineReturnStartsTheTextInTheNextParagraph) {
    TeEdit h({.style = TES_TITLE, .height = 120});
    h.set_text("xy");
    h.set_title("Head\n");
    // The title's line return doesn't add to the counts: the content holds two paragraphs, but the
    // first one is all title, and the editable text counts as one.
    EXPECT_EQ(para_count(h), 1);
    EXPECT_EQ(line_count(h), 1);
    EXPECT_EQ(para_len(h, 0), 2);
    EXPECT_EQ(h.para_text(0), "xy");
    EXPECT_EQ(h.line_text(0), "xy");
    EXPECT_EQ(h.send(TEM_SETCARETPOS, 0, 2), 2);
    CaretPos c = caret_by_para(h);
    EXPECT_EQ(c.index, 0);
    EXPECT_EQ(c.col, 2);
}

TEST_F(EditorQuery, ControlHoldingOnlyTheTitle) {
    TeEdit h({.style = TES_TITLE, .height = 120});
    h.set_title("Name: ");
    EXPECT_EQ(para_count(h), 0);
    EXPECT_EQ(line_count(h), 0);
    CaretPos c = caret_by_line(h);
    EXPECT_EQ(c.index, 0);
    EXPECT_EQ(c.col, 0);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(h.send(TEM_SETLINECARETPOS, 0, 0), 0);
    EXPECT_EQ(h.send(TEM_SETLINECARETPOS, 1, 0), -1);
    EXPECT_EQ(cursor(h), 6);  // never inside the title
    EXPECT_EQ(para_len(h, 0), 0);
    EXPECT_EQ(line_len(h, 0), 0);
    EXPECT_EQ(h.para_text(0), "");
}

TEST_F(EditorQuery, TitleFillingAWrappedLineExactly) {
    TeEdit h({.style = TES_TITLE | TES_AUTOWRAP, .width = 36, .height = 120});
    h.set_text("efg");
    h.set_title("abcd");
    mRedactor* e = h.ed();
    EXPECT_EQ(line_count(h), 1);
    EXPECT_EQ(line_len(h, 0), 3);
    EXPECT_EQ(h.line_text(0), "efg");
    EXPECT_EQ(e->title_linecount, 1);
    EXPECT_EQ(e->title_last_line_text_index, 0);
    EXPECT_EQ(h.send(TEM_SETLINECARETPOS, 0, 2), 2);
    CaretPos c = caret_by_line(h);
    EXPECT_EQ(c.index, 0);
    EXPECT_EQ(c.col, 2);
}

// --- multi-byte characters ----------------------------------------------------------------------

TEST_F(EditorQuery, CharacterAndByteLengthsDifferInMultiByteSets) {
    struct Case {
        const char* font;
        std::string text;  // two paragraphs; the first holds 3 characters
        // The length messages count bytes, so the three characters make 1 + 2 + 3 = 6 in UTF-8, 1
        // + 2 + 2 = 5 in GBK and 3 in the single-byte font.
        int bytes0;
    } cases[] = {
        {"test-utf8", "a\xC3\xA9\xE4\xB8\xAD\nz", 6},
        {"test-gbk", "a\xB0\xA1\xB0\xA2\nz", 5},
        {"test", "a\xE9\xE8\nz", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        TeEdit h({.font = c.font, .height = 120});
        h.set_text(c.text);
        EXPECT_EQ(para_len(h, 0), c.bytes0);
        EXPECT_EQ(para_chars(h, 0), 3);
        EXPECT_EQ(line_len(h, 0), c.bytes0);
        EXPECT_EQ(line_chars(h, 0), 3);
        EXPECT_EQ(h.send(TEM_SETCARETPOS, 0, 2), 2);
        CaretPos p = caret_by_para(h);
        EXPECT_EQ(p.col, 2);
        // Caret positions count characters in every font: three, the line return and "z" make 5,
        // whatever the number of bytes.
        EXPECT_EQ(h.send(TEM_SETCARETPOS, 1, 1), 5);
        EXPECT_EQ(h.para_text(0), c.text.substr(0, (size_t)c.bytes0));
    }
}

// --- differential: random texts against the model and the walks ---------------------------------

// The walks over the lines from the first one, as the queries are defined.
struct WalkLine {
    // Bytes, characters and pixel height of one visual line. str and text include the line return
    // when lr is set, so a length has to take it off again.
    int str, text, height;
    bool lr;
};

std::vector<WalkLine> walk_lines(mTextLayout* layout) {
    std::vector<te_ref_line> refs = te_ref_lines(layout);
    std::vector<LineKey> keys = layout_lines(layout);
    std::vector<WalkLine> out;
    // The two lists describe the same lines in the same order, and the second one only supplies
    // the height. Pairing ends with the shorter list.
    for (size_t i = 0; i < refs.size() && i < keys.size(); ++i)
        out.push_back({refs[i].str_count, refs[i].text_count, keys[i].height, refs[i].lr});
    return out;
}

int walk_line_count(const std::vector<WalkLine>& lines, int count, int title_idx) {
    // Nothing follows the title, so no line is editable. A caller without a title passes -1, which
    // no byte count equals.
    if (count == title_idx) return 0;
    size_t i = 0;
    if (title_idx > 0) {
        long long end = 0;
        for (; i < lines.size(); ++i) {
            if (lines[i].str == 0) break;
            end += lines[i].str;
            // A line that ends exactly where the title ends is skipped as well. With the title
            // "abcd" on a full line and "efg" after it, end is 4 and then 7, so counting starts at
            // the second line and gives 1.
            if (end > title_idx) break;
        }
        if (i == lines.size()) return 0;
    }
    int n = 0;
    // A line without height ends the count, as it isn't one that is shown.
    for (; i < lines.size() && lines[i].height > 0; ++i) ++n;
    return n;
}

// Characters of the lines of paragraph p (converted), as the walk adds them up.
int walk_para_chars(const std::vector<WalkLine>& lines, int count, int p, int* first_byte) {
    // Adds up the visual lines of one paragraph: "abcdefg" and a line return, wrapped after four
    // characters, give 4 + 4, less 1 for the line return, which is 7. first_byte stays at count
    // when the paragraph doesn't exist, and the answer is then 0.
    int para = 0, bs = 0, sum = 0;
    bool in = false;
    *first_byte = count;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (para == p) {
            if (!in) *first_byte = bs;
            in = true;
            sum += lines[i].text;
            if (lines[i].lr) {
                if (sum > 0) --sum;
                break;
            }
        }
        bs += lines[i].str;
        if (lines[i].lr) ++para;
        if (para > p) break;
    }
    return in && *first_byte < count ? sum : 0;
}

struct LineWalk {
    int start, bytes, chars;
};
LineWalk walk_line(const std::vector<WalkLine>& lines, int count, int n) {
    int bs = 0;
    for (int i = 0; i < (int)lines.size(); ++i) {
        if (i == n) {
            int b = lines[i].str, c = lines[i].text;
            // The line return takes one byte and one character in each of the fonts, so both
            // lengths drop by one.
            if (lines[i].lr) --b, --c;
            return {bs, b, c};
        }
        bs += lines[i].str;
    }
    // A missing line is reported as starting at the end of the content; callers recognise it by
    // start not being below count.
    return {count, 0, 0};
}

struct FontCase {
    const char* font;
    std::vector<std::string> pieces;  // characters the random texts are made of
};

// DiffCase picks its font by index into this table, so reordering the entries changes what the
// instantiations below test.
const FontCase kFonts[] = {
    {"test", {"a", "b", " ", "\t", "\xE9", "\n", "xyzzy"}},
    {"test-utf8", {"a", " ", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\n", "word"}},
    {"test-gbk", {"a", " ", "\xB0\xA1", "\xC4\xE3", "\n", "word"}},
};

std::string random_text(std::mt19937& rng, const FontCase& f, int pieces) {
    std::string s;
    // The generator's sequence for a seed is fixed by the C++ standard. Taking a plain remainder
    // keeps the texts the same on every platform, which the library's distributions don't promise.
    for (int i = 0; i < pieces; ++i) s += f.pieces[rng() % f.pieces.size()];
    return s;
}

// Characters of `s` as `font` groups them, between byte offsets.
int chars_between(const std::vector<int>& starts, int a, int b) {
    // starts is sorted, so the distance between the two bounds is the number of characters that
    // begin in [a, b). For "a\xC3\xA9\xE4\xB8\xAD\nz" the characters begin at 0, 1, 3, 6 and 7,
    // and bytes 0 to 6 give 3.
    auto lo = std::lower_bound(starts.begin(), starts.end(), a);
    auto hi = std::lower_bound(starts.begin(), starts.end(), b);
    return (int)(hi - lo);
}

std::vector<std::string> split_paragraphs(const std::string& s) {
    // Begins with one empty paragraph, so a final line return leaves an empty last one, as the
    // editor counts it. An empty text also gives one here, while the editor answers 0; the caller
    // handles that case.
    std::vector<std::string> out(1);
    for (char ch : s) {
        if (ch == '\n')
            out.emplace_back();
        else
            out.back() += ch;
    }
    return out;
}

void check_against_model(TeEdit& h, const std::string& title, const std::string& text) {
    mRedactor* e = h.ed();
    std::string content = h.content();
    ASSERT_EQ(content, title + text);
    ASSERT_EQ(h.fault(), "");
    PLOGFONT font = GetWindowFont(h.edit);
    // Characters are grouped over title and text together, because in a multi-byte font the last
    // byte of one may join the first byte of the other.
    std::vector<int> starts = te_ref_char_starts(font, content);
    int count = (int)content.size();
    int tb = (int)title.size();
    std::vector<std::string> paras = split_paragraphs(text);
    std::vector<WalkLine> lines = walk_lines(e->textLayout);

    EXPECT_EQ(para_count(h), text.empty() ? 0 : (int)paras.size());
    EXPECT_EQ(line_count(h), walk_line_count(lines, count, title.empty() ? -1 : tb));
    int at = tb;  // byte where the paragraph starts
    // Goes one paragraph past the last, where each query has to answer as for an empty paragraph.
    for (int i = 0; i <= (int)paras.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "paragraph " << i);
        std::string p = i < (int)paras.size() ? paras[i] : "";
        EXPECT_EQ(para_len(h, i), (int)p.size());
        EXPECT_EQ(para_chars(h, i), chars_between(starts, at, at + (int)p.size()));
        EXPECT_EQ(h.para_text(i), p);
        // Asks for the paragraph without its first and last byte: "word" with columns 1 to 3 gives
        // "or". These columns are bytes, so the cut may fall inside a multi-byte character.
        if (p.size() > 2) {
            EXPECT_EQ(h.para_text(i, 1, (int)p.size() - 1), p.substr(1, p.size() - 2));
        }
        // The walk counts paragraphs from the start of the content, so those that lie wholly in
        // the title are added to the number.
        int conv = i + (e->title_idx > 0 ? e->title_paracount : 0);
        int first = -1;
        int walked = walk_para_chars(lines, count, conv, &first);
        // The first editable paragraph may begin inside the title's last one. The walk counts the
        // title's characters with it: "T:ab" gives 4, less 2 for the title.
        if (e->title_idx > 0 && conv == e->title_paracount && first < count) walked -= e->title_last_para_text_index;
        EXPECT_EQ(para_chars(h, i), walked);
        at += (int)p.size() + 1;
    }
    // The title's line figures are read straight from the editor below, so they are brought up to
    // date first.
    texteditor_update_title_line(e);
    int nlines = line_count(h);
    for (int i = 0; i <= nlines; ++i) {
        SCOPED_TRACE(testing::Message() << "line " << i);
        int conv = i + (e->title_idx > 0 ? e->title_linecount : 0);
        LineWalk w = walk_line(lines, count, conv);
        // The first editable line may start with the end of the title. For "T:ab" the walk gives
        // start 0 and four bytes; moving from to 2 leaves 0 + 4 - 2 = 2 bytes, and the characters
        // drop by the title's share.
        int from = w.start;
        if (w.start < count && e->title_idx > 0 && conv == e->title_linecount) {
            from = tb;
            w.chars -= e->title_last_line_text_index;
        }
        int bytes = w.start < count ? w.start + w.bytes - from : 0;
        int chars = w.start < count ? w.chars : 0;
        EXPECT_EQ(line_len(h, i), bytes);
        EXPECT_EQ(line_chars(h, i), chars);
        // A second count, taken from the character starts, so that an error in the layout's own
        // character figures can't hide by appearing on both sides.
        EXPECT_EQ(line_chars(h, i), chars_between(starts, from, from + bytes));
        std::string expect = w.start < count ? content.substr((size_t)from, (size_t)bytes) : "";
        EXPECT_EQ(h.line_text(i), expect);
    }
}

// The caret at every editable character: by paragraph against the model, by
// line against the walk, and both set back to the same place.
void check_carets(TeEdit& h, const std::string& title) {
    mRedactor* e = h.ed();
    std::string content = h.content();
    PLOGFONT font = GetWindowFont(h.edit);
    std::vector<int> starts = te_ref_char_starts(font, content);
    int tc = chars_between(starts, 0, (int)title.size());
    // The list of starts has one extra entry for the end of the content, hence the minus one; the
    // loop below includes that end position.
    int total = (int)starts.size() - 1;
    std::vector<te_ref_line> refs = te_ref_lines(e->textLayout);
    std::vector<LineKey> keys = layout_lines(e->textLayout);
    texteditor_update_title_line(e);
    for (int c = tc; c <= total; ++c) {
        SCOPED_TRACE(testing::Message() << "character " << c);
        h.set_cursor(c);
        ASSERT_EQ(cursor(h), c);
        // Model: paragraphs and columns of the editable text.
        int para = 0, col = 0;
        // Rebuilds paragraph and column from the first editable character, one character at a
        // time: a line return opens the next paragraph at column 0.
        for (int k = tc; k < c; ++k) {
            if (content[(size_t)starts[(size_t)k]] == '\n')
                para++, col = 0;
            else
                col++;
        }
        CaretPos p = caret_by_para(h);
        EXPECT_EQ(p.result, c - tc);
        EXPECT_EQ(p.index, para);
        EXPECT_EQ(p.col, col);
        // Walk: the line holding the character, the next one when the caret is
        // drawn at its start.
        int lcol = 0;
        int line = te_ref_line_by_index(refs, c, &lcol, true);
        // On the line shared with the title, columns count from the end of the title.
        if (e->title_idx > 0 && line == e->title_linecount) lcol -= e->title_last_line_text_index;
        if (lcol != 0) {
            int S = 0, H = 0;
            for (int k = 0; k <= line && k < (int)refs.size(); ++k) S += refs[(size_t)k].text_count, H += keys[(size_t)k].height;
            int y = 0;
            TE_LCALL(e, getCursor, nullptr, &y, nullptr, FALSE);
            if (c == S && H <= y) line++, lcol = 0;
        }
        if (e->title_idx > 0) line -= e->title_linecount;
        CaretPos l = caret_by_line(h);
        EXPECT_EQ(l.result, c - tc);
        EXPECT_EQ(l.index, line);
        EXPECT_EQ(l.col, lcol);
        // Round trips.
        h.send(TEM_SETCARETPOS, 0, 0);
        EXPECT_EQ(h.send(TEM_SETCARETPOS, p.index, p.col), c - tc);
        EXPECT_EQ(cursor(h), c);
        h.send(TEM_SETCARETPOS, 0, 0);
        EXPECT_EQ(h.send(TEM_SETLINECARETPOS, l.index, l.col), c - tc);
        EXPECT_EQ(cursor(h), c);
    }
}

struct DiffCase {
    int font;  // index into kFonts
    bool wrap, title;
};

// GoogleTest finds this overload through the type's namespace and uses it to print the parameter,
// so a failure names the font and the modes.
void PrintTo(const DiffCase& c, std::ostream* os) {
    *os << kFonts[c.font].font << (c.wrap ? " wrapped" : "") << (c.title ? " with title" : "");
}

class EditorQueryDiff : public EditorQuery, public ::testing::WithParamInterface<DiffCase> {};

TEST_P(EditorQueryDiff, RandomTextsAgreeWithTheModelAndTheWalks) {
    const DiffCase& dc = GetParam();
    const FontCase& f = kFonts[dc.font];
    DWORD style = (dc.wrap ? TES_AUTOWRAP : 0) | (dc.title ? TES_TITLE : 0);
    TeEdit h({.font = f.font, .style = style, .width = 120, .height = 200});
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        // Zero pieces is a possible draw, so empty texts are covered as well.
        std::string text = random_text(rng, f, (int)(rng() % 60));
        // About a quarter of the draws leave the title empty even with TES_TITLE set. Without the
        // style the generator isn't asked, so the same seed may be used differently in the two
        // modes.
        std::string title = dc.title && rng() % 4 ? random_text(rng, f, 1 + (int)(rng() % 8)) : "";
        h.set_text(text);
        h.set_title(title);
        if (!title.empty()) {
            // A title that begins with whole characters only; the text may
            // still start with a byte the title's last character would take.
            ASSERT_EQ(h.ed()->title_idx, (int)title.size());
        }
        // An ASSERT in a helper only leaves that helper; this wrapper makes the test stop too, so
        // the caret check doesn't run on a content already found wrong.
        ASSERT_NO_FATAL_FAILURE(check_against_model(h, title, text));
        ASSERT_NO_FATAL_FAILURE(check_carets(h, title));
        // The editor is shared by the seeds, so the title is removed before the next text is set.
        h.set_title("");
    }
}

INSTANTIATE_TEST_SUITE_P(All, EditorQueryDiff,
                         ::testing::Values(DiffCase{0, false, false}, DiffCase{0, true, false}, DiffCase{0, false, true},
                                           DiffCase{0, true, true}, DiffCase{1, false, false}, DiffCase{1, true, false},
                                           DiffCase{1, false, true}, DiffCase{1, true, true}, DiffCase{2, false, false},
                                           DiffCase{2, true, false}, DiffCase{2, false, true}, DiffCase{2, true, true}),
                         [](const ::testing::TestParamInfo<DiffCase>& i) {
                             // Test names may not contain a dash. A font name longer than "test"
                             // loses its first five characters, so "test-utf8" becomes "utf8", and
                             // plain "test" is called "latin".
                             return std::string(kFonts[i.param.font].font[4] ? kFonts[i.param.font].font + 5 : "latin") +
                                    (i.param.wrap ? "_wrap" : "_nowrap") + (i.param.title ? "_title" : "");
                         });

// --- paragraph lengths with zero bytes ----------------------------------------------------

// TEM_GETPARALENGTH as the bytes were once read for it: the visible bytes from
// the paragraph's start up to its line return, a zero byte or the end.
int scanned_para_len(const std::string& content, int start) {
    if (start < 0 || start >= (int)content.size()) return 0;
    // The length 2 puts the zero byte into the search set. In "ab\0cd\nef" the scan from 0 stops
    // at 2 and gives 2; from 6 nothing is found, and the end of the content gives 8 - 6 = 2.
    size_t end = content.find_first_of(std::string("\n\0", 2), (size_t)start);
    return (int)((end == std::string::npos ? content.size() : end) - (size_t)start);
}

// Every paragraph (and two beyond): the answer from the tree against the
// bytes, through the message and with the start position.
void check_para_lengths(TeEdit& h) {
    mRedactor* e = h.ed();
    ASSERT_EQ(h.fault(), "");
    std::string content = h.content();
    int n = para_count(h);
    for (int i = 0; i <= n + 1; ++i) {
        SCOPED_TRACE(testing::Message() << "paragraph " << i);
        // A start that was never written stays at -7 and fails the check that it isn't before the
        // end of the title.
        int start = -7;
        int len = klass(e)->getParaLength(e, i, &start);
        EXPECT_EQ(len, para_len(h, i));
        EXPECT_GE(start, e->title_idx > 0 ? e->title_idx : 0);
        // The scan begins at the start the editor reported, so the length is checked against that
        // place in the bytes.
        EXPECT_EQ(len, scanned_para_len(content, start));
    }
    // A negative paragraph number answers -1, unlike a number past the end, which answers 0.
    EXPECT_EQ(para_len(h, -1), -1);
}

class EditorQueryZero : public EditorQuery, public ::testing::WithParamInterface<DiffCase> {};

TEST_P(EditorQueryZero, ParagraphLengthsStopAtZeroBytesAfterEveryEdit) {
    const DiffCase& dc = GetParam();
    // A copy, because pieces with zero bytes are added for the text only; titles are still drawn
    // from the unchanged table.
    FontCase f = kFonts[dc.font];
    // Zero bytes alone, in runs, after a line return and after a byte that
    // begins a multi-byte character.
    for (std::string z : {std::string(1, '\0'), std::string(2, '\0'), std::string("\n\0", 2),
                          std::string("\xE4\0", 2), std::string("\xB0\0", 2)})
        f.pieces.push_back(z);
    DWORD style = (dc.wrap ? TES_AUTOWRAP : 0) | (dc.title ? TES_TITLE : 0);
    TeEdit h({.font = f.font, .style = style, .width = 120, .height = 200});
    for (unsigned seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        h.set_title("");
        h.replace_all(random_text(rng, f, (int)(rng() % 80)));
        if (dc.title && rng() % 4) h.set_title(random_text(rng, kFonts[dc.font], 1 + (int)(rng() % 8)));
        ASSERT_NO_FATAL_FAILURE(check_para_lengths(h));
        for (int step = 0; step < 12; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            int lo = e_title_end(h), count = h.count();
            // The place lies between the end of the title and the end of the text, both included.
            // count - lo + 1 is at least 1, so the remainder is defined even when there is no
            // text.
            int at = lo + (int)(rng() % (unsigned)(count - lo + 1));
            int del = (int)(rng() % 4);
            // Shortens the deletion so that it doesn't reach past the end; at the end itself the
            // step only inserts.
            if (at + del > count) del = count - at;
            h.replace(at, del, random_text(rng, f, (int)(rng() % 4)));
            // Checking after each step, not just at the end, shows which edit first left a stale
            // length behind.
            ASSERT_NO_FATAL_FAILURE(check_para_lengths(h));
        }
    }
}

// Half of the combinations: each font appears once wrapped and once unwrapped, and once with and
// once without a title.
INSTANTIATE_TEST_SUITE_P(All, EditorQueryZero,
                         ::testing::Values(DiffCase{0, false, false}, DiffCase{0, true, true}, DiffCase{1, false, true},
                                           DiffCase{1, true, false}, DiffCase{2, false, false},
                                           DiffCase{2, true, true}),
                         [](const ::testing::TestParamInfo<DiffCase>& i) {
                             return std::string(kFonts[i.param.font].font[4] ? kFonts[i.param.font].font + 5 : "latin") +
                                    (i.param.wrap ? "_wrap" : "_nowrap") + (i.param.title ? "_title" : "");
                         });

}  // namespace
