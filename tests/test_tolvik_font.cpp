// Fonts and character sets of the host stand-in: the test fonts' metrics,
// character boundaries per set, measuring (tabs, limits, zero-width bytes,
// invalid and cut-short sequences), exact test-font pixels, FreeType fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/direct_face.h"
#include "tolvik/tvkbackend.h"
#include "tolvik/tvkfont_internal.h"

namespace {

struct FontHolder {
    PLOGFONT f;
    explicit FontHolder(const char* name, int size = 16) : f(CreateLogFontByName(name, size)) {}
    ~FontHolder() { DestroyLogFont(f); }
    operator PLOGFONT() const { return f; }
};

TvkTextExtent measure(PLOGFONT f, const std::string& s, int max_extent = 0) {
    return tvk_font_measure(f, s.data(), (int)s.size(), max_extent, nullptr, nullptr);
}

// --- metrics -------------------------------------------------------------------------

struct MetricRow {
    const char* name;
    const char* charset;
    bool multibyte;
    int max_width;
};

TEST(TestFonts, MetricsTable) {
    const MetricRow rows[] = {
        {"test", "ISO8859-1", false, 8},
        {"test-utf8", "UTF-8", true, 16},
        {"test-gbk", "GBK", true, 16},
    };
    for (const MetricRow& r : rows) {
        for (int size : {16, 9, 40, 0, -3}) {
            SCOPED_TRACE(std::string(r.name) + " size " + std::to_string(size));
            FontHolder f(r.name, size);
            ASSERT_NE(f.f, nullptr);
            EXPECT_STREQ(f.f->name, r.name);
            EXPECT_STREQ(f.f->charset, r.charset);
            EXPECT_EQ(f.f->size, 16);
            EXPECT_EQ(f.f->mbc_devfont != nullptr, r.multibyte);
            FONTMETRICS m{};
            GetFontMetrics(f, &m);
            EXPECT_EQ(m.font_height, 16);
            EXPECT_EQ(m.ascent, 12);
            EXPECT_EQ(m.descent, 4);
            EXPECT_EQ(m.ave_width, 8);
            EXPECT_EQ(m.max_width, r.max_width);
            EXPECT_TRUE(tvk_font_registry_check());
        }
    }
}

TEST(TestFonts, CharacterWidths) {
    struct Case {
        const char* font;
        std::string text;
        int width;
        int chars;
    };
    const Case cases[] = {
        {"test", "a", 8, 1},
        {"test", "\xE9\xFF\x80\x01", 32, 4},       // every byte 8
        {"test-utf8", "a~", 16, 2},
        {"test-utf8", "\xC3\xA9", 16, 1},          // U+00E9
        {"test-utf8", "\xE4\xB8\xAD", 16, 1},      // U+4E2D
        {"test-utf8", "\xF0\x9F\x98\x80", 16, 1},  // U+1F600
        {"test-utf8", "\xFF", 8, 1},               // invalid byte
        {"test-utf8", "\x80\x80", 16, 2},          // stray continuations
        {"test-utf8", "a\xE4\xB8", 24, 3},         // cut short at the end: two one-byte characters
        {"test-gbk", "ab", 16, 2},
        {"test-gbk", "\xD6\xD0", 16, 1},           // a double-byte character
        {"test-gbk", "\xA1\xA4x", 24, 2},          // decodes below U+0100, still 16
        {"test-gbk", "\x80\xFF", 16, 2},           // invalid single bytes
        {"test-gbk", "\x81", 8, 1},                // lead cut short
        {"test-gbk", "\x81\x0A", 8, 2},            // lead before a non-trail, then a line return
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " '" + c.text + "'");
        FontHolder f(c.font);
        TvkTextExtent e = measure(f, c.text);
        EXPECT_EQ(e.width, c.width);
        EXPECT_EQ(e.chars, c.chars);
        EXPECT_EQ(e.bytes, (int)c.text.size());
    }
}

TEST(TestFonts, SystemFontIsTheTestFontAndSurvivesDestroy) {
    PLOGFONT sys = GetSystemFont();
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys, GetSystemFont());
    EXPECT_STREQ(sys->name, "test");
    EXPECT_EQ(sys->size, 16);
    EXPECT_EQ(sys->mbc_devfont, nullptr);
    int before = tvk_font_live_count();
    DestroyLogFont(sys);
    DestroyLogFont(nullptr);
    EXPECT_EQ(tvk_font_live_count(), before);
    FONTMETRICS m{};
    GetFontMetrics(sys, &m);
    EXPECT_EQ(m.font_height, 16);
    GetFontMetrics(nullptr, &m);  // a null font stands for the system font
    EXPECT_EQ(m.ave_width, 8);
    GetFontMetrics(sys, nullptr);
}

TEST(TestFonts, CreateAndDestroyKeepTheRegistry) {
    EXPECT_EQ(CreateLogFontByName(nullptr, 16), nullptr);
    EXPECT_EQ(CreateLogFontByName("", 16), nullptr);
    EXPECT_EQ(CreateLogFontByName("no such font family at all", 16), nullptr);
    EXPECT_EQ(CreateLogFontByName(std::string(200, 'x').c_str(), 16), nullptr);
    int before = tvk_font_live_count();
    PLOGFONT a = CreateLogFontByName("test", 16), b = CreateLogFontByName("test-gbk", 16);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(tvk_font_live_count(), before + 2);
    EXPECT_TRUE(tvk_font_registry_check());
    DestroyLogFont(a);
    DestroyLogFont(a);  // already gone: nothing happens
    EXPECT_EQ(tvk_font_live_count(), before + 1);
    DestroyLogFont(b);
    EXPECT_EQ(tvk_font_live_count(), before);
    EXPECT_TRUE(tvk_font_registry_check());
}

TEST(TestFonts, AllocationFailureGivesNullAndLeaksNothing) {
    int before = tvk_font_live_count();
    tvkTestFailAllocation(1);
    EXPECT_EQ(CreateLogFontByName("test-utf8", 16), nullptr);
    tvkTestFailAllocation(0);
    EXPECT_EQ(tvk_font_live_count(), before);
    EXPECT_TRUE(tvk_font_registry_check());
}

// --- character boundaries ------------------------------------------------------------

constexpr int kAll = INT_MIN;

struct LenCase {
    std::string bytes;
    int n;  // bytes offered; kAll: all of them
    int want;
};

void check_lengths(const char* font, const std::vector<LenCase>& cases) {
    FontHolder f(font);
    ASSERT_NE(f.f, nullptr);
    for (const LenCase& c : cases) {
        int n = c.n == kAll ? (int)c.bytes.size() : c.n;
        std::string hex;
        for (unsigned char b : c.bytes) hex += " " + std::to_string(b);
        SCOPED_TRACE(std::string(font) + ":" + hex + " n=" + std::to_string(n));
        int got = GetFirstMCharLen(f, c.bytes.data(), n);
        if (c.want < 0) {
            EXPECT_LT(got, 0);
        } else {
            EXPECT_EQ(got, c.want);
        }
    }
}

TEST(CharLen, Latin1IsAlwaysOneByte) {
    check_lengths("test", {{"a", kAll, 1}, {"\xC3\xA9", kAll, 1}, {"\xFF", kAll, 1}, {std::string(1, '\0'), kAll, 1},
                           {"abc", 0, 0}, {"abc", -5, 0}});
    EXPECT_EQ(GetFirstMCharLen(GetSystemFont(), nullptr, 4), 0);
    EXPECT_EQ(GetFirstMCharLen(nullptr, "\xC3\xA9", 2), 1);  // the system font's set
}

TEST(CharLen, Utf8) {
    check_lengths("test-utf8", {
                                   {"a", kAll, 1},
                                   {"\x7F", kAll, 1},
                                   {"\xC2\x80", kAll, 2},
                                   {"\xDF\xBF", kAll, 2},
                                   {"\xE0\xA0\x80", kAll, 3},
                                   {"\xED\x9F\xBF", kAll, 3},          // U+D7FF
                                   {"\xEE\x80\x80", kAll, 3},          // U+E000
                                   {"\xEF\xBF\xBF", kAll, 3},
                                   {"\xF0\x90\x80\x80", kAll, 4},
                                   {"\xF4\x8F\xBF\xBF", kAll, 4},      // U+10FFFF
                                   {"\xE4\xB8\xADxyz", kAll, 3},       // only the first character
                                   // invalid
                                   {"\x80", kAll, -1},                 // stray continuation
                                   {"\xBF", kAll, -1},
                                   {"\xC0\x80", kAll, -1},             // overlong NUL
                                   {"\xC1\xBF", kAll, -1},
                                   {"\xE0\x9F\xBF", kAll, -1},         // overlong 3-byte
                                   {"\xED\xA0\x80", kAll, -1},         // surrogate D800
                                   {"\xED\xBF\xBF", kAll, -1},         // surrogate DFFF
                                   {"\xF0\x8F\xBF\xBF", kAll, -1},     // overlong 4-byte
                                   {"\xF4\x90\x80\x80", kAll, -1},     // above U+10FFFF
                                   {"\xF5\x80\x80\x80", kAll, -1},
                                   {"\xFF", kAll, -1},
                                   {"\xC3" "a", kAll, -1},             // lead then a non-continuation
                                   {"\xE4\xB8" "a", kAll, -1},
                                   {"\xF0\x9F\x98" "a", kAll, -1},
                                   // incomplete: a valid beginning cut short by n
                                   {"\xC3", kAll, 0},
                                   {"\xE4\xB8", kAll, 0},
                                   {"\xE4", kAll, 0},
                                   {"\xF0\x9F\x98", kAll, 0},
                                   {"\xE4\xB8\xAD", 2, 0},           // more bytes exist, but n says 2
                                   {"\xE0\x80", kAll, -1},             // known bad already at the 2nd byte
                                   {"\xED\xA0", kAll, -1},
                                   {"a", 0, 0},
                               });
}

TEST(CharLen, Gbk) {
    check_lengths("test-gbk", {
                                  {"a", kAll, 1},
                                  {"\x7F", kAll, 1},
                                  {"\x81\x40", kAll, 2},
                                  {"\xFE\xFE", kAll, 2},
                                  {"\xD6\xD0", kAll, 2},
                                  {"\x81\x7E", kAll, 2},
                                  {"\x81\x80", kAll, 2},
                                  {"\x80", kAll, -1},      // 0x80 starts no character
                                  {"\xFF", kAll, -1},
                                  {"\x81\x3F", kAll, -1},  // trail out of range
                                  {"\x81\x7F", kAll, -1},
                                  {"\x81\xFF", kAll, -1},
                                  {"\x81", kAll, 0},        // lead cut short
                                  {"\xD6\xD0", 1, 0},
                              });
}

// GetFirstMCharLen answers ASCII without decoding, and the control's walks
// pass ASCII runs by themselves: both rest on every set taking a byte below
// 0x80 as a character of its own, whatever follows it.
TEST(CharLen, AsciiIsOneByteInEverySet) {
    for (const char* font : {"test", "test-utf8", "test-gbk"}) {
        FontHolder f(font);
        TvkCharset cs = tvk_font_impl(f)->charset;
        for (int b = 0; b < 0x80; ++b)
            for (int next : {0x00, 0x41, 0x80, 0xA9, 0xFF}) {
                const unsigned char s[2] = {(unsigned char)b, (unsigned char)next};
                uint32_t cp = 0;
                SCOPED_TRACE(std::string(font) + " " + std::to_string(b) + " " + std::to_string(next));
                EXPECT_EQ(tvk_charset_decode(cs, s, 2, &cp), 1);
                EXPECT_EQ(cp, (uint32_t)b);
                EXPECT_EQ(GetFirstMCharLen(f, reinterpret_cast<const char*>(s), 2), 1);
                EXPECT_EQ(GetFirstMCharLen(f, reinterpret_cast<const char*>(s), 1), 1);
            }
    }
}

// Two- and three-byte UTF-8 characters are decoded in line for lengths and
// measuring; every lead byte of them with every second byte, third bytes of
// each kind, and every cut, must agree with the full decoder.
TEST(CharLen, ShortUtf8InLineAgreesWithTheDecoder) {
    FontHolder f("test-utf8");
    for (int lead = 0xC0; lead <= 0xEF; ++lead)
        for (int second = 0; second < 256; ++second)
            for (int third : {0x01, 0x41, 0x7F, 0x80, 0x95, 0xBF, 0xC0, 0xE4, 0xFF})
                for (int n = 1; n <= 3; ++n) {
                    const unsigned char s[3] = {(unsigned char)lead, (unsigned char)second, (unsigned char)third};
                    const char* text = reinterpret_cast<const char*>(s);
                    int want = tvk_charset_decode(TVK_CS_UTF8, s, n, nullptr);
                    ASSERT_EQ(GetFirstMCharLen(f, text, n), want) << lead << " " << second << " " << third << " n=" << n;
                    // The measuring loop's characters and widths: 16 a multi-byte character, 8 an
                    // invalid byte or a one-byte character but 0x00 and 0x0A (0) and a tab (to 64).
                    int pos[3], dx[3], at = 0, x = 0, chars = 0;
                    TvkTextExtent e = tvk_font_measure(f, text, n, 0, pos, dx);
                    while (at < n) {
                        ASSERT_EQ(pos[chars], at) << lead << " " << second << " " << third << " n=" << n;
                        ASSERT_EQ(dx[chars], x);
                        int l = tvk_charset_decode(TVK_CS_UTF8, s + at, n - at, nullptr);
                        unsigned char b = s[at];
                        x = l > 1 ? x + 16 : b == '\t' ? (x / 64 + 1) * 64 : b == 0 || b == '\n' ? x : x + 8;
                        at += l > 1 ? l : 1;
                        ++chars;
                    }
                    ASSERT_EQ(e.chars, chars);
                    ASSERT_EQ(e.width, x) << lead << " " << second << " " << third << " n=" << n;
                }
}

TEST(CharLen, GbkDecodesToUnicode) {
    EXPECT_EQ(tvk_gbk_to_unicode(0xD6, 0xD0), 0x4E2Du);  // 中
    EXPECT_EQ(tvk_gbk_to_unicode(0xCE, 0xC4), 0x6587u);  // 文
    EXPECT_EQ(tvk_gbk_to_unicode(0xA1, 0xA1), 0x3000u);  // ideographic space
    EXPECT_EQ(tvk_gbk_to_unicode(0x80, 0x40), 0xFFFDu);  // not a pair
    EXPECT_EQ(tvk_gbk_to_unicode(0x81, 0x20), 0xFFFDu);
    uint32_t cp = 0;
    EXPECT_EQ(tvk_charset_decode(TVK_CS_UTF8, reinterpret_cast<const unsigned char*>("\xF0\x9F\x98\x80"), 4, &cp),
              4);
    EXPECT_EQ(cp, 0x1F600u);
}

// --- measuring -------------------------------------------------------------------------

TEST(Measure, TabsAdvanceToStopsFromTheStart) {
    FontHolder f("test");
    struct Case {
        std::string text;
        int width;
    };
    const Case cases[] = {
        {"\t", 64},   {"a\t", 64},           {"abcdefg\t", 64}, {"abcdefgh\t", 128},
        {"\t\t", 128}, {"ab\tc", 72},        {"\tab\tc", 136},  {"abcdefghi\tx", 136},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(measure(f, c.text).width, c.width);
    }
    FontHolder g("test-utf8");
    EXPECT_EQ(measure(g, "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\t").width, 64);  // 48 then the stop
    EXPECT_EQ(measure(g, "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\t").width, 128);
}

TEST(Measure, LineReturnsAndZeroBytesHaveNoWidth) {
    FontHolder f("test-utf8");
    std::string s = std::string("a\n") + '\0' + "b";
    TvkTextExtent e = measure(f, s);
    EXPECT_EQ(e.width, 16);
    EXPECT_EQ(e.chars, 4);
    EXPECT_EQ(e.bytes, 4);
    EXPECT_EQ(measure(f, "\n").width, 0);
    EXPECT_EQ(measure(f, "\n").chars, 1);
}

TEST(Measure, EmptyAndNullText) {
    FontHolder f("test");
    for (TvkTextExtent e : {measure(f, ""), tvk_font_measure(f, nullptr, 5, 0, nullptr, nullptr),
                            tvk_font_measure(f, "abc", -1, 0, nullptr, nullptr)}) {
        EXPECT_EQ(e.bytes, 0);
        EXPECT_EQ(e.chars, 0);
        EXPECT_EQ(e.width, 0);
    }
}

TEST(Measure, LimitTakesWholeCharactersThatEndWithinIt) {
    struct Case {
        const char* font;
        std::string text;
        int limit;
        int bytes, chars, width;
    };
    const Case cases[] = {
        {"test", "abcd", 20, 2, 2, 16},
        {"test", "abcd", 16, 2, 2, 16},   // ends exactly at the limit: fits
        {"test", "abcd", 15, 1, 1, 8},
        {"test", "abcd", 7, 0, 0, 0},     // not even the first
        {"test", "abcd", 0, 4, 4, 32},    // 0: no limit
        {"test", "abcd", -9, 4, 4, 32},   // negative: no limit
        {"test", "a\tb", 63, 1, 1, 8},    // the tab would end at 64
        {"test", "a\tb", 64, 2, 2, 64},
        {"test", "ab\n", 16, 3, 3, 16},   // the zero-width line return still fits
        {"test-utf8", "a\xE4\xB8\xAD" "b", 23, 1, 1, 8},
        {"test-utf8", "a\xE4\xB8\xAD" "b", 24, 4, 2, 24},
        {"test-gbk", "\xD6\xD0\xCE\xC4", 31, 2, 1, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " '" + c.text + "' limit " + std::to_string(c.limit));
        FontHolder f(c.font);
        TvkTextExtent e = measure(f, c.text, c.limit);
        EXPECT_EQ(e.bytes, c.bytes);
        EXPECT_EQ(e.chars, c.chars);
        EXPECT_EQ(e.width, c.width);
    }
}

TEST(Measure, PerCharacterPositionsAndOffsets) {
    FontHolder f("test-utf8");
    std::string s = "a\xE4\xB8\xAD\tb\xFF";
    std::vector<int> pos(s.size(), -1), dx(s.size(), -1);
    TvkTextExtent e = tvk_font_measure(f, s.data(), (int)s.size(), 0, pos.data(), dx.data());
    ASSERT_EQ(e.chars, 5);
    EXPECT_EQ(std::vector<int>(pos.begin(), pos.begin() + 5), (std::vector<int>{0, 1, 4, 5, 6}));
    EXPECT_EQ(std::vector<int>(dx.begin(), dx.begin() + 5), (std::vector<int>{0, 8, 24, 64, 72}));
    EXPECT_EQ(e.width, 80);
    EXPECT_EQ(pos[5], -1);  // nothing written past the characters
}

TEST(Measure, HugeTextDoesNotOverflow) {
    FontHolder f("test");
    std::string tabs(34'000'000, '\t');  // 64 px each: far beyond INT_MAX
    TvkTextExtent e = measure(f, tabs);
    EXPECT_EQ(e.width, INT_MAX);
    EXPECT_EQ(e.bytes, (int)tabs.size());
}

// Measuring without per-character outputs takes runs of one-byte characters
// eight at a time (runs of printable ASCII of a fixed-pitch font many blocks
// at a time); with outputs it steps character by character. Both must agree
// on every text and every limit: random texts of ASCII with tabs, control
// bytes, line returns, zero bytes, multi-byte and invalid sequences, cut at
// every width.
TEST(Measure, OneByteBlocksAgreeWithTheCharacterSteps) {
    const char* const fonts[] = {"test", "test-utf8", "test-gbk", "DejaVu Sans", "DejaVu Sans Mono"};
    const char* const pieces[] = {"abcdefgh", "Wi", " ", "\t", "\n", "" /* a zero byte */,
                                  "\xE4\xB8\xAD", "\xC3\xA9", "\xFF", "\xD6\xD0", "\x7F~", "\x1F", "\x01 ",
                                  "the quick brown fox jumps over it "};
    uint32_t r = 2024;
    for (const char* name : fonts) {
        FontHolder f(name);
        if (!f.f) continue;  // a FreeType family fontconfig does not have
        for (int round = 0; round < 40; ++round) {
            std::string s;
            const size_t length = round % 2 ? 60 : 150;
            while (s.size() < length) {
                r = r * 1664525u + 1013904223u;
                size_t k = (r >> 24) % 18;
                if (k == 5) s += '\0';
                else s += pieces[k < 14 ? k : k < 16 ? 13 : 0];
            }
            std::vector<int> pos(s.size() + 1), dx(s.size() + 1);
            TvkTextExtent all = tvk_font_measure(f, s.data(), (int)s.size(), 0, pos.data(), dx.data());
            for (int limit = 0; limit <= all.width + 1; limit += 1 + limit / 16) {
                SCOPED_TRACE(std::string(name) + " round " + std::to_string(round) + " limit " + std::to_string(limit));
                TvkTextExtent stepped = tvk_font_measure(f, s.data(), (int)s.size(), limit, pos.data(), dx.data());
                TvkTextExtent fast = measure(f, s, limit);
                ASSERT_EQ(fast.bytes, stepped.bytes);
                ASSERT_EQ(fast.chars, stepped.chars);
                ASSERT_EQ(fast.width, stepped.width);
            }
        }
    }
}

// --- drawing into a surface --------------------------------------------------------------

struct Canvas {
    TvkSurface surface;
    TvkDC dc;
    Canvas(int w, int h, gal_pixel fill = 0x808080) {
        surface.width = w;
        surface.height = h;
        surface.pixels.assign((size_t)w * h, fill);
        dc.surface = &surface;
        dc.clip = RECT{0, 0, w, h};
        dc.text_color = 0x000000;
        dc.bk_color = 0xFFFFFF;
    }
    gal_pixel at(int x, int y) const { return surface.pixels[(size_t)y * surface.width + x]; }
    // The rows of the rectangle, '#' for `ink`, '.' for `paper`, '?' for anything else.
    std::vector<std::string> art(int x0, int y0, int w, int h, gal_pixel ink, gal_pixel paper) const {
        std::vector<std::string> rows;
        for (int y = y0; y < y0 + h; ++y) {
            std::string r;
            for (int x = x0; x < x0 + w; ++x) r += at(x, y) == ink ? '#' : at(x, y) == paper ? '.' : '?';
            rows.push_back(r);
        }
        return rows;
    }
    int count(gal_pixel c) const {
        int n = 0;
        for (gal_pixel p : surface.pixels) n += p == c;
        return n;
    }
};

// 'A' = 0x41: bits 0 and 6; a cell of 8 has 4 pattern columns.
const std::vector<std::string> kGlyphA = {
    "........", ".######.", ".#....#.", ".##...#.", ".#....#.", ".#..#.#.", ".#....#.", ".#....#.",
    ".#....#.", ".#....#.", ".#....#.", ".#....#.", ".#....#.", ".#....#.", ".######.", "........",
};

TEST(Draw, OpaqueFillsTheExtentThenDrawsGlyphs) {
    FontHolder f("test");
    Canvas c(40, 20);
    c.dc.bk_mode = HBM_OPAQUE;
    EXPECT_EQ(tvk_font_draw(f, &c.dc, 3, 2, "A A", 3), 24);
    EXPECT_EQ(c.art(3, 2, 8, 16, 0x000000, 0xFFFFFF), kGlyphA);
    EXPECT_EQ(c.art(11, 2, 8, 16, 0x000000, 0xFFFFFF), std::vector<std::string>(16, "........"));  // space
    EXPECT_EQ(c.art(19, 2, 8, 16, 0x000000, 0xFFFFFF), kGlyphA);
    // Exactly the 24 x 16 extent was painted.
    EXPECT_EQ(c.count(0x808080), 40 * 20 - 24 * 16);
    EXPECT_EQ(c.at(2, 2), 0x808080u);
    EXPECT_EQ(c.at(27, 17), 0x808080u);
    EXPECT_EQ(c.at(26, 17), 0xFFFFFFu);
}

TEST(Draw, TransparentDrawsOnlyTheGlyphs) {
    FontHolder f("test");
    Canvas c(40, 20);
    c.dc.bk_mode = HBM_TRANSPARENT;
    c.dc.text_color = 0x0000FF;
    EXPECT_EQ(tvk_font_draw(f, &c.dc, 3, 2, "A A", 3), 24);
    EXPECT_EQ(c.art(3, 2, 8, 16, 0x0000FF, 0x808080), kGlyphA);
    EXPECT_EQ(c.count(0xFFFFFF), 0);
    int ink_per_a = 0;
    for (const std::string& r : kGlyphA) ink_per_a += (int)std::count(r.begin(), r.end(), '#');
    EXPECT_EQ(c.count(0x0000FF), 2 * ink_per_a);
}

TEST(Draw, MultiByteCellsTabsAndInvisibleBytes) {
    FontHolder f("test-utf8");
    Canvas c(120, 16);
    c.dc.bk_mode = HBM_TRANSPARENT;
    // U+4E2D in a 16-px cell, a tab to 64, 'b' there; the line return and zero byte draw nothing.
    std::string s = std::string("\xE4\xB8\xAD\t") + "b\n" + '\0';
    EXPECT_EQ(tvk_font_draw(f, &c.dc, 0, 0, s.data(), (int)s.size()), 72);
    auto wide = c.art(0, 0, 16, 16, 0, 0x808080);
    EXPECT_EQ(wide[1], ".##############.");
    EXPECT_EQ(wide[14], ".##############.");
    // 0x4E2D = 0100 1110 0010 1101: bits 0,2,3,5 | 9,10,11 on row 3; bit 14 on row 5.
    EXPECT_EQ(wide[3], ".##.##.#...####.") << "U+4E2D pattern, row 3";
    EXPECT_EQ(wide[5], ".#..#.........#.") << "U+4E2D pattern, row 5";
    EXPECT_EQ(c.art(16, 0, 48, 16, 0, 0x808080), std::vector<std::string>(16, std::string(48, '.')));
    EXPECT_EQ(c.art(64, 0, 8, 16, 0, 0x808080)[1], ".######.");
    EXPECT_EQ(c.art(72, 0, 48, 16, 0, 0x808080), std::vector<std::string>(16, std::string(48, '.')));
}

TEST(Draw, InvalidBytesDrawAMarkedCell) {
    FontHolder f("test-utf8");
    Canvas c(8, 16);
    c.dc.bk_mode = HBM_TRANSPARENT;
    EXPECT_EQ(tvk_font_draw(f, &c.dc, 0, 0, "\xFF", 1), 8);
    auto cell = c.art(0, 0, 8, 16, 0, 0x808080);
    EXPECT_EQ(cell[3], ".######.");  // 0xFF: the low four bits ...
    EXPECT_EQ(cell[5], ".######.");  // ... and the high four
    EXPECT_EQ(cell[7], ".#....#.");
    EXPECT_EQ(cell[11], ".######.");  // the invalid-byte bar
}

TEST(Draw, ClipAndSurfaceEdgesAreRespected) {
    FontHolder f("test");
    Canvas c(20, 20);
    c.dc.bk_mode = HBM_OPAQUE;
    c.dc.clip = RECT{5, 0, 12, 20};
    EXPECT_EQ(tvk_font_draw(f, &c.dc, 0, 0, "AAAAAAAAAA", 10), 80);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (x < 5 || x >= 12 || y >= 16) {
                ASSERT_EQ(c.at(x, y), 0x808080u) << x << "," << y;
            }
    // Far off the surface: nothing happens, the width is still told.
    EXPECT_EQ(tvk_font_draw(f, &c.dc, -100000, 5, "AB", 2), 16);
    EXPECT_EQ(tvk_font_draw(f, &c.dc, 5, INT_MAX - 3, "AB", 2), 16);
    EXPECT_EQ(tvk_font_draw(f, &c.dc, 5, 0, nullptr, 2), 0);
    EXPECT_EQ(tvk_font_draw(f, nullptr, 5, 0, "AB", 2), 16);
}

// --- FreeType ----------------------------------------------------------------------------

#define REQUIRE_FONT(var, family, size)                                           \
    FontHolder var(family, size);                                                 \
    if (!var.f) {                                                                 \
        GTEST_SKIP() << "fontconfig has no " << family;                           \
    }

TEST(FreeType, DejaVuSansMeasuresSensibly) {
    REQUIRE_FONT(f, "DejaVu Sans", 16);
    EXPECT_STREQ(f.f->charset, "UTF-8");
    EXPECT_NE(f.f->mbc_devfont, nullptr);
    EXPECT_EQ(f.f->size, 16);
    FONTMETRICS m{};
    GetFontMetrics(f, &m);
    EXPECT_GE(m.font_height, 16);
    EXPECT_LE(m.font_height, 24);
    EXPECT_EQ(m.font_height, m.ascent + m.descent);
    EXPECT_GT(m.ascent, m.descent);
    EXPECT_GT(m.ave_width, 4);
    EXPECT_GE(m.max_width, m.ave_width);
    EXPECT_LT(measure(f, "iiii").width, measure(f, "WWWW").width);
    EXPECT_EQ(measure(f, "\t").width, 8 * m.ave_width);
    EXPECT_EQ(measure(f, "a\n").width, measure(f, "a").width);
    int e_acute = measure(f, "\xC3\xA9").width;  // U+00E9 from the small table
    EXPECT_GT(e_acute, 0);
    EXPECT_EQ(e_acute, measure(f, "e").width);
    EXPECT_GT(measure(f, "\xE2\x82\xAC").width, 0);  // U+20AC through the cache
    EXPECT_EQ(measure(f, "\xE2\x82\xAC").width, measure(f, "\xE2\x82\xAC").width);
    EXPECT_GT(measure(f, "\xFF").width, 0);  // an invalid byte has a width
    EXPECT_EQ(GetFirstMCharLen(f, "\xE4\xB8\xAD", 3), 3);
    EXPECT_TRUE(tvk_font_registry_check());
}

TEST(FreeType, MonoHasOneAdvanceForAscii) {
    REQUIRE_FONT(f, "DejaVu Sans Mono", 14);
    int w = measure(f, "i").width;
    EXPECT_GT(w, 0);
    for (char ch = ' '; ch < 0x7F; ++ch) ASSERT_EQ(measure(f, std::string(1, ch)).width, w) << ch;
    FONTMETRICS m{};
    GetFontMetrics(f, &m);
    EXPECT_EQ(m.ave_width, w);
}

TEST(FreeType, CjkFontMeasuresIdeographsWide) {
    REQUIRE_FONT(f, "WenQuanYi Micro Hei", 16);
    int han = measure(f, "\xE4\xB8\xAD").width;
    EXPECT_GE(han, 14);
    EXPECT_LE(han, 18);
    EXPECT_LT(measure(f, "i").width, han);
    std::string line;
    for (int i = 0; i < 50; ++i) line += "\xE4\xB8\xAD\xE6\x96\x87";
    EXPECT_EQ(measure(f, line).width, 50 * measure(f, "\xE4\xB8\xAD\xE6\x96\x87").width);
    EXPECT_TRUE(tvk_font_registry_check());
}

// Measuring answers advances from tables and caches (the small table, pages
// by code point, glyph indexes shared by the characters a face lacks): each
// must give what FreeType gives per character, on the first ask and the next,
// alone and inside a text.
TEST(FreeType, CachedAdvancesAreFreeTypesOwn) {
    for (int size : {11, 16, 23}) {
        REQUIRE_FONT(f, "DejaVu Sans", size);
        DirectFace direct("DejaVu Sans", size);
        ASSERT_TRUE(direct.ok());
        // The characters the face has and that are measured without shaping
        // (the others: test_tolvik_shaping.cpp).
        std::vector<uint32_t> cps, has = direct.code_points();
        auto in_face = [&](uint32_t cp) { return std::binary_search(has.begin(), has.end(), cp); };
        for (uint32_t cp = 0x20; cp < 0x3000; ++cp)
            if (cp != 0x7F && in_face(cp) && !tvk_cp_shaped(cp)) cps.push_back(cp);
        for (uint32_t cp : {0xFB01u, 0xFFFDu}) cps.push_back(cp);
        std::string text;
        long long sum = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (uint32_t cp : cps) {
                int want = direct.advance(cp);
                ASSERT_EQ(measure(f, utf8_of(cp)).width, want) << "U+" << std::hex << cp << " size " << std::dec << size;
                if (pass == 0) {
                    text += utf8_of(cp);
                    sum += want;
                }
            }
        EXPECT_EQ(measure(f, text).width, sum);
        EXPECT_TRUE(tvk_font_registry_check());
    }
}

TEST(FreeType, SameFamilyAndSizeShareOneFace) {
    REQUIRE_FONT(a, "DejaVu Sans", 16);
    FontHolder b("dejavu sans", 16), c("DejaVu Sans", 20);
    ASSERT_TRUE(b.f && c.f);
    EXPECT_EQ(a.f->impl, b.f->impl);
    EXPECT_NE(a.f->impl, c.f->impl);
    EXPECT_EQ(a.f->impl->refs, 2);
    EXPECT_TRUE(tvk_font_registry_check());
    FONTMETRICS ma{}, mc{};
    GetFontMetrics(a, &ma);
    GetFontMetrics(c, &mc);
    EXPECT_GT(mc.font_height, ma.font_height);
}

TEST(FreeType, DrawsAntiAliasedInk) {
    REQUIRE_FONT(f, "DejaVu Sans", 16);
    Canvas c(120, 24, 0xFFFFFF);
    c.dc.bk_mode = HBM_TRANSPARENT;
    int w = tvk_font_draw(f, &c.dc, 2, 2, "Hello, gyp", 10);
    EXPECT_EQ(w, measure(f, "Hello, gyp").width);
    int black = c.count(0x000000), white = c.count(0xFFFFFF);
    int grey = 120 * 24 - black - white;
    EXPECT_GT(black, 20);
    EXPECT_GT(grey, 20);  // anti-aliased edges
    // Ink stays within the line box and the drawn width (a pixel of slack for bearings).
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 120; ++x)
            if (c.at(x, y) != 0xFFFFFF) {
                ASSERT_GE(y, 2);
                ASSERT_LT(x, 2 + w + 1);
            }
    EXPECT_TRUE(tvk_font_registry_check());
}

// Every character a FreeType font can draw keeps its ink inside its row (the
// ascent over the descent), so that rows drawn one below the other never
// paint over each other's ink. Checked glyph by glyph with FreeType itself,
// where the rows must also be no taller than the face and its glyphs need,
// and on the pixels the host draws, a line of characters at a time, with a
// character the face lacks and an invalid byte among them.
void check_ink_inside_rows(const char* family, int size) {
    SCOPED_TRACE(std::string(family) + " at " + std::to_string(size));
    FontHolder f(family, size);
    DirectFace direct(family, size);
    ASSERT_TRUE(f.f && direct.ok());
    FONTMETRICS m{};
    GetFontMetrics(f, &m);
    std::vector<uint32_t> cps = direct.code_points();
    ASSERT_GT(cps.size(), 1000u);
    cps.push_back(0x10FFFF);  // in no face: drawn as the face's glyph 0
    InkExtremes e = ink_extremes(direct, cps);
    EXPECT_LE(e.above, m.ascent) << "U+" << std::hex << e.highest;
    EXPECT_LE(e.below, m.descent) << "U+" << std::hex << e.deepest;
    EXPECT_EQ(m.ascent, std::max(direct.ascender(), e.above));
    EXPECT_EQ(m.descent, std::max(direct.descender(), e.below));

    const int h = m.font_height, width = 4096, left = 2 * size;
    Canvas c(width, 3 * h, 0xFFFFFF);
    c.dc.bk_mode = HBM_TRANSPARENT;
    std::string line;
    std::vector<std::pair<int, uint32_t>> cells;  // where each character of the line starts
    int x = left, lines = 0;
    auto flush = [&] {
        if (line.empty()) return;
        tvk_font_draw(f, &c.dc, left, h, line.data(), (int)line.size());
        ++lines;
        for (int y = 0; y < 3 * h; y += (y == h - 1 ? h + 1 : 1))
            for (int px = 0; px < width; ++px)
                if (c.at(px, y) != 0xFFFFFF) {
                    uint32_t cp = 0;
                    for (auto& [at, which] : cells)
                        if (at <= px) cp = which;
                    ADD_FAILURE() << "ink at row " << y - h << " of a row of " << h << ", x " << px << ", near U+"
                                  << std::hex << cp;
                    y = 3 * h;
                    break;
                }
        std::fill(c.surface.pixels.begin(), c.surface.pixels.end(), 0xFFFFFF);
        line.clear();
        cells.clear();
        x = left;
    };
    const uint32_t kInvalidByte = 0xFFFFFFFF;  // no code point: the byte 0xFF, which starts no character
    cps.push_back(kInvalidByte);
    for (uint32_t cp : cps) {
        std::string s = cp == kInvalidByte ? std::string("\xFF") : utf8_of(cp);
        int adv = measure(f, s).width;
        if (x + adv + left > width) flush();
        cells.push_back({x, cp});
        line += s;
        x += adv;
    }
    flush();
    EXPECT_GT(lines, 0);
}

TEST(FreeType, EveryGlyphsInkStaysInsideItsRow) {
    // The families at the sizes the demo and the tests use.
    const std::pair<const char*, std::vector<int>> fonts[] = {
        {"DejaVu Sans", {13, 14, 16}}, {"DejaVu Sans Mono", {14, 16}}, {"WenQuanYi Micro Hei", {16}}};
    for (auto& [family, sizes] : fonts) {
        REQUIRE_FONT(probe, family, 16);
        for (int size : sizes) check_ink_inside_rows(family, size);
    }
}

// The same at every size from 8 to 40, with the long tests (TE_LONG_TESTS=1, ctest -L long).
TEST(FreeType, EveryGlyphsInkStaysInsideItsRowAtEverySize) {
    if (!getenv("TE_LONG_TESTS")) GTEST_SKIP() << "set TE_LONG_TESTS=1 (ctest -L long)";
    for (const char* family : {"DejaVu Sans", "DejaVu Sans Mono", "WenQuanYi Micro Hei"}) {
        REQUIRE_FONT(probe, family, 16);
        for (int size = 8; size <= 40; ++size) check_ink_inside_rows(family, size);
    }
}

TEST(FreeType, AllocationFailuresLeaveNoLeakNoBrokenFont) {
    FontHolder probe("DejaVu Sans Mono", 13);
    if (!probe.f) GTEST_SKIP() << "fontconfig has no DejaVu Sans Mono";
    DestroyLogFont(probe.f);
    probe.f = nullptr;
    int before = tvk_font_live_count();
    tvkTestResetAllocationCount();
    PLOGFONT whole = CreateLogFontByName("DejaVu Sans Mono", 13);
    long allocations = tvkTestAllocationCount();
    ASSERT_NE(whole, nullptr);
    int want = measure(whole, "abc").width;
    DestroyLogFont(whole);
    // Every allocation of the creation fails once: a font comes out whole or not at all.
    for (long n = 1; n <= allocations; ++n) {
        tvkTestFailAllocation(n);
        PLOGFONT f = CreateLogFontByName("DejaVu Sans Mono", 13);
        tvkTestFailAllocation(0);
        ASSERT_TRUE(tvk_font_registry_check()) << "failing allocation " << n;
        if (!f) continue;
        EXPECT_EQ(measure(f, "abc").width, want) << "failing allocation " << n;
        DestroyLogFont(f);
    }
    EXPECT_EQ(tvk_font_live_count(), before);
    // Caches under failure: measuring and drawing still work, uncached.
    FontHolder g("DejaVu Sans Mono", 13);
    ASSERT_NE(g.f, nullptr);
    Canvas c(200, 20, 0xFFFFFF);
    for (long n = 1; n < 40; ++n) {
        tvkTestFailAllocation(n);
        measure(g, "\xE2\x82\xAC\xE2\x86\x92\xCE\xA9");
        tvk_font_draw(g, &c.dc, 0, 0, "x\xE2\x82\xAC\xE2\x86\x92", 7);
        tvkTestFailAllocation(0);
        ASSERT_TRUE(tvk_font_registry_check()) << n;
    }
}

// --- through device contexts -------------------------------------------------------------

const char* kFontWin = "tvkfont-test-win";

class FontDC : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASS wc{};
        wc.spClassName = kFontWin;
        wc.iBkColor = 0x808080;
        wc.WinProc = __tvk_def_proc[2];
        AddNewControlClass(&wc);
    }
    void SetUp() override { tvkResetHost(); }
    void TearDown() override { tvkResetHost(); }
    static HWND top(int w, int h) { return CreateWindowEx(kFontWin, "", HWS_VISIBLE, 0, 1, 0, 0, w, h, 0, 0); }
    // Paints the client area grey, as the tests expect to find it.
    static void clear(HWND hwnd, gal_pixel c = 0x808080) {
        HDC hdc = GetClientDC(hwnd);
        SetDCAttr(hdc, HDCA_BRUSHCOLOR, c);
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillBox(hdc, 0, 0, rc.right, rc.bottom);
        ReleaseDC(hdc);
    }
    static std::vector<std::string> art(HWND hwnd, int x0, int y0, int w, int h, gal_pixel ink, gal_pixel paper) {
        std::vector<std::string> rows;
        for (int y = y0; y < y0 + h; ++y) {
            std::string r;
            for (int x = x0; x < x0 + w; ++x) {
                gal_pixel p = tvkGetClientPixel(hwnd, x, y);
                r += p == ink ? '#' : p == paper ? '.' : '?';
            }
            rows.push_back(r);
        }
        return rows;
    }
};

TEST_F(FontDC, CurrentFontIsTheWindowFontAndSelectable) {
    HWND h = top(100, 40);
    ASSERT_NE(h, 0u);
    HDC hdc = GetClientDC(h);
    EXPECT_EQ(GetCurFont(hdc), GetSystemFont());
    FontHolder gbk("test-gbk");
    EXPECT_EQ(SelectFont(hdc, gbk), GetSystemFont());
    EXPECT_EQ(GetCurFont(hdc), gbk.f);
    EXPECT_EQ(SelectFont(hdc, nullptr), nullptr);  // refused, nothing changes
    EXPECT_EQ(GetCurFont(hdc), gbk.f);
    ReleaseDC(hdc);
    EXPECT_EQ(GetCurFont(hdc), nullptr);  // released
    EXPECT_EQ(SelectFont(hdc, gbk), nullptr);
    EXPECT_EQ(GetCurFont(HDC_INVALID), nullptr);
    SetWindowFont(h, gbk);
    hdc = GetClientDC(h);
    EXPECT_EQ(GetCurFont(hdc), gbk.f);
    EXPECT_EQ(GetFirstMCharLen(GetCurFont(hdc), "\xD6\xD0", 2), 2);
    ReleaseDC(hdc);
    SetWindowFont(h, nullptr);
}

TEST_F(FontDC, ExtentThroughTheContext) {
    HWND h = top(100, 40);
    HDC hdc = GetClientDC(h);
    FontHolder utf8("test-utf8");
    SelectFont(hdc, utf8);
    int fit = -1;
    SIZE sz{-1, -1};
    std::string s = "a\xE4\xB8\xAD\tb";
    EXPECT_EQ(GetTabbedTextExtentPoint(hdc, s.data(), (int)s.size(), 0, &fit, nullptr, nullptr, &sz), 6);
    EXPECT_EQ(fit, 4);
    EXPECT_EQ(sz.cx, 72);
    EXPECT_EQ(sz.cy, 16);
    EXPECT_EQ(GetTabbedTextExtentPoint(hdc, s.data(), (int)s.size(), 30, &fit, nullptr, nullptr, &sz), 4);
    EXPECT_EQ(fit, 2);
    EXPECT_EQ(sz.cx, 24);
    // Empty and null text: nothing fits, the height is still the font's.
    for (const char* t : {"", static_cast<const char*>(nullptr)}) {
        fit = -1;
        sz = SIZE{-1, -1};
        EXPECT_EQ(GetTabbedTextExtentPoint(hdc, t, 0, 0, &fit, nullptr, nullptr, &sz), 0);
        EXPECT_EQ(fit, 0);
        EXPECT_EQ(sz.cx, 0);
        EXPECT_EQ(sz.cy, 16);
    }
    EXPECT_EQ(GetTabbedTextExtentPoint(hdc, "ab", 2, 0, nullptr, nullptr, nullptr, nullptr), 2);
    int pos[3] = {-1, -1, -1}, dx[3] = {-1, -1, -1};
    EXPECT_EQ(GetTabbedTextExtentPoint(hdc, "a\xC3\xA9", 3, 0, &fit, pos, dx, &sz), 3);
    EXPECT_EQ(pos[1], 1);
    EXPECT_EQ(dx[1], 8);
    ReleaseDC(hdc);
    // A dead context answers 0 and clears the outputs.
    fit = 5;
    sz = SIZE{5, 5};
    EXPECT_EQ(GetTabbedTextExtentPoint(hdc, "ab", 2, 0, &fit, nullptr, nullptr, &sz), 0);
    EXPECT_EQ(fit, 0);
    EXPECT_EQ(sz.cx, 0);
    EXPECT_EQ(sz.cy, 0);
    EXPECT_EQ(TabbedTextOutLen(hdc, 0, 0, "ab", 2), 0);
}

TEST_F(FontDC, OpaqueAndTransparentOutputInTheWindow) {
    HWND h = top(60, 40);
    clear(h);
    HDC hdc = GetClientDC(h);
    SetDCAttr(hdc, HDCA_TEXTCOLOR, 0x000000);
    SetDCAttr(hdc, HDCA_BKCOLOR, 0xFFFFFF);
    SetDCAttr(hdc, HDCA_BKMODE, HBM_OPAQUE);
    EXPECT_EQ(TabbedTextOutLen(hdc, 2, 1, "A ", 2), 16);
    SetDCAttr(hdc, HDCA_BKMODE, HBM_TRANSPARENT);
    SetDCAttr(hdc, HDCA_TEXTCOLOR, 0x00FF00);
    EXPECT_EQ(TabbedTextOutLen(hdc, 30, 20, "A", 1), 8);
    ReleaseDC(hdc);
    EXPECT_EQ(art(h, 2, 1, 8, 16, 0x000000, 0xFFFFFF), kGlyphA);
    EXPECT_EQ(art(h, 10, 1, 8, 16, 0x000000, 0xFFFFFF), std::vector<std::string>(16, "........"));
    EXPECT_EQ(tvkGetClientPixel(h, 1, 1), 0x808080u);
    EXPECT_EQ(tvkGetClientPixel(h, 18, 1), 0x808080u);
    EXPECT_EQ(tvkGetClientPixel(h, 2, 17), 0x808080u);
    EXPECT_EQ(art(h, 30, 20, 8, 16, 0x00FF00, 0x808080), kGlyphA);
}

TEST_F(FontDC, ChildDrawsAtItsOffsetClippedToItsClientArea) {
    HWND h = top(80, 40);
    HWND c = CreateWindowEx(kFontWin, "", HWS_VISIBLE | HWS_CHILD, 0, 2, 10, 5, 12, 20, h, 0);
    ASSERT_NE(c, 0u);
    clear(h);
    HDC hdc = GetClientDC(c);
    SetDCAttr(hdc, HDCA_BKCOLOR, 0xFFFFFF);
    SetDCAttr(hdc, HDCA_BKMODE, HBM_OPAQUE);
    EXPECT_EQ(TabbedTextOutLen(hdc, 0, 0, "AAAA", 4), 32);  // wider than the child
    ReleaseDC(hdc);
    RECT rc;
    GetClientRect(c, &rc);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            bool inside = x >= 10 && x < 10 + rc.right && y >= 5 && y < 5 + 16;
            gal_pixel p = tvkGetClientPixel(h, x, y);
            if (!inside) {
                ASSERT_EQ(p, 0x808080u) << x << "," << y;
            } else {
                ASSERT_TRUE(p == 0xFFFFFFu || p == 0u) << x << "," << y;
            }
        }
    EXPECT_EQ(art(h, 10, 5, 8, 16, 0, 0xFFFFFF), kGlyphA);
}

// A picture of every font for a person to look at: written next to the build
// (TE_BINARY_DIR) as font-sample.png.
TEST_F(FontDC, SamplePicture) {
    HWND h = top(560, 230);
    clear(h, 0xFAFAF5);
    HDC hdc = GetClientDC(h);
    struct Line {
        const char* font;
        int size;
        const char* text;
        int mode;
        gal_pixel color;
    };
    const Line lines[] = {
        {"test", 16, "test: Hello, world!\tISO-8859-1 \xE9", HBM_OPAQUE, 0x000000},
        {"test-utf8", 16, "test-utf8: \xE4\xB8\xAD\xE6\x96\x87 caf\xC3\xA9 \xFF", HBM_TRANSPARENT, 0x0000C0},
        {"test-gbk", 16, "test-gbk: \xD6\xD0\xCE\xC4 \x80", HBM_OPAQUE, 0x006000},
        {"DejaVu Sans", 16, "DejaVu Sans: The quick brown fox jumps, caf\xC3\xA9 \xE2\x82\xAC", HBM_TRANSPARENT,
         0x101010},
        {"DejaVu Sans Mono", 14, "Mono:\tint main() { return 0; }", HBM_OPAQUE, 0x101010},
        {"WenQuanYi Micro Hei", 16,
         "WenQuanYi: \xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95 \xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C"
         "\xE4\xB8\x96\xE7\x95\x8C Latin",
         HBM_TRANSPARENT, 0x800000},
        {"DejaVu Sans", 26, "DejaVu 26: Wg\xC3\x85 \xE2\x86\x92", HBM_TRANSPARENT, 0x202080},
    };
    SetDCAttr(hdc, HDCA_BKCOLOR, 0xFFFFC0);
    int y = 4, drawn = 0;
    for (const Line& l : lines) {
        FontHolder f(l.font, l.size);
        if (!f.f) continue;
        PLOGFONT old = SelectFont(hdc, f);
        SetDCAttr(hdc, HDCA_BKMODE, (DWORD)l.mode);
        SetDCAttr(hdc, HDCA_TEXTCOLOR, l.color);
        SIZE sz{};
        GetTabbedTextExtentPoint(hdc, l.text, (int)strlen(l.text), 0, nullptr, nullptr, nullptr, &sz);
        EXPECT_EQ(TabbedTextOutLen(hdc, 6, y, l.text, (int)strlen(l.text)), sz.cx) << l.font;
        y += sz.cy + 8;
        ++drawn;
        SelectFont(hdc, old);
    }
    ReleaseDC(hdc);
    EXPECT_GE(drawn, 3);
    const char* dir = getenv("TE_BINARY_DIR");
    std::string path = std::string(dir ? dir : ".") + "/font-sample.png";
    ASSERT_TRUE(tvkSaveWindowPNG(h, path.c_str(), FALSE)) << path;
    FILE* fp = fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    unsigned char sig[8] = {};
    EXPECT_EQ(fread(sig, 1, 8, fp), 8u);
    fclose(fp);
    EXPECT_EQ(memcmp(sig, "\x89PNG\r\n\x1A\n", 8), 0);
}

}  // namespace
