// The built-in test fonts: fixed metrics and simple glyphs without
// anti-aliasing, so tests can compare pixels exactly.
//
//   name        charset     height ascent descent ave max  widths
//   test        ISO8859-1   16     12     4       8   8    every byte 8
//   test-utf8   UTF-8       16     12     4       8   16   one-byte and invalid 8, multi-byte 16
//   test-gbk    GBK         16     12     4       8   16   single 8, double-byte 16
//
// Every size asked for gives these metrics (LOGFONT.size reports 16).
//
// A glyph in a cell of width w at (x, y): a 1-pixel frame inset by one pixel
// (columns x+1 and x+w-2, rows y+1 and y+14), and bit i of the code point set
// as the pixel (x + 2 + i % (w-4), y + 3 + 2 * (i / (w-4))). An invalid byte
// draws its byte value so, plus a bar on row y+11 across the inside. A space
// draws nothing.
#include <cstring>

#include "tvkfont_internal.h"

enum { TEST_HEIGHT = 16, TEST_ASCENT = 12, TEST_DESCENT = 4, TEST_NARROW = 8, TEST_WIDE = 16 };

static int test_wide_advance(TVKFONTIMPL*, uint32_t) { return TEST_WIDE; }

static void test_draw_glyph(TVKFONTIMPL* f, TvkDC* dc, int x, int y, uint32_t g, int cell_w, gal_pixel color) {
    if (g == ' ' || cell_w < 6) return;
    int h = f->metrics.font_height;
    for (int i = 1; i < cell_w - 1; ++i) {
        tvk_dc_set_pixel(dc, x + i, y + 1, color);
        tvk_dc_set_pixel(dc, x + i, y + h - 2, color);
    }
    for (int j = 2; j < h - 2; ++j) {
        tvk_dc_set_pixel(dc, x + 1, y + j, color);
        tvk_dc_set_pixel(dc, x + cell_w - 2, y + j, color);
    }
    bool invalid = (g & TVK_GLYPH_INVALID) != 0;
    uint32_t bits = g & ~TVK_GLYPH_INVALID;
    int cols = cell_w - 4;
    for (int i = 0; i < 21 && (bits >> i); ++i)
        if ((bits >> i) & 1) tvk_dc_set_pixel(dc, x + 2 + i % cols, y + 3 + 2 * (i / cols), color);
    if (invalid)
        for (int i = 2; i < cell_w - 2; ++i) tvk_dc_set_pixel(dc, x + i, y + 11, color);
}

static const TvkGlyphOps g_test_ops = {test_wide_advance, test_draw_glyph, nullptr, nullptr, nullptr, nullptr};

static void test_init(TVKFONTIMPL* f, const char* name, TvkCharset cs) {
    memset(f, 0, sizeof *f);
    f->ops = &g_test_ops;
    f->charset = cs;
    f->direct_limit = cs == TVK_CS_ISO8859_1 ? 0x100 : 0x80;
    // In the multi-byte sets code points 0x80..0xFF come only from multi-byte characters.
    for (int c = 0; c < 256; ++c) f->narrow[c] = c < f->direct_limit ? TEST_NARROW : TEST_WIDE;
    f->narrow[0] = f->narrow[0x0A] = 0;
    tvk_font_note_printable(f);
    f->wide_fixed = TEST_WIDE;
    f->invalid_width = TEST_NARROW;
    f->metrics = {TEST_HEIGHT, TEST_ASCENT, TEST_DESCENT, cs == TVK_CS_ISO8859_1 ? TEST_NARROW : TEST_WIDE,
                  TEST_NARROW};
    f->tab_width = TVK_TAB_STOPS * TEST_NARROW;
    f->overhang = 0;
    f->size = 16;
    strncpy(f->family, name, sizeof f->family - 1);
}

TVKFONTIMPL* tvk_test_font_impl(const char* name) {
    static TVKFONTIMPL fonts[3];
    static const char* const names[3] = {"test", "test-utf8", "test-gbk"};
    static const TvkCharset sets[3] = {TVK_CS_ISO8859_1, TVK_CS_UTF8, TVK_CS_GBK};
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < 3; ++i) test_init(&fonts[i], names[i], sets[i]);
        ready = true;
    }
    if (!name) return nullptr;
    for (int i = 0; i < 3; ++i)
        if (strcmp(name, names[i]) == 0) return &fonts[i];
    return nullptr;
}
