// Fonts and character sets inside the host stand-in.
//
// A logical font (LOGFONT, what callers hold) points at a font implementation
// (TVKFONTIMPL): the glyph source, its character set, metrics and advance
// tables. The built-in test fonts are static implementations; FreeType fonts
// are made on demand and shared by every logical font of the same family and
// size, counted by `refs`. The registry of tvkfont.cpp owns both lists.
//
// Measuring is the hot path of the editor, so a character costs one table
// lookup when it is a byte below `direct_limit` (ASCII, or every byte of a
// single-byte set): `narrow` holds the advance of code points 0..255. Other
// characters are decoded (short UTF-8 ones in line) and answered by
// `wide_fixed` where the font has one advance for all of them (the test
// fonts), else by the implementation's `wide_advance`, which for FreeType is
// a per-font cache. Nothing allocates per character.
//
// Rules every font follows:
//  - a tab advances the pen to the next multiple of `tab_width` (8 average
//    widths), counted from where the measuring or drawing call starts;
//  - 0x0A and 0x00 have width 0 and are never drawn; a space draws nothing;
//  - a byte that starts no character, and a multi-byte sequence cut short by
//    the end of the text, are one-byte characters of `invalid_width`;
//  - a null font stands for the system font.
#pragma once

#include <array>
#include <cstdint>

#include "tolvik/tolvik.h"
#include "tvkinternal.h"

// --- character sets -------------------------------------------------------------

enum TvkCharset : int { TVK_CS_ISO8859_1, TVK_CS_UTF8, TVK_CS_GBK };

// The name a LOGFONT reports for the set: "ISO8859-1", "UTF-8", "GBK".
const char* tvk_charset_name(TvkCharset cs);

// The first character of the n bytes at p: its byte length (> 0) with its
// Unicode code point in *cp (where cp is given); 0 when the bytes begin a
// sequence that needs more than n bytes; negative when the first byte starts
// no character. n <= 0 or a null p gives 0.
//  ISO-8859-1: every byte is a character, code point = byte.
//  UTF-8: 1 to 4 bytes; overlong forms, surrogates, values above U+10FFFF,
//    stray continuation bytes and a lead followed by a non-continuation byte
//    are rejected (negative).
//  GBK: 0x00-0x7F single bytes; a lead 0x81-0xFE followed by a trail
//    0x40-0x7E or 0x80-0xFE is a double-byte character. 0x80 and 0xFF start
//    no character. A well-formed pair that has no Unicode mapping decodes to
//    U+FFFD (it still is one character).
int tvk_charset_decode(TvkCharset cs, const unsigned char* p, int n, uint32_t* cp);

// Unicode code point of a well-formed GBK pair, U+FFFD where there is none.
// Rows are converted once (through iconv) into a static table.
uint32_t tvk_gbk_to_unicode(unsigned lead, unsigned trail);

// --- font implementations ---------------------------------------------------------

// What a drawn glyph stands for: a code point, or an invalid byte.
#define TVK_GLYPH_INVALID 0x80000000u  // | the byte value
#define TVK_TAB_STOPS 8                // a tab stop every 8 average widths

// A glyph of shaped text: glyph `id` of face `face` of the font (0: its own),
// for the characters from byte `cluster` of the shaped bytes on; its pen
// advance and the offset of its drawing from the pen, in pixels (dy: up).
struct TvkShapedGlyph {
    uint32_t id;
    int face;
    int cluster;
    int dx, dy;
    int adv;
    bool unsafe;  // the shaper says the text may not be cut before this glyph's cluster
};

// A growable array of plain records, allocated through tvkMalloc.
template <class T>
struct TvkArray {
    T* v = nullptr;
    int n = 0, cap = 0;  // invariant: 0 <= n <= cap
    // False without memory (nothing added).
    bool push(const T& item) {
        if (n == cap) {
            if (cap > (1 << 29)) return false;  // the doubling stays within int (callers then take the fast path)
            int ncap = cap ? cap * 2 : 32;
            T* nv = static_cast<T*>(tvkRealloc(v, sizeof(T) * (size_t)ncap));
            if (!nv) return false;
            v = nv;
            cap = ncap;
        }
        v[n++] = item;
        return true;
    }
    void release() {
        tvkFree(v);
        v = nullptr;
        n = cap = 0;
    }
};

// Glyphs as shaping appends them.
using TvkGlyphRun = TvkArray<TvkShapedGlyph>;

// Whether a character is drawn right only when the text around it is shaped:
// combining marks, zero-width joiners and format characters, variation
// selectors, the scripts whose letters change form or reorder (Indic,
// Southeast Asian, Arabic, Hebrew with its points, Hangul jamo) and
// everything beyond the Basic Multilingual Plane (emoji sequences). Text
// without such characters keeps one glyph and one cached advance each.
// Asked per character measured: a bit per code point of the BMP, in line.
extern const std::array<uint64_t, 0x10000 / 64> tvk_shaped_bits;
inline bool tvk_cp_shaped(uint32_t cp) { return cp >= 0x10000 || (tvk_shaped_bits[cp >> 6] >> (cp & 63) & 1); }

struct TvkGlyphOps {
    // Advance of a code point of 256 or more (below, `narrow` answers).
    int (*wide_advance)(TVKFONTIMPL* f, uint32_t cp);
    // Draws glyph g with its cell's top-left at (x, y) in client coordinates
    // of dc; cell_w is the advance the text measured for it.
    void (*draw_glyph)(TVKFONTIMPL* f, TvkDC* dc, int x, int y, uint32_t g, int cell_w, gal_pixel color);
    // Frees a made-on-demand implementation; null for static ones.
    void (*release)(TVKFONTIMPL* f);
    // Shaping, null for fonts that never shape (the test fonts): shapes n
    // bytes of well-formed UTF-8 without tabs, line returns or zero bytes,
    // appending their glyphs (false when memory ran out); draws one of them
    // with its pen at (x, baseline of the row whose top is y); and whether a
    // character has a glyph in the font or a fallback face.
    bool (*shape)(TVKFONTIMPL* f, const unsigned char* p, int n, TvkGlyphRun* out);
    void (*draw_shaped)(TVKFONTIMPL* f, TvkDC* dc, int x, int y, const TvkShapedGlyph& g, gal_pixel color);
    bool (*covers)(TVKFONTIMPL* f, uint32_t cp);
};

struct TVKFONTIMPL {
    const TvkGlyphOps* ops;
    TvkCharset charset;
    int direct_limit;   // bytes below it are characters whose code point is the byte (0x80 or 0x100)
    int narrow[256];    // advance of code points 0..255; narrow[0] = narrow[0x0A] = 0; tab is apart
    int printable_advance;  // > 0: narrow[c] of every c in 0x20..0x7E (tvk_font_note_printable); 0: they differ
    int wide_fixed;     // > 0: the advance of every code point of 256 and up (wide_advance agrees); 0: ask it
    int invalid_width;  // advance of an invalid or cut-short byte, > 0
    int tab_width;      // TVK_TAB_STOPS * metrics.ave_width, > 0
    int overhang;       // how far ink may reach beyond a cell (clipping margin), >= 0
    int size;           // what LOGFONT.size reports
    FONTMETRICS metrics;
    char family[64];    // the name it was made for (registry key, with size)
    int refs;           // logical fonts using it; static implementations are not counted
    TVKFONTIMPL* next;  // registry list of made-on-demand implementations
    void* priv;         // the glyph source's own state (FreeType face and caches)
    char mbc_part;      // LOGFONT.mbc_devfont points here for multi-byte sets
};

// The built-in test fonts by name ("test", "test-utf8", "test-gbk"), or null.
TVKFONTIMPL* tvk_test_font_impl(const char* name);

// A FreeType implementation of a family fontconfig knows, at a pixel size, or
// null (unknown family, no usable face, out of memory). refs starts at 0.
TVKFONTIMPL* tvk_ft_font_open(const char* family, int size);
// Recomputes a FreeType implementation's caches from scratch: every cached
// entry is found by lookup and the counts agree.
bool tvk_ft_font_check(const TVKFONTIMPL* f);

// Sets printable_advance from `narrow`; called whenever `narrow` is filled.
void tvk_font_note_printable(TVKFONTIMPL* f);

// --- the registry and the measuring core -----------------------------------------

// The implementation behind a logical font (the system font's for null).
TVKFONTIMPL* tvk_font_impl(PLOGFONT font);

// Recomputes the registry: every implementation's refs equals the number of
// live logical fonts that use it, and every logical font's impl is a static
// one or in the list.
bool tvk_font_registry_check();
int tvk_font_live_count();  // logical fonts made by CreateLogFontByName and not destroyed

struct TvkTextExtent {
    int bytes;  // bytes of the characters that fit
    int chars;  // characters that fit
    int width;  // their advance, clamped to INT_MAX
};

// Measures len bytes at text in the font. With max_extent > 0 only whole
// characters whose end stays within max_extent are taken; otherwise all.
// pos_chars[i] and dx_chars[i] (where given, room for len entries) receive
// the byte position and the start x of the i-th character taken.
TvkTextExtent tvk_font_measure(PLOGFONT font, const char* text, int len, int max_extent, int* pos_chars,
                               int* dx_chars);

// A cluster of measured text: bytes [from, to) drawn as one unit starting at
// x (from the call's start) and `adv` wide. Text that needs no shaping has one
// cluster per character.
struct TvkCluster {
    int from, to;
    int x, adv;
    bool missing;  // drawn with the missing-glyph box: no face has a glyph for it
    bool unsafe;   // the shaper says the text may not be cut before it
};

// The clusters of len bytes at text in the font, at most max of them written
// to out; answers how many there are.
int tvk_font_clusters(PLOGFONT font, const char* text, int len, TvkCluster* out, int max);

// Draws len bytes at text with the top-left at (x, y) into dc in its text
// colour, filling the extent with its background colour first in opaque
// mode. Returns the width (as measured).
int tvk_font_draw(PLOGFONT font, TvkDC* dc, int x, int y, const char* text, int len);
