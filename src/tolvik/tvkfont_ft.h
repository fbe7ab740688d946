// The FreeType fonts' own records, shared by the font itself (tvkfont_ft.cpp:
// faces, advance caches, drawing by code point), its fallback faces
// (tvkfont_fallback.cpp: fontconfig, drawing by glyph index, colour glyphs)
// and shaping (tvkfont_shape.cpp: HarfBuzz).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "tvkfont_internal.h"

// --- a small hash table of 32-bit keys -------------------------------------------

static const uint32_t HASH_EMPTY = 0xFFFFFFFFu;  // no code point has this value

template <class V>
struct TvkHash {
    struct Slot {
        uint32_t key;
        V val;
    };
    Slot* slots = nullptr;
    uint32_t cap = 0;   // 0 or a power of two
    uint32_t used = 0;  // invariant: used * 2 <= cap

    static uint32_t home(uint32_t key, uint32_t cap) { return (key * 2654435761u) & (cap - 1); }

    V* find(uint32_t key) {
        if (!cap) return nullptr;
        for (uint32_t i = home(key, cap);; i = (i + 1) & (cap - 1)) {
            if (slots[i].key == key) return &slots[i].val;
            if (slots[i].key == HASH_EMPTY) return nullptr;
        }
    }
    static void place(Slot* s, uint32_t cap, uint32_t key, V val) {
        uint32_t i = home(key, cap);
        while (s[i].key != HASH_EMPTY) i = (i + 1) & (cap - 1);
        s[i] = Slot{key, val};
    }
    bool grow() {
        uint32_t ncap = cap ? cap * 2 : 64;
        Slot* ns = static_cast<Slot*>(tvkMalloc(sizeof(Slot) * ncap));
        if (!ns) return false;
        for (uint32_t i = 0; i < ncap; ++i) ns[i].key = HASH_EMPTY;
        for (uint32_t i = 0; i < cap; ++i)
            if (slots[i].key != HASH_EMPTY) place(ns, ncap, slots[i].key, slots[i].val);
        tvkFree(slots);
        slots = ns;
        cap = ncap;
        return true;
    }
    // False when there was no memory; the table is unchanged then.
    bool insert(uint32_t key, V val) {
        if ((used + 1) * 2 > cap && !grow()) return false;
        place(slots, cap, key, val);
        ++used;
        return true;
    }
    template <class F>
    void each(F fn) const {
        for (uint32_t i = 0; i < cap; ++i)
            if (slots[i].key != HASH_EMPTY) fn(slots[i].key, slots[i].val);
    }
    void release() {
        tvkFree(slots);
        slots = nullptr;
        cap = used = 0;
    }
    bool check() const {
        if (cap & (cap - 1)) return false;
        if (used * 2 > cap) return false;
        uint32_t n = 0;
        bool ok = true;
        each([&](uint32_t key, const V&) {
            ++n;
            // The probe from the key's home must reach it without crossing an empty slot.
            uint32_t i = home(key, cap);
            while (slots[i].key != key) {
                if (slots[i].key == HASH_EMPTY) {
                    ok = false;
                    return;
                }
                i = (i + 1) & (cap - 1);
            }
        });
        return ok && n == used;
    }
};


// --- glyphs, faces and fonts ---------------------------------------------------------

struct TvkFtGlyph {
    int left, top;  // bitmap origin relative to the pen on the baseline (top: up)
    int w, h;
    bool color;            // bits hold w * h premultiplied B, G, R, A quadruples
    unsigned char bits[];  // else w * h coverage values, row after row
};

enum { ADV_PAGE = 256, ADV_PAGES = 0x10000 / ADV_PAGE, ADV_UNKNOWN = -1, MAX_ADVANCE = 4096 };
static const uint32_t MAX_CACHED_GLYPHS = 1u << 16;
static const FT_Int32 LOAD_FLAGS = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;

// A face that draws by glyph index: the font's own face when shaped text is
// drawn (faces[0], borrowing the font's FT_Face), or a fallback face opened
// for characters the font's face has no glyph for.
struct TvkFtFace {
    FT_Face face;
    bool owned;           // fallbacks own their face; faces[0] borrows the font's
    bool color;           // a colour bitmap face (emoji), drawn scaled to the row
    FT_Int32 load_flags;
    int64_t scale;        // 16.16: font pixels per face pixel (65536 but for bitmap faces)
    char* path;           // the face's file and index in it, for HarfBuzz (owned, tvkMalloc)
    int index;
    hb_font_t* hb;        // made on the first shaping with the face, null before
    // Advances by glyph index in 26.6 face pixels, as FreeType loads them
    // (hinted); HarfBuzz takes its advances from here.
    TvkHash<int> advances;
    TvkHash<TvkFtGlyph*> glyphs;  // rendered (and scaled) glyphs by glyph index
};

// Fallback faces a font keeps, its own face included.
enum { TVK_FT_MAX_FACES = 12 };

struct TvkFtFont {
    FT_Face face;
    // Advances of code points 256..0xFFFF: pages[cp / ADV_PAGE][cp % ADV_PAGE],
    // ADV_UNKNOWN where not asked yet; a null page has no known entry. Page 0
    // stays null (`narrow` answers). Advances are at most MAX_ADVANCE.
    int16_t* pages[ADV_PAGES];
    TvkHash<int> advances;          // code points >= 0x10000
    // Advances by glyph index, behind both of the above: every code point the
    // face has no glyph for shares glyph 0, and a text of them (CJK in a
    // Latin face) would otherwise load that glyph once per code point.
    TvkHash<int> glyph_advances;
    TvkHash<TvkFtGlyph*> glyphs;    // rendered glyphs by code point (of the font's own face)
    TvkFtFace* faces[TVK_FT_MAX_FACES];  // [0] the font's own, then fallbacks; null where not made
    int n_faces;                    // faces made, the first n_faces entries
    char* path;                     // the font's file and face index (owned, tvkMalloc)
    int index;
    TvkHash<int> fallback_of;       // code point -> index in faces of its fallback, -1: none found
};

// A 26.6 length of the face (FreeType's and HarfBuzz's unit) in whole pixels
// of the font, rounded.
inline int tvk_ft_to_font_pixels(const TvkFtFace* fc, int64_t v) { return (int)((v * fc->scale + (1 << 21)) >> 22); }

inline TvkFtFont* ft_of(TVKFONTIMPL* f) { return static_cast<TvkFtFont*>(f->priv); }

// The library every face of every font is opened in (null without memory).
FT_Library tvk_ft_library();

// Face i of the font (0: its own face as a glyph-index face), or null when
// there is no memory for it or no such face.
TvkFtFace* tvk_ft_face(TVKFONTIMPL* f, int i);
// The fallback face (index >= 1) that has a glyph for cp, found through
// fontconfig the first time and cached; -1 when no installed face has one;
// TVK_FT_NO_MEMORY when it could not be found now (nothing cached: ask again).
// The font's own face is not asked: callers come here when it has no glyph.
enum { TVK_FT_NO_MEMORY = -2 };
int tvk_ft_fallback_for(TVKFONTIMPL* f, uint32_t cp);
// The advance in font pixels of glyph gi of face i; -1 when FreeType ran out
// of memory (not cached then).
int tvk_ft_face_advance(TVKFONTIMPL* f, int i, FT_UInt gi);
// The same in 26.6 pixels of the face; -1 without memory.
long tvk_ft_face_advance_26_6(TvkFtFace* fc, FT_UInt gi);
// A copy of s through tvkMalloc, null without memory.
char* tvk_ft_strdup(const char* s);
// Draws glyph gi of face i with its pen at (pen_x, baseline) into dc; ink
// outside the row [row_top, row_top + font height) is clipped. Colour glyphs
// keep their colours; the others take `color`.
void tvk_ft_face_draw(TVKFONTIMPL* f, TvkDC* dc, int i, FT_UInt gi, int pen_x, int baseline, int row_top,
                      gal_pixel color);
// Frees every face of the font but its own FT_Face, and the fallback table.
void tvk_ft_faces_release(TvkFtFont* ft);
// A copy of the coverage bitmap in the slot (through tvkMalloc), null without memory.
TvkFtGlyph* tvk_ft_glyph_copy(FT_GlyphSlot s);
// Blends a coverage bitmap (pitch bytes a row) with its top-left at (x, y),
// only its rows within [row_lo, row_hi).
void tvk_ft_blend_bitmap(TvkDC* dc, int x, int y, const unsigned char* bits, int w, int h, int pitch,
                         gal_pixel color, long long row_lo, long long row_hi);

// Shapes the n bytes at p (well-formed UTF-8 without tabs, line returns and
// zero bytes) with HarfBuzz, appending the glyphs to *out (clusters are byte
// offsets from p); false when memory ran out.
bool tvk_ft_shape(TVKFONTIMPL* f, const unsigned char* p, int n, TvkGlyphRun* out);
void tvk_ft_draw_shaped(TVKFONTIMPL* f, TvkDC* dc, int x, int y, const TvkShapedGlyph& g, gal_pixel color);
bool tvk_ft_covers(TVKFONTIMPL* f, uint32_t cp);
