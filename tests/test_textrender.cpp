// The renderer: measuring runs (calc), drawing them, converting characters to
// bytes and back, and the caret size, over the three test fonts
// ("test": 8 px a byte; "test-utf8" and "test-gbk": 8 px single bytes and
// invalid bytes, 16 px multi-byte characters; tabs to multiples of 64 px).
#include <gtest/gtest.h>

#include <string>

#include "support/layout_fixture.h"
#include "tolvik/tvkfont_internal.h"

namespace {

// A buffer holding one text, a device context with a chosen font, and an
// iterator at a position; everything released at the end.
class RenderFixture {
   public:
    RenderFixture(const char* font, const std::string& text) : pair_(font) {
        pair_.set_text(text);
        hdc_ = TE_ICALL(test_layout_context_intf(pair_.ctx), getDC);
        render_ = te_render_intf(&g_textRender);
    }
    ~RenderFixture() {
        if (it_) TE_ICALL(it_, releaseIterator);
        TE_ICALL(test_layout_context_intf(pair_.ctx), releaseDC, hdc_);
    }
    ITextIterator* at(int index) {
        if (it_) TE_ICALL(it_, releaseIterator);
        it_ = TE_ICALL(pair_.buffer_intf(), getAt, index);
        return it_;
    }
    int index() { return TE_ICALL(it_, index); }
    HDC hdc() const { return hdc_; }
    ITextRender* render() const { return render_; }

   private:
    LayoutPair pair_;
    HDC hdc_ = HDC_INVALID;
    ITextRender* render_ = nullptr;
    ITextIterator* it_ = nullptr;
};

const std::string DB_GBK = "\xB0\xA1";         // one double-byte GBK character
const std::string CJK_UTF8 = "\xE4\xB8\xAD";   // one three-byte UTF-8 character

struct CalcCase {
    const char* name;
    const char* font;
    std::string text;
    int at;
    int str_count;   // -1: no byte limit
    int bound;       // width of maxBound; -1: no maxBound
    int want_bytes;
    int want_chars;
    int want_width;
};

void PrintTo(const CalcCase& c, std::ostream* os) { *os << c.name; }

class RenderCalc : public ::testing::TestWithParam<CalcCase> {};

TEST_P(RenderCalc, MeasuresTheRun) {
    const CalcCase& c = GetParam();
    RenderFixture f(c.font, c.text);
    ITextIterator* it = f.at(c.at);
    RECT limit = {0, 0, c.bound, 100};
    int chars = -7;
    RECT bound = {-1, -1, -1, -1};
    int got = TE_ICALL(f.render(), calc, f.hdc(), it, c.str_count, &chars, c.bound < 0 ? nullptr : &limit, &bound);
    EXPECT_EQ(got, c.want_bytes);
    EXPECT_EQ(chars, c.want_chars);
    EXPECT_EQ(bound.left, 0);
    EXPECT_EQ(bound.top, 0);
    EXPECT_EQ(bound.right, c.want_width);
    EXPECT_EQ(bound.bottom, 16);  // the font height, also for an empty text
    EXPECT_EQ(f.index(), c.at) << "calc does not move the iterator";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderCalc,
    ::testing::Values(
        CalcCase{"LineReturnFitsWithTheLine", "test", "ab\n", 0, -1, 1000, 3, 3, 16},
        CalcCase{"OnlyWhatFits", "test", "ab\n", 0, -1, 12, 1, 1, 8},
        CalcCase{"ExactFitTakesTheLineReturn", "test", "ab\ncd", 0, -1, 16, 3, 3, 16},
        CalcCase{"NothingFits", "test", "ab", 0, -1, 5, 0, 0, 0},
        CalcCase{"OnlyALineReturn", "test", "\nab", 0, -1, 1000, 1, 1, 0},
        CalcCase{"NoBoundMeasuresAll", "test", "abcdefgh", 0, -1, -1, 8, 8, 64},
        CalcCase{"ByteLimitCutsTheRun", "test", "abcd\n", 0, 2, 1000, 2, 2, 16},
        CalcCase{"LimitBeforeTheLineReturn", "test", "ab\n", 0, 2, 1000, 2, 2, 16},
        CalcCase{"FromTheMiddle", "test", "ab\ncd", 3, -1, 1000, 2, 2, 16},
        CalcCase{"AtTheEnd", "test", "ab", 2, -1, 1000, 0, 0, 0},
        CalcCase{"TabToTheNextStop", "test", "a\tb", 0, -1, 1000, 3, 3, 72},
        CalcCase{"Utf8MultiByteCountsOnce", "test-utf8", CJK_UTF8 + "a\n", 0, -1, 1000, 5, 3, 24},
        CalcCase{"Utf8WideCharacterDoesNotFit", "test-utf8", "a" + CJK_UTF8, 0, -1, 20, 1, 1, 8},
        CalcCase{"Utf8InvalidBytesAreCharacters", "test-utf8", "\xFF\xFE", 0, -1, 1000, 2, 2, 16},
        CalcCase{"GbkDoubleByte", "test-gbk", DB_GBK + DB_GBK + "x", 0, -1, 1000, 5, 3, 40}),
    [](const ::testing::TestParamInfo<CalcCase>& i) { return std::string(i.param.name); });

TEST(Render, CalcWithNullIteratorWritesNothing) {
    RenderFixture f("test", "abc");
    int chars = 5;
    RECT bound = {1, 2, 3, 4};
    RECT limit = {0, 0, 100, 100};
    EXPECT_EQ(TE_ICALL(f.render(), calc, f.hdc(), nullptr, -1, &chars, &limit, &bound), 0);
    EXPECT_EQ(chars, 5);
    EXPECT_EQ(bound.right, 3);
}

TEST(Render, CalcWithAnInvertedBoundFitsNothing) {
    RenderFixture f("test", "ab");
    RECT limit = {10, 0, 4, 100};
    int chars = -1;
    EXPECT_EQ(TE_ICALL(f.render(), calc, f.hdc(), f.at(0), -1, &chars, &limit, nullptr), 0);
    EXPECT_EQ(chars, 0);
}

TEST(Render, CalcWithoutOutputs) {
    RenderFixture f("test", "ab\n");
    RECT limit = {0, 0, 100, 100};
    EXPECT_EQ(TE_ICALL(f.render(), calc, f.hdc(), f.at(0), -1, nullptr, &limit, nullptr), 3);
}

TEST(Render, DrawDrawsTheVisibleRunAndMovesPastTheLineReturn) {
    RenderFixture f("test", "ab\ncd");
    ITextIterator* it = f.at(0);
    EXPECT_EQ(TE_ICALL(f.render(), draw, f.hdc(), 0, 0, it, -1), 16);
    EXPECT_EQ(f.index(), 3);
    EXPECT_EQ(TE_ICALL(f.render(), draw, f.hdc(), 0, 20, it, 1), 8);
    EXPECT_EQ(f.index(), 4);
    EXPECT_EQ(TE_ICALL(f.render(), draw, f.hdc(), 0, 20, nullptr, -1), 0);
}

TEST(Render, TextByteLen) {
    struct Case {
        const char* font;
        std::string text;
        int chars;
        int want;
    } cases[] = {
        {"test-gbk", DB_GBK + "ab", 3, 4},
        {"test-gbk", DB_GBK + "ab", 5, 4},  // cut at the end of the content
        {"test-gbk", DB_GBK + "ab", 0, 0},
        {"test-gbk", DB_GBK + "ab", -3, 0},
        {"test-utf8", CJK_UTF8 + "\n" + CJK_UTF8, 3, 7},  // line returns count
        {"test-utf8", "\xFF\xFE" "a", 2, 2},              // invalid bytes: one byte each
        {"test-utf8", "a\xE4\xB8", 3, 3},                 // cut-short sequence at the end
        {"test", "\xE4\xB8\xAD", 1, 1},                   // single-byte font
    };
    for (const Case& c : cases) {
        RenderFixture f(c.font, c.text);
        int n = c.chars;
        EXPECT_EQ(TE_ICALL(f.render(), getTextByteLen, f.hdc(), f.at(0), &n), c.want) << c.font << " " << c.chars;
        EXPECT_EQ(n, c.chars) << "only read";
    }
}

TEST(Render, TextCount) {
    struct Case {
        const char* font;
        std::string text;
        int limit;
        int want_count;
        int want_len;
    } cases[] = {
        {"test-gbk", DB_GBK + DB_GBK, 3, 1, 2},  // a straddling character is left out
        {"test-gbk", DB_GBK + DB_GBK, -1, 2, 4},
        {"test-gbk", DB_GBK + DB_GBK, 100, 2, 4},
        {"test-gbk", DB_GBK + DB_GBK, 0, 0, 0},
        {"test-utf8", "a" + CJK_UTF8 + "\n", -1, 3, 5},
        {"test-utf8", "a\xE4\xB8", -1, 3, 3},  // cut-short bytes count one each
        {"test-utf8", "\x80\x80", -1, 2, 2},
        {"test", "\xE4\xB8\xAD", -1, 3, 3},
    };
    for (const Case& c : cases) {
        RenderFixture f(c.font, c.text);
        int len = c.limit;
        EXPECT_EQ(TE_ICALL(f.render(), getTextCount, f.hdc(), f.at(0), &len), c.want_count)
            << c.font << " limit " << c.limit;
        EXPECT_EQ(len, c.want_len) << c.font << " limit " << c.limit;
    }
}

TEST(Render, ConversionsRefuseMissingArguments) {
    RenderFixture f("test", "abc");
    int n = 2;
    EXPECT_EQ(TE_ICALL(f.render(), getTextByteLen, f.hdc(), nullptr, &n), 0);
    EXPECT_EQ(TE_ICALL(f.render(), getTextByteLen, f.hdc(), f.at(0), nullptr), 0);
    EXPECT_EQ(TE_ICALL(f.render(), getTextByteLen, HDC_INVALID, f.at(0), &n), 0);
    EXPECT_EQ(TE_ICALL(f.render(), getTextCount, HDC_INVALID, f.at(0), &n), 0);
    EXPECT_EQ(n, 2) << "left alone";
    EXPECT_EQ(TE_ICALL(f.render(), getTextCount, f.hdc(), f.at(0), nullptr), 0);
    EXPECT_EQ(TE_ICALL(f.render(), getTextCount, f.hdc(), nullptr, &n), 0);
}

TEST(Render, CaretSize) {
    struct Case {
        const char* font;
        std::string text;
        int at;
        int want_w;
    } cases[] = {
        {"test", "ab\n", 2, 8},  // at a line return: the average width
        {"test", "ab\n", 3, 8},  // at the end of the content
        {"test", "ab\n", 0, 8},
        {"test-utf8", "a" + CJK_UTF8, 1, 16},  // the character under it
        {"test", "\tb", 0, 64},
    };
    for (const Case& c : cases) {
        RenderFixture f(c.font, c.text);
        int w = -1, h = -1;
        EXPECT_EQ(TE_ICALL(f.render(), getCaretSize, f.hdc(), f.at(c.at), &w, &h), 1);
        EXPECT_EQ(w, c.want_w) << c.text << " at " << c.at;
        EXPECT_EQ(h, 16);
    }
    RenderFixture f("test", "ab");
    EXPECT_EQ(TE_ICALL(f.render(), getCaretSize, f.hdc(), f.at(0), nullptr, nullptr), 1);
    int h = -1;
    EXPECT_EQ(TE_ICALL(f.render(), getCaretSize, f.hdc(), f.at(0), nullptr, &h), 1);
    EXPECT_EQ(h, 16);
}

TEST(Render, OneSharedRendererForEveryIterator) {
    RenderFixture f("test", "ab");
    ITextIterator* it = f.at(0);
    EXPECT_EQ(TE_ICALL(it, getTextRender), te_render_intf(&g_textRender));
    EXPECT_EQ(te_intf_obj(te_render_intf(&g_textRender)), te_obj(&g_textRender));
    EXPECT_STREQ(gmTextRenderClass.base.typeName, "mTextRender");
}

}  // namespace

namespace {

// A wrapping bound makes calc look at a window of the run, grown while all of
// it fits; a character cut by the window's end must not become a break
// inside that character. 254 one-byte characters, then a three-byte one
// straddling byte 256, in a width with room for 254 + one more byte.
TEST(RenderCalcWindow, ACharacterCutByTheWindowIsMeasuredWhole) {
    const std::string text = std::string(254, 'a') + CJK_UTF8 + "bbbb";
    RenderFixture f("test-utf8", text);
    ITextRender* r = f.render();
    RECT bound{0, 0, 254 * 8 + 13, 100};
    int chars = -1;
    RECT got{};
    EXPECT_EQ(TE_ICALL(r, calc, f.hdc(), f.at(0), -1, &chars, &bound, &got), 254);
    EXPECT_EQ(chars, 254);
    EXPECT_EQ(got.right, 254 * 8);
    // With room for the character it is taken whole, and the break follows it.
    bound.right = 254 * 8 + 16 + 7;
    EXPECT_EQ(TE_ICALL(r, calc, f.hdc(), f.at(0), -1, &chars, &bound, &got), 257);
    EXPECT_EQ(chars, 255);
    // A run much longer than the window that fits whole is placed whole.
    RenderFixture g("test", std::string(3000, 'x') + "\n");
    bound.right = 3000 * 8;
    EXPECT_EQ(TE_ICALL(g.render(), calc, g.hdc(), g.at(0), -1, &chars, &bound, &got), 3001);
    EXPECT_EQ(chars, 3001);
}

// Within a bound calc places what the host's measuring of the whole run
// within that bound takes, however its windows fall: texts of narrow letters,
// zero-width marks and multi-byte characters (so windows fit whole and grow,
// with characters across their ends, at four alignments), at every bound.
void check_every_bound(const char* font, const std::string& text, const std::string& trace) {
    RenderFixture f(font, text);
    ITextRender* render = f.render();
    PLOGFONT lf = GetCurFont(f.hdc());
    const int len = (int)text.size();
    TvkTextExtent whole = tvk_font_measure(lf, text.data(), len, 0, nullptr, nullptr);
    for (int w = 1; w <= whole.width + 8; ++w) {
        SCOPED_TRACE(trace + " bound " + std::to_string(w));
        TvkTextExtent want = tvk_font_measure(lf, text.data(), len, w, nullptr, nullptr);
        RECT bound{0, 0, w, 100};
        RECT got{};
        int chars = -1;
        ASSERT_EQ(TE_ICALL(render, calc, f.hdc(), f.at(0), -1, &chars, &bound, &got), want.bytes);
        ASSERT_EQ(chars, want.chars);
        ASSERT_EQ(got.right, want.width);
    }
}

TEST(RenderCalcWindow, EveryBoundPlacesWhatTheHostMeasuresOfTheWholeRun) {
    const char* const pieces[] = {"i", "l", "e\xCC\x81", "\xCC\x81", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", " ", "m"};
    const uint32_t seed = 0xCA1Cu;
    uint32_t r = seed;
    std::string sample;
    while (sample.size() < 1100) {  // past the second window (256, then 1024 bytes)
        r = r * 1664525u + 1013904223u;
        uint32_t k = (r >> 8) % 16;
        sample += pieces[k < 8 ? k : k < 12 ? 2 : k < 14 ? 0 : 3];  // mostly narrow or zero-width
    }
    const char* missing = nullptr;
    for (const char* font : {"test-utf8", "DejaVu Sans"}) {
        PLOGFONT probe = CreateLogFontByName(font, 16);
        if (!probe) {
            missing = font;
            continue;
        }
        DestroyLogFont(probe);
        for (int shift = 0; shift < 4; ++shift)
            check_every_bound(font, std::string(shift, 'i') + sample,
                              std::string(font) + " seed " + std::to_string(seed) + " shift " + std::to_string(shift));
    }
    if (missing) GTEST_SKIP() << "fontconfig has no " << missing;
}

}  // namespace
