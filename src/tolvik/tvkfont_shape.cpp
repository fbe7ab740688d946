// Shaping FreeType fonts' text with HarfBuzz.
//
// Only text that needs it is shaped (tvk_cp_shaped, asked by the measuring
// core per character it decodes); the rest keeps one glyph and one cached
// advance per character. Shaped text is cut into runs of one script (common
// and inherited characters go with the run they are in) and shaped left to
// right with the font's face. Clusters the face has no glyph for are shaped
// again with a fallback face that has one (tvkfont_fallback.cpp), up to a few
// faces deep; a cluster no face has keeps the missing-glyph box.
//
// Features: HarfBuzz's defaults less kerning and the optional ligatures
// ("kern", "liga", "clig"): a Latin text then has the advances of the fast
// path whether or not it contains one character that is shaped, so a line
// measures the same piece by piece as at once, and caret positions do not
// move when a mark is typed elsewhere in the line. The features a script
// needs (Indic conjuncts and reordering, Thai and Lao marks, Arabic joining,
// mark positioning, emoji sequences as ligatures) are applied.
#include <hb-ft.h>

#include <array>

#include "tvkfont_ft.h"

// --- which characters need shaping ----------------------------------------------------

namespace {
struct CpRange {
    uint32_t from, to;  // inclusive
};
constexpr CpRange kShaped[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x08FF}, {0x0900, 0x0DFF}, {0x0E00, 0x0EFF}, {0x0F00, 0x109F},
    {0x1100, 0x11FF}, {0x135D, 0x135F}, {0x1700, 0x18AF}, {0x1900, 0x1CFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x2028, 0x202E}, {0x2060, 0x206F}, {0x20D0, 0x20FF}, {0x2CEF, 0x2CF1}, {0x2D7F, 0x2D7F}, {0x2DE0, 0x2DFF},
    {0x302A, 0x302F}, {0x3099, 0x309A}, {0xA66F, 0xA67F}, {0xA69E, 0xA69F}, {0xA6F0, 0xA6F1}, {0xA800, 0xABFF},
    {0xD7B0, 0xD7FF}, {0xFB1D, 0xFDFF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFE70, 0xFEFF}, {0xFFF9, 0xFFFB},
};

// One bit per code point of the Basic Multilingual Plane.
constexpr std::array<uint64_t, 0x10000 / 64> make_shaped_table() {
    std::array<uint64_t, 0x10000 / 64> t{};
    for (const CpRange& r : kShaped)
        for (uint32_t cp = r.from; cp <= r.to; ++cp) t[cp >> 6] |= 1ull << (cp & 63);
    return t;
}
}  // namespace

constinit const std::array<uint64_t, 0x10000 / 64> tvk_shaped_bits = make_shaped_table();

// --- shaping ---------------------------------------------------------------------------

static const hb_feature_t kFeatures[] = {
    {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
};

// How many faces deep a cluster is shaped again.
static const int kFallbackDepth = 3;

// Advances as the fast path has them (FreeType's, hinted, cached by the
// face); a glyph FreeType cannot load for want of memory gets 0 this time.
static hb_position_t hb_advance(hb_font_t*, void* face, hb_codepoint_t gi, void*) {
    long v = tvk_ft_face_advance_26_6(static_cast<TvkFtFace*>(face), gi);
    return v < 0 ? 0 : (hb_position_t)v;
}

// HarfBuzz reads the face's tables from the file itself (mapped, not through
// FreeType, whose allocations may fail: a table it failed to read would be
// taken as missing for good), at the face's size in 26.6 pixels; only the
// advances come from FreeType.
static hb_font_t* face_hb(TvkFtFace* fc) {
    if (fc->hb) return fc->hb;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(fc->path);
    if (!blob) return nullptr;
    hb_face_t* face = hb_face_create(blob, (unsigned)(fc->index & 0xFFFF));
    hb_blob_destroy(blob);
    hb_font_t* parent = hb_font_create(face);
    hb_face_destroy(face);
    const FT_Size_Metrics& sm = fc->face->size->metrics;
    auto scale = [&](FT_Fixed s) { return (int)(((uint64_t)s * fc->face->units_per_EM + (1u << 15)) >> 16); };
    hb_font_set_scale(parent, scale(sm.x_scale), scale(sm.y_scale));
    hb_font_set_ppem(parent, sm.x_ppem, sm.y_ppem);
    hb_font_t* hb = hb_font_create_sub_font(parent);
    hb_font_destroy(parent);
    hb_font_funcs_t* funcs = hb_font_funcs_create();
    hb_font_funcs_set_glyph_h_advance_func(funcs, hb_advance, nullptr, nullptr);
    hb_font_funcs_make_immutable(funcs);
    hb_font_set_funcs(hb, funcs, fc, nullptr);
    hb_font_funcs_destroy(funcs);
    if (hb == hb_font_get_empty()) return nullptr;
    fc->hb = hb;
    return fc->hb;
}

// The Hangul syllable a leading and a vowel jamo (and a trailing one, where
// tail is one) compose to; 0 when lead and vowel are no modern pair. A face
// with the syllable draws the jamo: the shaper composes them.
static uint32_t hangul_syllable(uint32_t lead, uint32_t vowel, uint32_t tail) {
    if (lead < 0x1100 || lead > 0x1112 || vowel < 0x1161 || vowel > 0x1175) return 0;
    uint32_t t = tail >= 0x11A8 && tail <= 0x11C2 ? tail - 0x11A7 : 0;
    return 0xAC00 + ((lead - 0x1100) * 21 + (vowel - 0x1161)) * 28 + t;
}

// The character a fallback face must have for [from, to) of p: the first
// one face i has no glyph for (for conjoining jamo, the syllable they
// compose to); the first character when there is none.
static uint32_t first_missing(TVKFONTIMPL* f, int i, const unsigned char* p, int from, int to) {
    uint32_t cps[3] = {0, 0, 0}, first = 0;  // the missing character and the two after it
    FT_Face face = ft_of(f)->faces[i]->face;
    int n = 0;
    for (int k = from; k < to && n < 3;) {
        uint32_t cp = 0;
        int l = tvk_charset_decode(TVK_CS_UTF8, p + k, to - k, &cp);
        if (l <= 0) break;
        if (k == from) first = cp;
        k += l;
        hb_unicode_general_category_t gc = hb_unicode_general_category(hb_unicode_funcs_get_default(), cp);
        if (n > 0 || (gc != HB_UNICODE_GENERAL_CATEGORY_FORMAT && FT_Get_Char_Index(face, cp) == 0)) cps[n++] = cp;
    }
    if (n == 0) return first;
    uint32_t syllable = hangul_syllable(cps[0], cps[1], cps[2]);
    return syllable ? syllable : cps[0];
}

// Whether the cluster in bytes [from, to) of p is an emoji to be drawn in
// colour: a pictograph of the emoji blocks, or a character asked for in emoji
// presentation (U+FE0F); not one asked for as text (U+FE0E).
static bool wants_color(const unsigned char* p, int from, int to) {
    uint32_t first = 0;
    bool emoji = false;
    for (int k = from; k < to;) {
        uint32_t cp = 0;
        int l = tvk_charset_decode(TVK_CS_UTF8, p + k, to - k, &cp);
        if (l <= 0) break;
        if (k == from) first = cp;
        if (cp == 0xFE0E) return false;
        emoji |= cp == 0xFE0F;
        k += l;
    }
    return emoji || (first >= 0x1F000 && first <= 0x1FAFF);
}

// Shapes bytes [from, to) of the n at p (the rest is context) with face i,
// appending the glyphs; clusters of missing glyphs, and emoji where the face
// has no colour, are shaped again with a fallback face. False when memory ran
// out.
static bool shape_range(TVKFONTIMPL* f, const unsigned char* p, int n, int from, int to, hb_script_t script, int i,
                        int depth, TvkGlyphRun* out) {
    TvkFtFace* fc = tvk_ft_face(f, i);
    hb_font_t* hb = fc ? face_hb(fc) : nullptr;
    hb_buffer_t* buf = hb_buffer_create();
    bool ok = hb && hb_buffer_allocation_successful(buf);
    if (ok) {
        hb_buffer_add_utf8(buf, reinterpret_cast<const char*>(p), n, (unsigned)from, to - from);
        hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
        hb_buffer_set_script(buf, script);
        hb_buffer_set_flags(buf, hb_buffer_flags_t(HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES |
                                                   HB_BUFFER_FLAG_DO_NOT_INSERT_DOTTED_CIRCLE));
        hb_shape(hb, buf, kFeatures, sizeof kFeatures / sizeof kFeatures[0]);
        ok = hb_buffer_allocation_successful(buf);
    }
    unsigned count = 0;
    const hb_glyph_info_t* info = ok ? hb_buffer_get_glyph_infos(buf, &count) : nullptr;
    const hb_glyph_position_t* pos = ok ? hb_buffer_get_glyph_positions(buf, &count) : nullptr;
    for (unsigned k = 0; ok && k < count;) {
        // The cluster at k, and when it has a missing glyph, the clusters
        // after it that have one too: they are shaped again together.
        auto cluster_end = [&](unsigned c) {
            unsigned e = c;
            while (e < count && info[e].cluster == info[c].cluster) ++e;
            return e;
        };
        auto has_missing = [&](unsigned c, unsigned e) {
            int cl_end = e < count ? (int)info[e].cluster : to;
            if (!fc->color && wants_color(p, (int)info[c].cluster, cl_end)) return true;
            while (c < e)
                if (info[c++].codepoint == 0) return true;
            return false;
        };
        unsigned end = cluster_end(k);
        const bool missing = has_missing(k, end);
        while (missing && end < count && has_missing(end, cluster_end(end))) end = cluster_end(end);
        int cl_from = (int)info[k].cluster, cl_to = end < count ? (int)info[end].cluster : to;
        int fb = missing && depth < kFallbackDepth ? tvk_ft_fallback_for(f, first_missing(f, i, p, cl_from, cl_to))
                                                   : -1;
        if (fb > 0 && fb != i) {
            ok = shape_range(f, p, n, cl_from, cl_to, script, fb, depth + 1, out);
        } else {
            for (unsigned g = k; ok && g < end; ++g)
                ok = out->push(TvkShapedGlyph{info[g].codepoint, i, (int)info[g].cluster,
                                              tvk_ft_to_font_pixels(fc, pos[g].x_offset), tvk_ft_to_font_pixels(fc, pos[g].y_offset),
                                              tvk_ft_to_font_pixels(fc, pos[g].x_advance),
                                              (hb_glyph_info_get_glyph_flags(&info[g]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) != 0});
        }
        k = end;
    }
    hb_buffer_destroy(buf);
    return ok;
}

bool tvk_ft_shape(TVKFONTIMPL* f, const unsigned char* p, int n, TvkGlyphRun* out) {
    hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();
    for (int a = 0; a < n;) {
        // A run of one script; characters of no script of their own go with it.
        hb_script_t script = HB_SCRIPT_COMMON;
        uint32_t first = 0;  // the run's first character of its script
        int b = a;
        while (b < n) {
            uint32_t cp = 0;
            int l = tvk_charset_decode(TVK_CS_UTF8, p + b, n - b, &cp);
            if (l <= 0) return false;  // callers give well-formed text only
            hb_script_t s = hb_unicode_script(uf, cp);
            if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN) {
                if (script == HB_SCRIPT_COMMON) {
                    script = s;
                    first = cp;
                } else if (s != script) {
                    break;
                }
            }
            b += l;
        }
        // A script the font's face has no glyph for is shaped by its fallback
        // at once, instead of after a shaping that finds every glyph missing.
        int face = 0;
        if (first && FT_Get_Char_Index(ft_of(f)->face, first) == 0)
            if (int fb = tvk_ft_fallback_for(f, first); fb > 0) face = fb;
        if (!shape_range(f, p, n, a, b, script, face, face ? 1 : 0, out)) return false;
        a = b;
    }
    return true;
}

void tvk_ft_draw_shaped(TVKFONTIMPL* f, TvkDC* dc, int x, int y, const TvkShapedGlyph& g, gal_pixel color) {
    tvk_ft_face_draw(f, dc, g.face, g.id, x + g.dx, y + f->metrics.ascent - g.dy, y, color);
}
