// FreeType fonts found through fontconfig, in UTF-8.
//
// One implementation per family and pixel size owns a face and caches of
// advances and rendered glyphs. Advances of code points below 256 live in the
// font's `narrow` table, filled when the font is opened; those of the rest of
// the Basic Multilingual Plane in pages of 256 made on first use (a page
// lookup per character: CJK text uses some 80 pages, 40 KB, where a hash
// table of the same code points spread over half a megabyte and missed the
// cache on most lookups); those above it in an open-addressing hash table,
// as are rendered glyphs. Glyphs are 8-bit coverage bitmaps (light hinting,
// outlines only) blended into the surface.
//
// FreeType allocates through tvkMalloc (a custom FT_Memory), so the test
// countdown reaches it too; the library is made with the first face and
// done with the last. Whatever fails to be cached is computed again on the
// next use, never stored wrong.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <strings.h>

#include "tvkfont_ft.h"

// --- the library -------------------------------------------------------------------

static void* ft_alloc(FT_Memory, long size) { return size > 0 ? tvkMalloc((size_t)size) : nullptr; }
static void ft_free(FT_Memory, void* block) { tvkFree(block); }
static void* ft_realloc(FT_Memory, long, long size, void* block) {
    return size > 0 ? tvkRealloc(block, (size_t)size) : nullptr;
}
static FT_MemoryRec_ g_ft_memory = {nullptr, ft_alloc, ft_free, ft_realloc};
static FT_Library g_ft = nullptr;
static int g_ft_faces = 0;  // faces open in g_ft

FT_Library tvk_ft_library() {
    if (g_ft) return g_ft;
    FT_Library lib = nullptr;
    if (FT_New_Library(&g_ft_memory, &lib) != 0) return nullptr;
    FT_Add_Default_Modules(lib);
    // Adding modules fails silently when memory runs out; a library without
    // its font driver, renderer or auto-hinter would give other glyphs and
    // advances, so it is not kept.
    for (const char* m : {"sfnt", "truetype", "smooth", "autofitter"})
        if (!FT_Get_Module(lib, m)) {
            FT_Done_Library(lib);
            return nullptr;
        }
    g_ft = lib;
    return g_ft;
}

static void ft_library_unref() {
    if (g_ft_faces == 0 && g_ft) {
        FT_Done_Library(g_ft);
        g_ft = nullptr;
    }
}

// --- glyphs and advances --------------------------------------------------------------

// The advance of glyph gi in whole pixels; -1 when FreeType ran out of
// memory, 0 for a glyph that cannot be loaded otherwise.
static int ft_load_advance(FT_Face face, FT_UInt gi) {
    if (FT_Error err = FT_Load_Glyph(face, gi, LOAD_FLAGS)) return err == FT_Err_Out_Of_Memory ? -1 : 0;
    long adv = (face->glyph->advance.x + 32) >> 6;
    return adv < 0 ? 0 : adv > MAX_ADVANCE ? MAX_ADVANCE : (int)adv;
}

// The glyph of a code point, as FT_Load_Char finds it.
static FT_UInt ft_glyph_index(FT_Face face, uint32_t cp) {
    return face->charmap ? FT_Get_Char_Index(face, cp) : (FT_UInt)cp;
}

// The page of cp's advance, made (all unknown) when there is none; null when
// there is no memory for it.
static int16_t* ft_advance_page(TvkFtFont* ft, uint32_t cp) {
    int16_t*& page = ft->pages[cp / ADV_PAGE];
    if (!page) {
        page = static_cast<int16_t*>(tvkMalloc(sizeof(int16_t) * ADV_PAGE));
        if (page)
            for (int i = 0; i < ADV_PAGE; ++i) page[i] = ADV_UNKNOWN;
    }
    return page;
}

// The advance of the glyph cp maps to, in the font's face or, where that has
// none, in the fallback face that has one; -1 when FreeType ran out of memory.
static int ft_glyph_advance(TVKFONTIMPL* f, uint32_t cp) {
    TvkFtFont* ft = ft_of(f);
    FT_UInt gi = ft_glyph_index(ft->face, cp);
    if (gi == 0 && ft->face->charmap) {
        int fb = tvk_ft_fallback_for(f, cp);
        if (fb == TVK_FT_NO_MEMORY) return -1;  // the fallback's advance, or the box's, is not known yet
        if (fb > 0) return tvk_ft_face_advance(f, fb, FT_Get_Char_Index(ft->faces[fb]->face, cp));
    }
    if (int* a = ft->glyph_advances.find(gi)) return *a;
    int adv = ft_load_advance(ft->face, gi);
    if (adv >= 0) ft->glyph_advances.insert(gi, adv);  // without memory: loaded again next time
    return adv;
}

static int ft_wide_advance(TVKFONTIMPL* f, uint32_t cp) {
    TvkFtFont* ft = ft_of(f);
    if (cp < 0x10000) {
        const int16_t* page = ft->pages[cp / ADV_PAGE];
        if (page && page[cp % ADV_PAGE] != ADV_UNKNOWN) return page[cp % ADV_PAGE];
        int adv = ft_glyph_advance(f, cp);
        if (adv < 0) return f->metrics.ave_width;  // no memory now: not cached, asked again next time
        if (int16_t* made = ft_advance_page(ft, cp)) made[cp % ADV_PAGE] = (int16_t)adv;
        return adv;
    }
    if (int* a = ft->advances.find(cp)) return *a;
    int adv = ft_glyph_advance(f, cp);
    if (adv < 0) return f->metrics.ave_width;  // no memory now: not cached, asked again next time
    ft->advances.insert(cp, adv);
    return adv;
}

void tvk_ft_blend_bitmap(TvkDC* dc, int x, int y, const unsigned char* bits, int w, int h, int pitch,
                         gal_pixel color, long long row_lo, long long row_hi) {
    for (int r = 0; r < h; ++r) {
        if (y + r < row_lo || y + r >= row_hi) continue;
        for (int c = 0; c < w; ++c)
            if (int cov = bits[(long)r * pitch + c]) tvk_dc_blend_pixel(dc, x + c, y + r, color, cov);
    }
}

static void blend_bitmap(TvkDC* dc, int x, int y, const unsigned char* bits, int w, int h, int pitch,
                         gal_pixel color) {
    tvk_ft_blend_bitmap(dc, x, y, bits, w, h, pitch, color, LLONG_MIN, LLONG_MAX);
}

// Renders cp into the face's slot; null when FreeType fails.
static FT_GlyphSlot ft_render(FT_Face face, uint32_t cp) {
    if (FT_Load_Char(face, cp, LOAD_FLAGS | FT_LOAD_RENDER) != 0) return nullptr;
    FT_GlyphSlot s = face->glyph;
    if (s->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return nullptr;
    return s;
}

TvkFtGlyph* tvk_ft_glyph_copy(FT_GlyphSlot s) {
    int w = (int)s->bitmap.width, h = (int)s->bitmap.rows;
    TvkFtGlyph* g = static_cast<TvkFtGlyph*>(tvkMalloc(sizeof(TvkFtGlyph) + (size_t)w * (size_t)h));
    if (!g) return nullptr;
    *g = TvkFtGlyph{s->bitmap_left, s->bitmap_top, w, h, false};
    for (int r = 0; r < h; ++r) memcpy(g->bits + (size_t)r * (size_t)w, s->bitmap.buffer + (long)r * s->bitmap.pitch, (size_t)w);
    return g;
}

static TvkFtGlyph* ft_cache_glyph(TvkFtFont* ft, uint32_t cp, FT_GlyphSlot s) {
    if (ft->glyphs.used >= MAX_CACHED_GLYPHS) return nullptr;
    TvkFtGlyph* g = tvk_ft_glyph_copy(s);
    if (!g) return nullptr;
    if (!ft->glyphs.insert(cp, g)) {
        tvkFree(g);
        return nullptr;
    }
    return g;
}

static void ft_draw_glyph(TVKFONTIMPL* f, TvkDC* dc, int x, int y, uint32_t g, int, gal_pixel color) {
    TvkFtFont* ft = ft_of(f);
    uint32_t cp = (g & TVK_GLYPH_INVALID) ? 0xFFFD : g;
    int base = y + f->metrics.ascent;
    if (TvkFtGlyph** cached = ft->glyphs.find(cp)) {
        TvkFtGlyph* gl = *cached;
        blend_bitmap(dc, x + gl->left, base - gl->top, gl->bits, gl->w, gl->h, gl->w, color);
        return;
    }
    // A character the face has no glyph for is drawn by a fallback face that has one.
    if (ft->face->charmap && FT_Get_Char_Index(ft->face, cp) == 0)
        if (int fb = tvk_ft_fallback_for(f, cp); fb > 0) {
            FT_UInt gi = FT_Get_Char_Index(ft->faces[fb]->face, cp);
            tvk_ft_face_draw(f, dc, fb, gi, x, base, y, color);
            return;
        }
    FT_GlyphSlot s = ft_render(ft->face, cp);
    if (!s) return;
    if (TvkFtGlyph* gl = ft_cache_glyph(ft, cp, s)) {
        blend_bitmap(dc, x + gl->left, base - gl->top, gl->bits, gl->w, gl->h, gl->w, color);
        return;
    }
    // Not cached (no memory, or the cache is full): draw straight from the slot.
    blend_bitmap(dc, x + s->bitmap_left, base - s->bitmap_top, s->bitmap.buffer, (int)s->bitmap.width,
                 (int)s->bitmap.rows, s->bitmap.pitch, color);
}

static void ft_release(TVKFONTIMPL* f) {
    if (!f) return;
    if (TvkFtFont* ft = ft_of(f)) {
        tvk_ft_faces_release(ft);
        ft->glyphs.each([](uint32_t, TvkFtGlyph* g) { tvkFree(g); });
        ft->glyphs.release();
        ft->advances.release();
        ft->glyph_advances.release();
        for (int16_t* page : ft->pages) tvkFree(page);
        tvkFree(ft->path);
        if (ft->face) {
            FT_Done_Face(ft->face);
            --g_ft_faces;
        }
        tvkFree(ft);
    }
    tvkFree(f);
    ft_library_unref();
}

bool tvk_ft_covers(TVKFONTIMPL* f, uint32_t cp) {
    TvkFtFont* ft = ft_of(f);
    return !ft->face->charmap || FT_Get_Char_Index(ft->face, cp) != 0 || tvk_ft_fallback_for(f, cp) > 0;
}

static const TvkGlyphOps g_ft_ops = {ft_wide_advance, ft_draw_glyph, ft_release,
                                     tvk_ft_shape,    tvk_ft_draw_shaped, tvk_ft_covers};

// --- finding and opening a face ---------------------------------------------------------

// The file and face index fontconfig gives for the family, only when the match
// really is that family (fontconfig always answers with some font).
static bool fc_find(const char* family, char* path, size_t path_size, int* index) {
    FcPattern* pat = FcPatternCreate();
    if (!pat) return false;
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!m) return false;
    bool same = false;
    FcChar8* s = nullptr;
    for (int i = 0; !same && FcPatternGetString(m, FC_FAMILY, i, &s) == FcResultMatch; ++i)
        same = strcasecmp(reinterpret_cast<const char*>(s), family) == 0;
    FcChar8* file = nullptr;
    bool ok = same && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch &&
              strlen(reinterpret_cast<const char*>(file)) < path_size;
    if (ok) {
        strcpy(path, reinterpret_cast<const char*>(file));
        if (FcPatternGetInteger(m, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
    }
    FcPatternDestroy(m);
    return ok;
}

// --- how far the ink reaches ---------------------------------------------------------
//
// A row of text is ascent + descent tall, and whatever a glyph draws must stay
// inside it: rows are drawn one after the other, and the highlight of a
// selected row paints over any ink of the row above that reaches into it. The
// face's ascender and descender promise no such thing (accents stacked on
// capitals, marks below the line, letters with dots under them reach past
// them), so the metrics take the reach of the glyphs themselves.
//
// The outlines' bounds are read from the glyph headers of the 'glyf' table,
// without loading a glyph, for glyph 0 (drawn for characters the face lacks)
// and every glyph the character map reaches. Hinting moves edges by a pixel or
// two, so the kInkCandidates glyphs whose outlines reach highest, and as many
// whose outlines reach lowest, are rendered as drawing renders them, and their
// bitmaps give the reach. A face without a 'glyf' table takes the
// bounding box of all its glyphs and a pixel more each way.

static const int kInkCandidates = 64;

// The glyphs that reach farthest one way (font units), as a heap whose root
// is the one that reaches least; each glyph once.
struct TvkInkCandidates {
    struct Entry {
        int reach;
        FT_UInt glyph;
    };
    Entry e[kInkCandidates];
    int n = 0;

    static bool farther(const Entry& a, const Entry& b) { return a.reach > b.reach; }
    void offer(int reach, FT_UInt glyph) {
        if (n == kInkCandidates && reach <= e[0].reach) return;
        for (int i = 0; i < n; ++i)
            if (e[i].glyph == glyph) return;
        if (n == kInkCandidates) std::pop_heap(e, e + n--, farther);
        e[n++] = Entry{reach, glyph};
        std::push_heap(e, e + n, farther);
    }
};

static bool sfnt_read(FT_Face face, FT_ULong tag, FT_ULong offset, unsigned char* buf, FT_ULong len) {
    FT_ULong got = len;
    return FT_Load_Sfnt_Table(face, tag, (FT_Long)offset, buf, &got) == 0 && got == len;
}

static unsigned be16(const unsigned char* p) { return (unsigned)p[0] << 8 | p[1]; }

enum class TvkInkScan { Done, NoTables, NoMemory };

// The glyph headers are read in glyph order, which is the order of their
// offsets, through a window of the table: a call of FreeType's table reader
// costs as much as a few hundred bytes copied.
static const FT_ULong kGlyfWindow = 64 * 1024;
static const FT_ULong kGlyfHeader = 10;  // contours, x min, y min, x max, y max

// Offers every reached glyph (see `reached`) to the candidates by its
// outline's bounds; a glyph without an outline (a space) reaches nowhere.
static TvkInkScan ft_offer_glyphs(FT_Face face, bool long_loca, FT_ULong glyf_len, const unsigned char* reached,
                                  TvkInkCandidates* up, TvkInkCandidates* down) {
    const FT_ULong glyphs = (FT_ULong)face->num_glyphs, entry = long_loca ? 4 : 2;
    unsigned char* loca = static_cast<unsigned char*>(tvkMalloc((glyphs + 1) * entry));
    unsigned char* window = static_cast<unsigned char*>(tvkMalloc(kGlyfWindow));
    TvkInkScan r = !loca || !window                                   ? TvkInkScan::NoMemory
                   : sfnt_read(face, TTAG_loca, 0, loca, (glyphs + 1) * entry) ? TvkInkScan::Done
                                                                                : TvkInkScan::NoTables;
    auto offset = [&](FT_ULong gi) {
        const unsigned char* p = loca + gi * entry;
        return long_loca ? (FT_ULong)be16(p) << 16 | be16(p + 2) : (FT_ULong)be16(p) * 2;
    };
    FT_ULong win_from = 0, win_len = 0;
    for (FT_ULong gi = 0; r == TvkInkScan::Done && gi < glyphs; ++gi) {
        if (!(reached[gi >> 3] & (1u << (gi & 7)))) continue;
        FT_ULong from = offset(gi), to = offset(gi + 1);
        if (to < from + kGlyfHeader || to > glyf_len) continue;
        if (from < win_from || from + kGlyfHeader > win_from + win_len) {
            win_from = from;
            win_len = std::min(kGlyfWindow, glyf_len - from);
            if (!sfnt_read(face, TTAG_glyf, win_from, window, win_len)) win_len = 0;
            if (win_len < kGlyfHeader) continue;
        }
        const unsigned char* h = window + (from - win_from);
        up->offer((int16_t)be16(h + 8), (FT_UInt)gi);
        down->offer(-(int)(int16_t)be16(h + 4), (FT_UInt)gi);
    }
    tvkFree(window);
    tvkFree(loca);
    return r;
}

// The candidates of both ways, among glyph 0 and the glyphs the character map
// reaches (every glyph for a face without one: code points are glyph indexes
// then, see ft_glyph_index).
static TvkInkScan ft_ink_candidates(FT_Face face, TvkInkCandidates* up, TvkInkCandidates* down) {
    const TT_Header* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    FT_ULong glyf_len = 0, loca_len = 0;  // 0 asks for the table's length
    if (!head || face->num_glyphs <= 0 || FT_Load_Sfnt_Table(face, TTAG_glyf, 0, nullptr, &glyf_len) != 0 ||
        FT_Load_Sfnt_Table(face, TTAG_loca, 0, nullptr, &loca_len) != 0)
        return TvkInkScan::NoTables;
    const FT_ULong glyphs = (FT_ULong)face->num_glyphs;
    bool long_loca = head->Index_To_Loc_Format != 0;
    if (loca_len < (glyphs + 1) * (long_loca ? 4 : 2)) return TvkInkScan::NoTables;
    unsigned char* reached = static_cast<unsigned char*>(tvkCalloc((glyphs + 7) / 8, 1));
    if (!reached) return TvkInkScan::NoMemory;
    auto reach = [&](FT_ULong gi) {
        if (gi < glyphs) reached[gi >> 3] |= (unsigned char)(1u << (gi & 7));
    };
    reach(0);
    FT_UInt gi = 0;
    if (!face->charmap)
        for (FT_ULong g = 1; g < glyphs; ++g) reach(g);
    else
        for (FT_ULong cp = FT_Get_First_Char(face, &gi); gi != 0; cp = FT_Get_Next_Char(face, cp, &gi)) reach(gi);
    TvkInkScan r = ft_offer_glyphs(face, long_loca, glyf_len, reached, up, down);
    tvkFree(reached);
    return r;
}

// Widens *above and *below (pixels over and under the baseline) to the bitmap
// of glyph gi as drawing renders it; false only when FreeType ran out of memory.
static bool ft_bitmap_reach(FT_Face face, FT_UInt gi, int* above, int* below) {
    if (FT_Error err = FT_Load_Glyph(face, gi, LOAD_FLAGS | FT_LOAD_RENDER)) return err != FT_Err_Out_Of_Memory;
    const FT_GlyphSlot s = face->glyph;
    if (s->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || s->bitmap.rows == 0) return true;  // drawn as nothing
    *above = std::max(*above, s->bitmap_top);
    *below = std::max(*below, (int)s->bitmap.rows - s->bitmap_top);
    return true;
}

// How far the ink of the face's glyphs reaches over and under the baseline at
// its pixel size; false when FreeType ran out of memory.
static bool ft_ink_reach(FT_Face face, int* above, int* below) {
    TvkInkCandidates up, down;
    TvkInkScan scan = ft_ink_candidates(face, &up, &down);
    if (scan == TvkInkScan::NoMemory) return false;
    if (scan == TvkInkScan::NoTables) {
        const FT_Size_Metrics& sm = face->size->metrics;
        *above = std::max(*above, (int)((FT_MulFix(face->bbox.yMax, sm.y_scale) + 63) >> 6) + 1);
        *below = std::max(*below, (int)((FT_MulFix(-face->bbox.yMin, sm.y_scale) + 63) >> 6) + 1);
        return true;
    }
    for (const TvkInkCandidates* c : {&up, &down})
        for (int i = 0; i < c->n; ++i)
            if (!ft_bitmap_reach(face, c->e[i].glyph, above, below)) return false;
    return true;
}

// The metrics at the face's pixel size: rows tall enough for the ink of every
// glyph (see above); false when FreeType ran out of memory.
static bool ft_fill_metrics(TVKFONTIMPL* f, FT_Face face) {
    const FT_Size_Metrics& sm = face->size->metrics;
    int ascent = (int)((sm.ascender + 63) >> 6), descent = (int)((-sm.descender + 63) >> 6);
    if (ascent < 1) ascent = f->size;
    if (descent < 0) descent = 0;
    if (!ft_ink_reach(face, &ascent, &descent)) return false;
    int ave = f->narrow[(unsigned char)'x'] > 0 ? f->narrow[(unsigned char)'x'] : (f->size + 1) / 2;
    int max = (int)((sm.max_advance + 63) >> 6);
    for (int c = 0; c < 256; ++c) max = max < f->narrow[c] ? f->narrow[c] : max;
    f->metrics = FONTMETRICS{ascent + descent, ascent, descent, max < ave ? ave : max, ave};
    f->tab_width = TVK_TAB_STOPS * ave;
    f->overhang = f->size;
    return true;
}

// The advances of code points 0..255; false when FreeType fails (out of memory).
static bool ft_fill_narrow(TVKFONTIMPL* f, FT_Face face) {
    for (int c = 0; c < 256; ++c) {
        if (c == 0 || c == '\n' || c == '\t') continue;
        int adv = ft_load_advance(face, ft_glyph_index(face, (uint32_t)c));
        if (adv < 0) return false;
        f->narrow[c] = adv;
    }
    int inv = ft_load_advance(face, ft_glyph_index(face, 0xFFFD));
    if (inv < 0) return false;
    f->invalid_width = inv > 0 ? inv : (f->size + 1) / 2;
    tvk_font_note_printable(f);
    return true;
}

TVKFONTIMPL* tvk_ft_font_open(const char* family, int size) {
    char path[4096];
    int index = 0;
    if (!family || size <= 0 || !fc_find(family, path, sizeof path, &index)) return nullptr;
    TVKFONTIMPL* f = static_cast<TVKFONTIMPL*>(tvkCalloc(1, sizeof(TVKFONTIMPL)));
    TvkFtFont* ft = static_cast<TvkFtFont*>(tvkCalloc(1, sizeof(TvkFtFont)));
    if (!f || !ft) {
        tvkFree(f);
        tvkFree(ft);
        return nullptr;
    }
    f->ops = &g_ft_ops;
    f->priv = ft;
    f->charset = TVK_CS_UTF8;
    f->direct_limit = 0x80;
    f->size = size;
    strncpy(f->family, family, sizeof f->family - 1);
    ft->path = tvk_ft_strdup(path);
    ft->index = index;
    FT_Library lib = tvk_ft_library();
    if (!ft->path || !lib || FT_New_Face(lib, path, index, &ft->face) != 0) {
        ft->face = nullptr;
        ft_release(f);
        return nullptr;
    }
    ++g_ft_faces;
    if (FT_Set_Pixel_Sizes(ft->face, 0, (FT_UInt)size) != 0 || !ft_fill_narrow(f, ft->face) ||
        !ft_fill_metrics(f, ft->face)) {
        ft_release(f);
        return nullptr;
    }
    return f;
}

bool tvk_ft_font_check(const TVKFONTIMPL* f) {
    if (!f || f->ops != &g_ft_ops || !f->priv) return false;
    const TvkFtFont* ft = static_cast<const TvkFtFont*>(f->priv);
    if (!ft->face || !ft->advances.check() || !ft->glyph_advances.check() || !ft->glyphs.check()) return false;
    bool ok = true;
    ft->advances.each([&](uint32_t cp, int adv) { ok &= cp >= 0x10000 && adv >= 0 && adv <= MAX_ADVANCE; });
    ft->glyph_advances.each([&](uint32_t, int adv) { ok &= adv >= 0 && adv <= MAX_ADVANCE; });
    ok &= ft->pages[0] == nullptr;
    for (const int16_t* page : ft->pages)
        for (int i = 0; page && i < ADV_PAGE; ++i)
            ok &= page[i] == ADV_UNKNOWN || (page[i] >= 0 && page[i] <= MAX_ADVANCE);
    ft->glyphs.each([&](uint32_t, TvkFtGlyph* g) { ok &= g && g->w >= 0 && g->h >= 0; });
    // Faces: [0] borrows the font's face, the fallbacks own theirs; every
    // cached fallback names one of them.
    ok &= ft->n_faces >= 0 && ft->n_faces <= TVK_FT_MAX_FACES && ft->fallback_of.check();
    for (int i = 0; ok && i < ft->n_faces; ++i) {
        const TvkFtFace* fc = ft->faces[i];
        ok &= fc && fc->face && fc->owned == (i > 0) && (i > 0 || fc->face == ft->face) && fc->scale > 0 &&
              fc->advances.check() && fc->glyphs.check();
        if (ok) fc->advances.each([&](uint32_t, int adv) { ok &= adv >= 0 && adv <= MAX_ADVANCE * 64; });
    }
    ft->fallback_of.each([&](uint32_t, int i) { ok &= i == -1 || (i >= 1 && i < ft->n_faces); });
    TVKFONTIMPL fresh = *f;
    tvk_font_note_printable(&fresh);
    ok &= fresh.printable_advance == f->printable_advance;
    return ok && f->tab_width == TVK_TAB_STOPS * f->metrics.ave_width && f->invalid_width > 0 && f->wide_fixed == 0;
}

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig's configuration parser drops a few small blocks once per process
// (inside FcInitLoadConfigAndFonts, out of our reach); keep them out of the
// leak reports of sanitized builds. Anything we allocate is still checked.
// The sanitizer's runtime looks the function up by name: it must be visible.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
