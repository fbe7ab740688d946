// Fallback faces of a FreeType font, and drawing by glyph index.
//
// When the font's face has no glyph for a character, fontconfig is asked for
// an installed face that has one (emoji prefer a colour face); the face is
// opened at the font's pixel size and kept with the font, and the answer is
// cached per code point. A face already kept that has the character is taken
// before fontconfig is asked again, so that a text of one script costs one
// query. Rows keep the font's height: a fallback glyph's ink is clipped to
// its row, and colour bitmap faces (which come in fixed sizes) are scaled so
// that their glyphs are as tall as the row.
#include <fontconfig/fontconfig.h>
#include <hb-ft.h>

#include <algorithm>
#include <cstring>

#include "tvkfont_ft.h"

// --- the faces ------------------------------------------------------------------------

char* tvk_ft_strdup(const char* s) {
    size_t n = strlen(s) + 1;
    char* d = static_cast<char*>(tvkMalloc(n));
    if (d) memcpy(d, s, n);
    return d;
}

static TvkFtFace* face_new(FT_Face face, bool owned, const char* path, int index) {
    TvkFtFace* fc = static_cast<TvkFtFace*>(tvkCalloc(1, sizeof(TvkFtFace)));
    char* p = tvk_ft_strdup(path);
    if (!fc || !p) {
        tvkFree(fc);
        tvkFree(p);
        return nullptr;
    }
    fc->path = p;
    fc->index = index;
    fc->face = face;
    fc->owned = owned;
    fc->load_flags = LOAD_FLAGS;
    fc->scale = 65536;
    return fc;
}

static void face_free(TvkFtFace* fc) {
    if (!fc) return;
    if (fc->hb) hb_font_destroy(fc->hb);
    fc->glyphs.each([](uint32_t, TvkFtGlyph* g) { tvkFree(g); });
    fc->glyphs.release();
    fc->advances.release();
    if (fc->owned) FT_Done_Face(fc->face);
    tvkFree(fc->path);
    tvkFree(fc);
}

TvkFtFace* tvk_ft_face(TVKFONTIMPL* f, int i) {
    TvkFtFont* ft = ft_of(f);
    if (i < 0 || i >= TVK_FT_MAX_FACES) return nullptr;
    if (i == 0 && ft->n_faces == 0) {
        ft->faces[0] = face_new(ft->face, false, ft->path, ft->index);
        if (!ft->faces[0]) return nullptr;
        ft->n_faces = 1;
    }
    return i < ft->n_faces ? ft->faces[i] : nullptr;
}

void tvk_ft_faces_release(TvkFtFont* ft) {
    for (int i = 0; i < ft->n_faces; ++i) face_free(ft->faces[i]);
    ft->n_faces = 0;
    ft->fallback_of.release();
}

// --- finding a fallback -----------------------------------------------------------------

// Pictographs that have an emoji presentation: a colour face is preferred for them.
static bool emoji_like(uint32_t cp) {
    return (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF) || (cp >= 0x2B00 && cp <= 0x2BFF);
}

// The file and face index of the face fontconfig ranks first among those that
// have a glyph for cp, for a font of `family`.
static bool fc_find_covering(const char* family, uint32_t cp, bool emoji, char* path, size_t path_size,
                             int* index) {
    FcPattern* pat = FcPatternCreate();
    FcCharSet* cs = FcCharSetCreate();
    bool ok = false;
    if (pat && cs && FcCharSetAddChar(cs, cp)) {
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(emoji ? "emoji" : family));
        FcPatternAddCharSet(pat, FC_CHARSET, cs);
        if (emoji) FcPatternAddBool(pat, FC_COLOR, FcTrue);
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res;
        FcFontSet* set = FcFontSort(nullptr, pat, FcFalse, nullptr, &res);
        for (int i = 0; set && !ok && i < set->nfont; ++i) {
            FcCharSet* has = nullptr;
            FcChar8* file = nullptr;
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, cp) ||
                FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
                strlen(reinterpret_cast<const char*>(file)) >= path_size)
                continue;
            strcpy(path, reinterpret_cast<const char*>(file));
            if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, index) != FcResultMatch) *index = 0;
            ok = true;
        }
        if (set) FcFontSetDestroy(set);
    }
    if (cs) FcCharSetDestroy(cs);
    if (pat) FcPatternDestroy(pat);
    return ok;
}

// Opens the face at the font's size: outline faces at its pixel size, bitmap
// faces at their largest strike, scaled to the row when drawn.
static TvkFtFace* open_fallback(TVKFONTIMPL* f, const char* path, int index) {
    FT_Library lib = tvk_ft_library();
    FT_Face face = nullptr;
    if (!lib || FT_New_Face(lib, path, index, &face) != 0) return nullptr;
    bool sized;
    int64_t scale = 65536;
    bool color = FT_HAS_COLOR(face);
    if (FT_IS_SCALABLE(face)) {
        sized = FT_Set_Pixel_Sizes(face, 0, (FT_UInt)f->size) == 0;
    } else {
        int best = 0;
        for (int i = 1; i < face->num_fixed_sizes; ++i)
            if (face->available_sizes[i].height > face->available_sizes[best].height) best = i;
        sized = face->num_fixed_sizes > 0 && FT_Select_Size(face, best) == 0;
        long strike = sized ? (face->size->metrics.height + 63) >> 6 : 0;
        if (strike <= 0) sized = false;
        else scale = (int64_t)f->metrics.font_height * 65536 / strike;
    }
    TvkFtFace* fc = sized ? face_new(face, true, path, index) : nullptr;
    if (!fc) {
        FT_Done_Face(face);
        return nullptr;
    }
    fc->color = color;
    fc->scale = scale < 1 ? 1 : scale;
    if (color) fc->load_flags = FT_LOAD_COLOR | (FT_IS_SCALABLE(face) ? FT_LOAD_TARGET_LIGHT : 0);
    return fc;
}

int tvk_ft_fallback_for(TVKFONTIMPL* f, uint32_t cp) {
    TvkFtFont* ft = ft_of(f);
    if (int* known = ft->fallback_of.find(cp)) return *known;
    if (!tvk_ft_face(f, 0)) return TVK_FT_NO_MEMORY;
    const bool emoji = emoji_like(cp);
    int found = -1;
    // Faces already kept first: colour ones first for emoji.
    for (int pass = emoji ? 0 : 1; found < 0 && pass < 2; ++pass)
        for (int i = 1; found < 0 && i < ft->n_faces; ++i)
            if ((pass == 1 || ft->faces[i]->color) && FT_Get_Char_Index(ft->faces[i]->face, cp) != 0) found = i;
    char path[4096];
    int index = 0;
    if (found < 0 && ft->n_faces < TVK_FT_MAX_FACES &&
        fc_find_covering(f->family, cp, emoji, path, sizeof path, &index)) {
        TvkFtFace* fc = open_fallback(f, path, index);
        // A face that could not be opened (no memory, an unreadable file), or
        // that has no glyph where fontconfig says it has (FreeType without
        // memory may open it without all of its character map): nothing is
        // cached, the character is looked for again next time.
        if (!fc) return TVK_FT_NO_MEMORY;
        if (FT_Get_Char_Index(fc->face, cp) == 0) {
            face_free(fc);
            return TVK_FT_NO_MEMORY;
        }
        found = ft->n_faces;
        ft->faces[ft->n_faces++] = fc;
    }
    if (!ft->fallback_of.insert(cp, found)) return TVK_FT_NO_MEMORY;  // not kept: the caller must not keep its answer either
    return found;
}

// --- advances and drawing by glyph index --------------------------------------------------

long tvk_ft_face_advance_26_6(TvkFtFace* fc, FT_UInt gi) {
    if (int* a = fc->advances.find(gi)) return *a;
    if (FT_Error err = FT_Load_Glyph(fc->face, gi, fc->load_flags)) return err == FT_Err_Out_Of_Memory ? -1 : 0;
    int adv = (int)std::clamp(fc->face->glyph->advance.x, 0L, (long)MAX_ADVANCE * 64);
    fc->advances.insert(gi, adv);
    return adv;
}

int tvk_ft_face_advance(TVKFONTIMPL* f, int i, FT_UInt gi) {
    TvkFtFace* fc = tvk_ft_face(f, i);
    long v = fc ? tvk_ft_face_advance_26_6(fc, gi) : -1;
    return v < 0 ? -1 : std::min(tvk_ft_to_font_pixels(fc, v), (int)MAX_ADVANCE);
}

// A colour bitmap (BGRA, premultiplied) scaled by the face's scale with a box
// filter: each target pixel averages the source pixels it covers.
static TvkFtGlyph* scaled_color_copy(const TvkFtFace* fc, FT_GlyphSlot s) {
    const FT_Bitmap& b = s->bitmap;
    const int64_t sc = fc->scale;
    int w = std::max(1, (int)(((int64_t)b.width * sc + 32768) >> 16));
    int h = std::max(1, (int)(((int64_t)b.rows * sc + 32768) >> 16));
    TvkFtGlyph* g = static_cast<TvkFtGlyph*>(tvkMalloc(sizeof(TvkFtGlyph) + (size_t)w * (size_t)h * 4));
    if (!g) return nullptr;
    *g = TvkFtGlyph{(int)(((int64_t)s->bitmap_left * sc) >> 16), (int)(((int64_t)s->bitmap_top * sc + 32768) >> 16),
                    w, h, true};
    for (int y = 0; y < h; ++y) {
        int sy0 = (int)((int64_t)y * b.rows / h), sy1 = std::max(sy0 + 1, (int)((int64_t)(y + 1) * b.rows / h));
        for (int x = 0; x < w; ++x) {
            int sx0 = (int)((int64_t)x * b.width / w), sx1 = std::max(sx0 + 1, (int)((int64_t)(x + 1) * b.width / w));
            unsigned sum[4] = {0, 0, 0, 0}, n = 0;
            for (int sy = sy0; sy < sy1 && sy < (int)b.rows; ++sy)
                for (int sx = sx0; sx < sx1 && sx < (int)b.width; ++sx, ++n)
                    for (int k = 0; k < 4; ++k) sum[k] += b.buffer[(long)sy * b.pitch + sx * 4 + k];
            for (int k = 0; k < 4; ++k) g->bits[((size_t)y * w + x) * 4 + k] = (unsigned char)(n ? sum[k] / n : 0);
        }
    }
    return g;
}

// The rendered glyph gi of the face, cached where there is room (else *temp
// is set: the caller frees it); null when it cannot be rendered.
static TvkFtGlyph* face_glyph(TvkFtFace* fc, FT_UInt gi, bool* temp) {
    *temp = false;
    if (TvkFtGlyph** cached = fc->glyphs.find(gi)) return *cached;
    if (FT_Load_Glyph(fc->face, gi, fc->load_flags | FT_LOAD_RENDER) != 0) return nullptr;
    FT_GlyphSlot s = fc->face->glyph;
    TvkFtGlyph* g = s->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA   ? scaled_color_copy(fc, s)
                    : s->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY ? tvk_ft_glyph_copy(s)
                                                                 : nullptr;
    *temp = g && (fc->glyphs.used >= MAX_CACHED_GLYPHS || !fc->glyphs.insert(gi, g));
    return g;
}

static void blend_color(TvkDC* dc, int x, int y, const TvkFtGlyph* g, long long row_lo, long long row_hi) {
    for (int r = 0; r < g->h; ++r) {
        if (y + r < row_lo || y + r >= row_hi) continue;
        for (int c = 0; c < g->w; ++c) {
            const unsigned char* px = g->bits + ((size_t)r * g->w + c) * 4;
            if (int a = px[3]) {
                // Premultiplied: the colour at full coverage is channel * 255 / alpha.
                auto un = [a](int v) { return (gal_pixel)std::min(255, v * 255 / a); };
                tvk_dc_blend_pixel(dc, x + c, y + r, un(px[2]) << 16 | un(px[1]) << 8 | un(px[0]), a);
            }
        }
    }
}

void tvk_ft_face_draw(TVKFONTIMPL* f, TvkDC* dc, int i, FT_UInt gi, int pen_x, int baseline, int row_top,
                      gal_pixel color) {
    TvkFtFace* fc = tvk_ft_face(f, i);
    bool temp = false;
    TvkFtGlyph* g = fc ? face_glyph(fc, gi, &temp) : nullptr;
    if (!g) return;
    long long lo = row_top, hi = (long long)row_top + f->metrics.font_height;
    if (g->color)
        blend_color(dc, pen_x + g->left, baseline - g->top, g, lo, hi);
    else
        tvk_ft_blend_bitmap(dc, pen_x + g->left, baseline - g->top, g->bits, g->w, g->h, g->w, color, lo, hi);
    if (temp) tvkFree(g);
}
