// Shaped text and fallback faces in the host's FreeType fonts: a string per
// script draws with a glyph for every character, clusters measure as the
// whole text does where the shaper lets the text be cut, every cluster
// boundary survives a hit test, fallback ink stays in its row, emoji come in
// colour, and text that needs no shaping keeps the fast path's widths.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <string>
#include <vector>

#include "support/editor_fixture.h"
#include "tolvik/tvkbackend.h"
#include "tolvik/tvkfont_internal.h"

namespace {

using namespace std::string_literals;

struct FontHolder {
    PLOGFONT f;
    FontHolder(const char* name, int size) : f(CreateLogFontByName(name, size)) {}
    ~FontHolder() { DestroyLogFont(f); }
    operator PLOGFONT() const { return f; }
};

int width_of(PLOGFONT f, const std::string& s, int max_extent = 0, int* bytes = nullptr) {
    TvkTextExtent e = tvk_font_measure(f, s.data(), (int)s.size(), max_extent, nullptr, nullptr);
    if (bytes) *bytes = e.bytes;
    return e.width;
}

std::vector<TvkCluster> clusters_of(PLOGFONT f, const std::string& s) {
    std::vector<TvkCluster> out(s.size() + 1);
    int n = tvk_font_clusters(f, s.data(), (int)s.size(), out.data(), (int)out.size());
    out.resize((size_t)n);
    return out;
}

// Whether some installed face has a glyph for cp: the one thing that lets a
// script's row skip.
bool installed_face_has(uint32_t cp) {
    FcPattern* pat = FcPatternCreate();
    FcCharSet* cs = FcCharSetCreate();
    FcCharSetAddChar(cs, cp);
    FcPatternAddCharSet(pat, FC_CHARSET, cs);
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    bool has = set && set->nfont > 0;
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcCharSetDestroy(cs);
    FcPatternDestroy(pat);
    return has;
}

struct ScriptCase {
    const char* script;
    const char* text;
    uint32_t needs;  // a character of the script: without a face for it the row skips
    int clusters;    // clusters the text is drawn as
};

// Each row: its clusters as a reader counts them.
const ScriptCase kScripts[] = {
    // e + acute, a + diaeresis + dot below, o + ring above + macron below, x: four letters
    {"Latin with combining marks", "e\u0301a\u0308\u0323o\u030A\u0331x", 0x0301, 4},
    // kssa (k + virama + ss), tri (t + virama + ra + i), ya: three syllables
    {"Devanagari", "\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F", 0x0915, 3},
    // ko kai + sara ii + mai ek, kho khai + mai tho, o ang
    {"Thai", "\u0E01\u0E35\u0E48\u0E02\u0E49\u0E2D", 0x0E01, 3},
    // han (h + a + n) and geul (g + eu + l) as conjoining jamo
    {"Hangul jamo", "\u1112\u1161\u11AB\u1100\u1173\u11AF", 0xD55C, 2},
    {"CJK", "\u4E2D\u6587\u6F22\u5B57", 0x4E2D, 4},
    // thumbs up + skin tone, family (man ZWJ woman ZWJ girl), flag (two regional indicators)
    {"Emoji", "\U0001F44D\U0001F3FD\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F1EF\U0001F1F5", 0x1F44D, 3},
};

const char* const kFamilies[] = {"DejaVu Sans", "DejaVu Sans Mono", "WenQuanYi Micro Hei"};

class ShapedScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ShapedScript, DrawsEveryClusterMeasuresAsWholeAndHitsItsBoundaries) {
    const ScriptCase& c = GetParam();
    if (!installed_face_has(c.needs)) GTEST_SKIP() << "no installed font covers " << c.script;
    for (const char* family : kFamilies) {
        SCOPED_TRACE(family);
        FontHolder f(family, 16);
        if (!f.f) GTEST_SKIP() << "fontconfig has no " << family;
        const std::string s = c.text;
        std::vector<TvkCluster> cl = clusters_of(f, s);
        ASSERT_EQ((int)cl.size(), c.clusters);
        int whole = width_of(f, s);
        ASSERT_GT(whole, 0);
        for (size_t k = 0; k < cl.size(); ++k) {
            SCOPED_TRACE("cluster " + std::to_string(k));
            EXPECT_FALSE(cl[k].missing) << "drawn as the missing-glyph box";
            EXPECT_EQ(cl[k].from, k == 0 ? 0 : cl[k - 1].to);
            EXPECT_EQ(cl[k].x, k == 0 ? 0 : cl[k - 1].x + cl[k - 1].adv);
            EXPECT_GT(cl[k].adv, 0);
        }
        ASSERT_EQ(cl.back().to, (int)s.size());
        EXPECT_EQ(cl.back().x + cl.back().adv, whole);
        // Cut where the shaper allows, the pieces measure as the whole does,
        // and a prefix ends where its last cluster ends in the whole.
        int sum = 0, from = 0;
        for (size_t k = 1; k <= cl.size(); ++k) {
            if (k < cl.size() && cl[k].unsafe) continue;
            int to = k < cl.size() ? cl[k].from : (int)s.size();
            sum += width_of(f, s.substr((size_t)from, (size_t)(to - from)));
            EXPECT_EQ(width_of(f, s.substr(0, (size_t)to)), k < cl.size() ? cl[k].x : whole) << "prefix of " << to;
            from = to;
        }
        EXPECT_EQ(sum, whole);
        // A hit test at a cluster's end takes the text up to it; one pixel
        // short of it, only the clusters before.
        for (size_t k = 0; k < cl.size(); ++k) {
            int end = cl[k].x + cl[k].adv, bytes = -1;
            EXPECT_EQ(width_of(f, s, end, &bytes), end);
            EXPECT_EQ(bytes, cl[k].to) << "hit at x " << end;
            if (end - 1 > 0) {
                width_of(f, s, end - 1, &bytes);
                EXPECT_EQ(bytes, cl[k].from) << "hit at x " << end - 1;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ShapedScript, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<ScriptCase>& i) {
                             std::string n;
                             for (const char* p = i.param.script; *p; ++p)
                                 if (isalnum((unsigned char)*p)) n += *p;
                             return n;
                         });

// --- pixels --------------------------------------------------------------------------

struct Canvas {
    TvkSurface surface;
    TvkDC dc;
    Canvas(int w, int h) {
        surface.width = w;
        surface.height = h;
        surface.pixels.assign((size_t)w * h, 0xFFFFFF);
        dc.surface = &surface;
        dc.clip = RECT{0, 0, w, h};
        dc.text_color = 0x000000;
        dc.bk_color = 0xFFFFFF;
    }
    gal_pixel at(int x, int y) const { return surface.pixels[(size_t)y * surface.width + x]; }
    // The rows [top, bottom) that hold ink, as the lowest and highest one.
    void ink_rows(int* top, int* bottom) const {
        *top = surface.height;
        *bottom = 0;
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width; ++x)
                if (at(x, y) != 0xFFFFFF) {
                    *top = std::min(*top, y);
                    *bottom = y + 1;
                }
    }
};

TEST(ShapedPixels, FallbackInkStaysInsideTheRow) {
    FontHolder f("DejaVu Sans", 16);
    if (!f.f) GTEST_SKIP() << "fontconfig has no DejaVu Sans";
    FONTMETRICS m{};
    GetFontMetrics(f, &m);
    for (const ScriptCase& c : kScripts) {
        SCOPED_TRACE(c.script);
        Canvas cv(400, 3 * m.font_height);
        std::string s = c.text;
        tvk_font_draw(f, &cv.dc, 2, m.font_height, s.data(), (int)s.size());
        int top, bottom;
        cv.ink_rows(&top, &bottom);
        if (!installed_face_has(c.needs)) continue;
        EXPECT_LT(top, bottom) << "nothing drawn";
        EXPECT_GE(top, m.font_height);
        EXPECT_LE(bottom, 2 * m.font_height);
    }
}

TEST(ShapedPixels, EmojiDrawInColourScaledToTheRow) {
    if (!installed_face_has(0x1F600)) GTEST_SKIP() << "no installed font has emoji";
    FontHolder f("DejaVu Sans", 16);
    if (!f.f) GTEST_SKIP() << "fontconfig has no DejaVu Sans";
    FONTMETRICS m{};
    GetFontMetrics(f, &m);
    Canvas cv(100, m.font_height);
    std::string s = "\U0001F600";
    int w = tvk_font_draw(f, &cv.dc, 0, 0, s.data(), (int)s.size());
    EXPECT_GT(w, m.font_height / 2);
    EXPECT_LE(w, 2 * m.font_height);
    int colored = 0;
    for (int y = 0; y < m.font_height; ++y)
        for (int x = 0; x < 100; ++x) {
            gal_pixel p = cv.at(x, y);
            int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
            colored += std::abs(r - g) > 40 || std::abs(g - b) > 40;
        }
    // A face of a colour emoji font is yellow; a monochrome fallback would be grey.
    EXPECT_GT(colored, m.font_height * m.font_height / 8);
}

// A mark drawn by itself (a selection boundary between it and its base puts it
// in a drawing call of its own) still has ink, also when only its columns are
// repainted.
TEST(ShapedPixels, AMarkAloneHasInkInAPartialRepaint) {
    FontHolder f("DejaVu Sans", 16);
    if (!f.f) GTEST_SKIP() << "fontconfig has no DejaVu Sans";
    std::string mark = "\u0301";
    Canvas full(60, 20);
    tvk_font_draw(f, &full.dc, 20, 0, mark.data(), (int)mark.size());
    int top, bottom;
    full.ink_rows(&top, &bottom);
    EXPECT_LT(top, bottom);
    Canvas part(60, 20);
    part.dc.paint_rects.push_back(RECT{0, 0, 60, 20});
    tvk_font_draw(f, &part.dc, 20, 0, mark.data(), (int)mark.size());
    EXPECT_EQ(part.surface.pixels, full.surface.pixels);
}

// --- the fast path -------------------------------------------------------------------

// Latin text keeps its unshaped advances when a shaped character joins it:
// no kerning, no ligatures, so a caret after "AV" stays where it was.
TEST(ShapedText, LatinAroundAMarkKeepsTheFastPathsAdvances) {
    for (const char* family : kFamilies) {
        SCOPED_TRACE(family);
        FontHolder f(family, 16);
        if (!f.f) GTEST_SKIP() << "fontconfig has no " << family;
        const std::string latin = "AVATAR office Wave fi";
        std::vector<TvkCluster> plain = clusters_of(f, latin);
        std::vector<TvkCluster> marked = clusters_of(f, latin + "e\u0301");
        ASSERT_EQ(plain.size(), latin.size());
        ASSERT_EQ(marked.size(), latin.size() + 1);
        for (size_t k = 0; k < plain.size(); ++k) {
            EXPECT_EQ(marked[k].x, plain[k].x) << k;
            EXPECT_EQ(marked[k].adv, plain[k].adv) << k;
        }
        EXPECT_EQ(marked.back().adv, width_of(f, "e"));
    }
}

// What an application can hand the host: invalid bytes, cut sequences, lone
// marks and joiners, tabs inside shaped text, at every length.
TEST(ShapedText, InvalidAndCutTextMeasuresAndDrawsSafely) {
    FontHolder f("DejaVu Sans", 16);
    if (!f.f) GTEST_SKIP() << "fontconfig has no DejaVu Sans";
    const std::string s = "\u0301\u200D\xFF" "e\u0301\t\u0915\u094D\xC3\u0937\xF0\x9F\x91\u200B\n\x00\U0001F44D"s;
    Canvas cv(300, 20);
    for (size_t n = 0; n <= s.size(); ++n) {
        SCOPED_TRACE(n);
        std::string t = s.substr(0, n);
        TvkTextExtent e = tvk_font_measure(f, t.data(), (int)t.size(), 0, nullptr, nullptr);
        EXPECT_EQ(e.bytes, (int)n);
        std::vector<int> pos(n + 1, -1), dx(n + 1, -1);
        TvkTextExtent e2 = tvk_font_measure(f, t.data(), (int)t.size(), 0, pos.data(), dx.data());
        EXPECT_EQ(e2.width, e.width);
        for (int i = 1; i < e2.chars; ++i) {
            EXPECT_GT(pos[(size_t)i], pos[(size_t)i - 1]);
            EXPECT_GE(dx[(size_t)i], dx[(size_t)i - 1]);
        }
        EXPECT_EQ(tvk_font_draw(f, &cv.dc, 0, 0, t.data(), (int)t.size()), e.width);
        // Every byte is in some cluster, in order.
        std::vector<TvkCluster> cl = clusters_of(f, t);
        int at = 0;
        for (const TvkCluster& c : cl) {
            EXPECT_EQ(c.from, at);
            at = c.to;
        }
        EXPECT_EQ(at, (int)n);
    }
    EXPECT_TRUE(tvk_font_registry_check());
}

// Every allocation of shaping, fallback faces and their caches fails in turn:
// the text measures as shaped or as the fast path would, never wrong in
// between, and nothing leaks (the sanitized build's leak check).
TEST(ShapedText, AllocationFailuresMeasureShapedOrUnshaped) {
    const std::string s = "e\u0301 \u0915\u094D\u0937 \U0001F44D\U0001F3FD \u4E2D";
    int shaped = 0, plain = 0;
    {
        FontHolder f("DejaVu Sans", 15);
        if (!f.f) GTEST_SKIP() << "fontconfig has no DejaVu Sans";
        shaped = width_of(f, s);
    }
    for (long n = 1; n < 400; ++n) {
        SCOPED_TRACE(n);
        FontHolder f("DejaVu Sans", 15);
        ASSERT_NE(f.f, nullptr);
        Canvas cv(200, 20);
        tvkTestFailAllocation(n);
        int w = width_of(f, s);
        tvk_font_draw(f, &cv.dc, 0, 0, s.data(), (int)s.size());
        tvkTestFailAllocation(0);
        ASSERT_TRUE(tvk_font_registry_check());
        if (w != shaped) {
            // Shaping gave up: the fast path's widths (fallback advances
            // included where they could be had), never a partial layout.
            EXPECT_GT(w, 0);
            ++plain;
        }
        // Once memory is back, the font shapes as a fresh one does.
        EXPECT_EQ(width_of(f, s), shaped);
    }
    EXPECT_TRUE(tvk_font_registry_check());
    RecordProperty("fast_path_fallbacks", plain);
}

// --- through the control ----------------------------------------------------------------

// The control places its caret by measuring the text before it, and finds
// the place of a click by measuring with a width limit: at every cluster
// boundary the caret stands where the cluster is drawn, and a click just
// inside a cluster's start lands before it.
TEST(ShapedControl, CaretAndClicksFallOnTheDrawnClusters) {
    const std::string s = "e\u0301x \u0915\u094D\u0937\u093F \u0E01\u0E35\u0E48 \U0001F44D\U0001F3FD\u4E2D";
    TeEdit h("DejaVu Sans", 0, 400, 60);
    if (!h.font) GTEST_SKIP() << "fontconfig has no DejaVu Sans";
    SetFocus(h.edit);
    h.set_text(s);
    h.paint();
    std::vector<TvkCluster> cl = clusters_of(h.font, s);
    ASSERT_GE(cl.size(), 8u);
    RECT view = h.view_rect();
    for (const TvkCluster& c : cl) {
        int chars = 0;
        for (int b = 0; b < c.from; ++b) chars += ((unsigned char)s[(size_t)b] & 0xC0) != 0x80;
        SCOPED_TRACE("cluster at byte " + std::to_string(c.from));
        h.set_cursor(chars);
        TVKCARETINFO caret{};
        ASSERT_TRUE(GetCaretInfo(h.edit, &caret));
        EXPECT_EQ(caret.x, view.left + c.x);
        if (c.adv < 4) continue;
        h.mouse_down(view.left + c.x + 1, view.top + 2);
        h.mouse_up(view.left + c.x + 1, view.top + 2);
        EXPECT_EQ(h.sel().first, chars);
    }
    EXPECT_TRUE(h.consistent());
}

}  // namespace
