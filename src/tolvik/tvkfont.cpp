// Logical fonts: the registry, metrics, character lengths, and the measuring
// and drawing core that the DC-level text functions wrap.
//
// Registry: every logical font made by CreateLogFontByName is a TvkLogFont
// in `g_fonts`; made-on-demand implementations (FreeType) are in `g_impls`
// and live while a logical font uses them. The system font is static and
// never in the list, so DestroyLogFont cannot reach it.
#include <algorithm>
#include <climits>
#include <cstring>
#include <strings.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tvkfont_internal.h"

struct TvkLogFont {
    LOGFONT lf;  // first: a PLOGFONT is the record's address
    TvkLogFont* next;
};
static_assert(std::is_standard_layout_v<TvkLogFont> && offsetof(TvkLogFont, lf) == 0);

static TvkLogFont* g_fonts = nullptr;   // live logical fonts
static TVKFONTIMPL* g_impls = nullptr;  // made-on-demand implementations, refs > 0

static void fill_logfont(LOGFONT* lf, const char* name, TVKFONTIMPL* impl) {
    memset(lf, 0, sizeof *lf);
    strncpy(lf->name, name, sizeof lf->name - 1);
    strncpy(lf->charset, tvk_charset_name(impl->charset), sizeof lf->charset - 1);
    lf->size = impl->size;
    lf->mbc_devfont = impl->charset == TVK_CS_ISO8859_1 ? nullptr : &impl->mbc_part;
    lf->impl = impl;
}

PLOGFONT GetSystemFont(void) noexcept {
    static LOGFONT system_font;
    static bool ready = false;
    if (!ready) {
        fill_logfont(&system_font, "test", tvk_test_font_impl("test"));
        ready = true;
    }
    return &system_font;
}

TVKFONTIMPL* tvk_font_impl(PLOGFONT font) {
    if (font && font->impl) return font->impl;
    return GetSystemFont()->impl;
}

// --- creating and destroying ----------------------------------------------------------

static int clamp_size(int size) {
    if (size <= 0) return 16;
    return size > 256 ? 256 : size;
}

// A FreeType implementation of the family at the size, shared when one exists.
static TVKFONTIMPL* ft_impl_for(const char* name, int size) {
    for (TVKFONTIMPL* f = g_impls; f; f = f->next)
        if (f->size == size && strcasecmp(f->family, name) == 0) return f;
    TVKFONTIMPL* f = tvk_ft_font_open(name, size);
    if (!f) return nullptr;
    f->refs = 0;
    f->next = g_impls;
    g_impls = f;
    return f;
}

static void impl_unref(TVKFONTIMPL* f) {
    if (!f->ops->release || --f->refs > 0) return;
    for (TVKFONTIMPL** pp = &g_impls; *pp; pp = &(*pp)->next)
        if (*pp == f) {
            *pp = f->next;
            break;
        }
    f->ops->release(f);
}

PLOGFONT CreateLogFontByName(const char* name, int size) noexcept {
    if (!name || !*name || strlen(name) >= sizeof(LOGFONT::name)) return nullptr;
    TvkLogFont* rec = static_cast<TvkLogFont*>(tvkMalloc(sizeof(TvkLogFont)));
    if (!rec) return nullptr;
    TVKFONTIMPL* impl = tvk_test_font_impl(name);
    if (!impl) impl = ft_impl_for(name, clamp_size(size));
    if (!impl) {
        tvkFree(rec);
        return nullptr;
    }
    if (impl->ops->release) ++impl->refs;
    fill_logfont(&rec->lf, name, impl);
    rec->next = g_fonts;
    g_fonts = rec;
    return &rec->lf;
}

void DestroyLogFont(PLOGFONT font) noexcept {
    if (!font) return;
    for (TvkLogFont** pp = &g_fonts; *pp; pp = &(*pp)->next) {
        if (&(*pp)->lf != font) continue;
        TvkLogFont* rec = *pp;
        *pp = rec->next;
        impl_unref(rec->lf.impl);
        tvkFree(rec);
        return;
    }
    // Not made by CreateLogFontByName (the system font, a stale pointer): nothing to do.
}

bool tvk_font_registry_check() {
    for (TvkLogFont* r = g_fonts; r; r = r->next) {
        TVKFONTIMPL* f = r->lf.impl;
        if (!f || !f->ops) return false;
        if (!f->ops->release) {
            if (f != tvk_test_font_impl(f->family)) return false;
            continue;
        }
        bool listed = false;
        for (TVKFONTIMPL* g = g_impls; g; g = g->next) listed |= g == f;
        if (!listed) return false;
    }
    for (TVKFONTIMPL* f = g_impls; f; f = f->next) {
        int users = 0;
        for (TvkLogFont* r = g_fonts; r; r = r->next) users += r->lf.impl == f;
        if (users == 0 || users != f->refs || !tvk_ft_font_check(f)) return false;
    }
    return true;
}

int tvk_font_live_count() {
    int n = 0;
    for (TvkLogFont* r = g_fonts; r; r = r->next) ++n;
    return n;
}

// --- metrics and character lengths ---------------------------------------------------

// The well-formed two- and three-byte UTF-8 characters (everything from U+0080
// to U+FFFF but surrogates) at p, decoded in line: their length with the code
// point in *cp; 0 for anything else, which tvk_charset_decode answers. Text of
// such characters (CJK) is walked and measured at this speed.
static inline int utf8_short_char(const unsigned char* p, int n, uint32_t* cp) {
    unsigned b = p[0];
    if (b >= 0xC2 && b <= 0xDF) {
        if (n < 2 || (p[1] & 0xC0) != 0x80) return 0;
        *cp = (b & 0x1Fu) << 6 | (p[1] & 0x3Fu);
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        if (n < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return 0;
        uint32_t v = (b & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
        if (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF)) return 0;  // overlong, surrogate
        *cp = v;
        return 3;
    }
    return 0;
}

// One character of the n > 0 bytes at p in set cs, as tvk_charset_decode
// answers it (cp may be null), with the short UTF-8 characters decoded in
// line.
static inline int decode_char(TvkCharset cs, const unsigned char* p, int n, uint32_t* cp) {
    uint32_t v;
    if (cs == TVK_CS_UTF8)
        if (int l = utf8_short_char(p, n, &v)) {
            if (cp) *cp = v;
            return l;
        }
    return tvk_charset_decode(cs, p, n, cp);
}

void GetFontMetrics(PLOGFONT font, FONTMETRICS* metrics) noexcept {
    if (metrics) *metrics = tvk_font_impl(font)->metrics;
}

int GetFirstMCharLen(PLOGFONT font, const char* p, int len) noexcept {
    if (!p || len <= 0) return 0;
    // Callers walk whole texts character by character: ASCII (a character of
    // its own in every set) and short UTF-8 characters answer here.
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    if (u[0] < 0x80) return 1;
    return decode_char(tvk_font_impl(font)->charset, u, len, nullptr);
}

// --- measuring and drawing ---------------------------------------------------------------

struct TvkStep {
    int len;        // bytes of the character, >= 1
    int adv;        // its advance at the pen position
    uint32_t glyph; // code point or TVK_GLYPH_INVALID | byte
};

static int tab_advance(const TVKFONTIMPL* f, long long x) {
    return f->tab_width - (int)(x % f->tab_width);
}

// A step that stops the fast path: the text has a character that is drawn
// right only when shaped.
static const TvkStep kNeedsShaping = {0, 0, 0};

// One character of the n > 0 bytes at p, with the pen at x (relative to the
// call's start). With Check, a character that needs shaping in a font that
// shapes gives kNeedsShaping.
template <bool Check>
static inline TvkStep font_step(TVKFONTIMPL* f, const unsigned char* p, int n, long long x) {
    unsigned b = p[0];
    if ((int)b < f->direct_limit) {
        if (b == '\t') return {1, tab_advance(f, x), b};
        return {1, f->narrow[b], b};
    }
    uint32_t cp = 0;
    int l = decode_char(f->charset, p, n, &cp);
    if (l <= 0) return {1, f->invalid_width, TVK_GLYPH_INVALID | b};
    if constexpr (Check)
        if (cp >= 0x300 && tvk_cp_shaped(cp) && f->ops->shape) return kNeedsShaping;
    return {l, cp < 256 ? f->narrow[cp] : f->wide_fixed > 0 ? f->wide_fixed : f->ops->wide_advance(f, cp), cp};
}

static int clamp_int(long long v) { return v > INT_MAX ? INT_MAX : (int)v; }

// The advance of the 8 one-byte characters at p, none a tab, or -1 when one
// of them is a tab or a byte at or above the font's direct limit. Text of
// one-byte characters (ASCII) is measured at this speed: a word read, two
// mask tests and eight table lookups.
static inline int one_byte_block(const TVKFONTIMPL* f, const unsigned char* p) {
    uint64_t w;
    memcpy(&w, p, sizeof w);
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    if (f->direct_limit <= 0x80 && (w & kHighs)) return -1;
    const uint64_t t = w ^ (kOnes * '\t');  // a zero byte where a tab is
    if ((t - kOnes) & ~t & kHighs) return -1;
    const int* n = f->narrow;
    return n[p[0]] + n[p[1]] + n[p[2]] + n[p[3]] + n[p[4]] + n[p[5]] + n[p[6]] + n[p[7]];
}

void tvk_font_note_printable(TVKFONTIMPL* f) {
    int adv = f->narrow[0x20];
    for (int c = 0x21; c < 0x7F && adv > 0; ++c)
        if (f->narrow[c] != adv) adv = 0;
    f->printable_advance = adv > 0 ? adv : 0;
}

// The number of printable ASCII bytes (0x20..0x7E) at the start of the n
// bytes at p. For a font whose printable_advance is set each of them
// advances by it: text of a fixed-pitch font is measured a run at a time,
// with no table lookup.
static inline int printable_prefix(const unsigned char* p, int n) {
    int i = 0;
#if defined(__SSE2__)
    // 16 bytes a step where the processor has 16-byte compares (as signed
    // bytes, those at or above 0x80 are below 0x20).
    const __m128i below = _mm_set1_epi8(0x1F), above = _mm_set1_epi8(0x7F);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int in = _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above)));
        if (in != 0xFFFF) return i + __builtin_ctz(~(unsigned)in);
    }
#endif
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        memcpy(&w, p + i, sizeof w);
        const uint64_t below = (w - kOnes * 0x20) & ~w;  // high bit set in a byte below 0x20 (of bytes < 0x80)
        const uint64_t d = w ^ (kOnes * 0x7F);           // a zero byte where a 0x7F is
        const uint64_t del = (d - kOnes) & ~d;
        if ((w | below | del) & kHighs) break;
    }
    while (i < n && p[i] >= 0x20 && p[i] < 0x7F) ++i;
    return i;
}

// The measuring loop, once with and once without per-character outputs, so
// that the common case stores nothing per character. With Check it stops at
// the first character that needs shaping (*shaped set, the result is void).
template <bool Outputs, bool Check, bool Printable = false>
static TvkTextExtent measure_run(TVKFONTIMPL* f, const unsigned char* p, int len, long long limit, int* pos_chars,
                                 int* dx_chars, bool* shaped) {
    long long x = 0;
    int i = 0, chars = 0;
    while (i < len) {
        if constexpr (!Outputs) {
            // Whole blocks of one-byte characters that fit the limit; the
            // rest character by character, the same steps as below.
            if constexpr (Printable) {
                // The run of printable bytes from here, as far as it fits
                // the limit, at once; the byte that ends it takes the
                // steps below.
                const int adv = f->printable_advance;
                int want = len - i;
                if ((long long)adv * want > limit - x) want = limit > x ? (int)((limit - x) / adv) : 0;
                const int k = printable_prefix(p + i, want);
                x += (long long)adv * k;
                i += k;
                chars += k;
                if (i >= len) break;
            }
            if (len - i >= 8) {
                int adv = one_byte_block(f, p + i);
                if (adv >= 0 && x + adv <= limit) {
                    x += adv;
                    i += 8;
                    chars += 8;
                    continue;
                }
            }
        }
        TvkStep s = font_step<Check>(f, p + i, len - i, x);
        if constexpr (Check)
            if (s.len == 0) {
                *shaped = true;
                break;
            }
        if (x + s.adv > limit) break;
        if constexpr (Outputs) {
            if (pos_chars) pos_chars[chars] = i;
            if (dx_chars) dx_chars[chars] = clamp_int(x);
        }
        x += s.adv;
        i += s.len;
        ++chars;
    }
    return TvkTextExtent{i, chars, clamp_int(x)};
}

// The fast path: a cached advance per character. *shaped is set (and the
// result void) when the text has a character that needs shaping, unless
// `check` is off.
static TvkTextExtent measure_fast(TVKFONTIMPL* f, const unsigned char* p, int len, long long limit, int* pos_chars,
                                  int* dx_chars, bool check, bool* shaped) {
    *shaped = false;
    if (pos_chars || dx_chars)
        return check ? measure_run<true, true>(f, p, len, limit, pos_chars, dx_chars, shaped)
                     : measure_run<true, false>(f, p, len, limit, pos_chars, dx_chars, shaped);
    if (f->printable_advance > 0)
        return check ? measure_run<false, true, true>(f, p, len, limit, nullptr, nullptr, shaped)
                     : measure_run<false, false, true>(f, p, len, limit, nullptr, nullptr, shaped);
    return check ? measure_run<false, true>(f, p, len, limit, nullptr, nullptr, shaped)
                 : measure_run<false, false>(f, p, len, limit, nullptr, nullptr, shaped);
}

// --- shaped text -----------------------------------------------------------------------
//
// Text with a character that needs shaping is laid out as clusters: tabs,
// line returns, zero bytes and invalid bytes are cells of their own, as in
// the fast path; the well-formed pieces between them are shaped by the font,
// and each cluster the shaper answers (a base with its marks, a conjunct, an
// emoji sequence) is one cell, measured and hit as a whole.

namespace {
struct TvkCell {
    int from, to;  // bytes
    int chars;     // characters in them
    long long x;   // pen at the cell's start, from the call's start
    int adv;
    int g0, ng;    // its glyphs in the run, when shaped
    bool shaped;   // a cluster of shaped text; else one character drawn as `glyph`
    uint32_t glyph;
    bool unsafe;
};

struct TvkShapedText {
    TvkArray<TvkCell> cells;
    TvkGlyphRun run;
    TvkShapedText() = default;
    TvkShapedText(const TvkShapedText&) = delete;
    TvkShapedText& operator=(const TvkShapedText&) = delete;
    ~TvkShapedText() {
        cells.release();
        run.release();
    }
};
}  // namespace

static int utf8_chars(const unsigned char* p, int from, int to) {
    int n = 0;
    for (int i = from; i < to; ++i) n += (p[i] & 0xC0) != 0x80;
    return n;
}

static bool piece_end(unsigned b) { return b == '\t' || b == '\n' || b == 0; }

// The shaped piece [from, j) at p as cells from pen x on; false without memory.
static bool push_clusters(TvkShapedText* st, const unsigned char* p, int from, int j, int g0, long long* x) {
    const TvkGlyphRun& run = st->run;
    int at = from;  // bytes before it are in cells
    for (int k = g0; k < run.n;) {
        int c = run.v[k].cluster, e = k, adv = 0;  // the cluster's glyphs [k, e)
        while (e < run.n && run.v[e].cluster == c) adv += run.v[e++].adv;
        // Bytes the shaper gave no glyph of their own (a removed zero-width
        // character) before the cluster join it.
        int ct = e < run.n ? std::max(at, from + run.v[e].cluster) : j;
        if (!st->cells.push(TvkCell{at, ct, utf8_chars(p, at, ct), *x, adv, k, e - k, true, 0, run.v[k].unsafe}))
            return false;
        *x += adv;
        at = ct;
        k = e;
    }
    if (at < j && !st->cells.push(TvkCell{at, j, utf8_chars(p, at, j), *x, 0, run.n, 0, true, 0, false})) return false;
    return true;
}

// A word: the bytes from i up to the next space, tab, line return, zero byte
// or invalid sequence; *shaped tells whether it has a character that needs
// shaping.
static int word_end(TVKFONTIMPL* f, const unsigned char* p, int len, int i, bool* shaped) {
    *shaped = false;
    int j = i;
    while (j < len && p[j] != ' ' && !piece_end(p[j])) {
        uint32_t cp = p[j];
        int l = p[j] < 0x80 ? 1 : decode_char(f->charset, p + j, len - j, &cp);
        if (l <= 0) break;
        *shaped |= cp >= 0x300 && tvk_cp_shaped(cp);
        j += l;
    }
    return j;
}

// Lays out len bytes at p as cells; false without memory. Each word with a
// character that needs shaping is shaped on its own; the rest (the other
// words, every space, tabs, invalid bytes) are the fast path's characters,
// one cell each: with no kerning and no ligatures a word that needs no
// shaping measures the same either way. No shaping reaches past its word, so
// the cells of a word, and the spaces around it, do not depend on the words
// after it: a line that ends before a word measures the same whatever is
// typed there (a relayout re-lays no line that ends before the word of the
// change), and whether a text is measured whole or cut after a word.
static bool shape_text(TVKFONTIMPL* f, const unsigned char* p, int len, TvkShapedText* st) {
    long long x = 0;
    for (int i = 0; i < len;) {
        bool shaped = false;
        int j = p[i] == ' ' || piece_end(p[i]) ? i : word_end(f, p, len, i, &shaped);
        if (shaped) {
            int g0 = st->run.n;
            if (!f->ops->shape(f, p + i, j - i, &st->run)) return false;
            for (int k = g0; k < st->run.n; ++k) st->run.v[k].cluster = std::min(st->run.v[k].cluster, j - i);
            if (!push_clusters(st, p, i, j, g0, &x)) return false;
            i = j;
            continue;
        }
        // The word's characters, or the one byte that ends words, as the fast path has them.
        for (int end = std::max(j, i + 1); i < end;) {
            TvkStep s = font_step<false>(f, p + i, len - i, x);
            if (!st->cells.push(TvkCell{i, i + s.len, 1, x, s.adv, 0, 0, false, s.glyph, false})) return false;
            x += s.adv;
            i += s.len;
        }
    }
    return true;
}

// The shaped text measured as the fast path measures: whole cells within the limit.
static TvkTextExtent measure_cells(const TvkShapedText& st, const unsigned char* p, long long limit, int* pos_chars,
                                   int* dx_chars) {
    int bytes = 0, chars = 0;
    long long x = 0;
    for (int k = 0; k < st.cells.n; ++k) {
        const TvkCell& c = st.cells.v[k];
        if (c.x + c.adv > limit) break;
        if (pos_chars || dx_chars)
            for (int b = c.from, q = 0; b < c.to && q < c.chars; ++b) {
                if (c.shaped && (p[b] & 0xC0) == 0x80) continue;
                if (pos_chars) pos_chars[chars + q] = b;
                if (dx_chars) dx_chars[chars + q] = clamp_int(c.x);
                ++q;
            }
        chars += c.chars;
        bytes = c.to;
        x = c.x + c.adv;
    }
    return TvkTextExtent{bytes, chars, clamp_int(x)};
}

TvkTextExtent tvk_font_measure(PLOGFONT font, const char* text, int len, int max_extent, int* pos_chars,
                               int* dx_chars) {
    if (!text || len <= 0) return TvkTextExtent{0, 0, 0};
    TVKFONTIMPL* f = tvk_font_impl(font);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    long long limit = max_extent > 0 ? max_extent : LLONG_MAX;
    bool shaped = false;
    TvkTextExtent ext = measure_fast(f, p, len, limit, pos_chars, dx_chars, true, &shaped);
    if (!shaped) return ext;
    TvkShapedText st;
    if (shape_text(f, p, len, &st)) return measure_cells(st, p, limit, pos_chars, dx_chars);
    // Without memory for shaping, the text is measured as the fast path would.
    return measure_fast(f, p, len, limit, pos_chars, dx_chars, false, &shaped);
}

int tvk_font_clusters(PLOGFONT font, const char* text, int len, TvkCluster* out, int max) {
    if (!text || len <= 0) return 0;
    TVKFONTIMPL* f = tvk_font_impl(font);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    bool shaped = false;
    measure_fast(f, p, len, LLONG_MAX, nullptr, nullptr, true, &shaped);
    TvkShapedText st;
    if (shaped && !shape_text(f, p, len, &st)) return 0;
    if (!shaped) {
        // One cluster per character, from the fast path's steps.
        long long x = 0;
        for (int i = 0; i < len;) {
            TvkStep s = font_step<false>(f, p + i, len - i, x);
            if (!st.cells.push(TvkCell{i, i + s.len, 1, x, s.adv, 0, 0, false, s.glyph, false})) return 0;
            x += s.adv;
            i += s.len;
        }
    }
    for (int k = 0; k < st.cells.n && k < max; ++k) {
        const TvkCell& c = st.cells.v[k];
        bool missing = false;
        if (c.shaped)
            for (int g = c.g0; g < c.g0 + c.ng; ++g) missing |= st.run.v[g].id == 0;
        else if (!(c.glyph & TVK_GLYPH_INVALID) && c.glyph >= 0x80 && f->ops->covers)
            missing = !f->ops->covers(f, c.glyph);
        out[k] = TvkCluster{c.from, c.to, clamp_int(c.x), c.adv, missing, c.unsafe};
    }
    return st.cells.n;
}

static bool drawn(uint32_t g) { return g != 0 && g != '\n' && g != '\t' && g != ' '; }

namespace {
// The horizontal spans (client coordinates, widened by the font's overhang)
// of the paint rectangles that meet the rows [top, bottom). Without paint
// rectangles, or with more than it keeps, every column counts.
class PaintColumns {
public:
    PaintColumns(const TvkDC* dc, int overhang, long long top, long long bottom) {
        if (dc->paint_rects.empty()) return;
        filter_ = true;
        for (const RECT& r : dc->paint_rects) {
            long long t = (long long)r.top - dc->org_y - overhang, b = (long long)r.bottom - dc->org_y + overhang;
            if (b <= top || t >= bottom) continue;
            if (n_ == kMax) {
                filter_ = false;
                return;
            }
            lo_[n_] = (long long)r.left - dc->org_x - overhang;
            hi_[n_] = (long long)r.right - dc->org_x + overhang;
            ++n_;
        }
    }
    bool none() const { return filter_ && n_ == 0; }
    bool meets(long long l, long long r) const {
        if (!filter_) return true;
        for (int i = 0; i < n_; ++i)
            if (r > lo_[i] && l < hi_[i]) return true;
        return false;
    }

private:
    static constexpr int kMax = 16;
    bool filter_ = false;
    int n_ = 0;
    long long lo_[kMax], hi_[kMax];
};
}  // namespace

// Draws the cells that can touch the clip rectangle and the painted columns.
// A cell counts as a pixel wide at least: a cluster of marks that has no
// advance of its own still has ink.
static void draw_cells(TVKFONTIMPL* f, TvkDC* dc, int x, int y, const TvkShapedText& st, int clip_l, int clip_r,
                       const PaintColumns& cols) {
    for (int k = 0; k < st.cells.n; ++k) {
        const TvkCell& c = st.cells.v[k];
        long long cx = (long long)x + c.x, right = cx + std::max(c.adv, 1);
        if (cx >= clip_r) break;
        if (right <= clip_l || !cols.meets(cx, right)) continue;
        if (!c.shaped) {
            if (drawn(c.glyph)) f->ops->draw_glyph(f, dc, (int)cx, y, c.glyph, c.adv, dc->text_color);
            continue;
        }
        long long pen = cx;
        for (int g = c.g0; g < c.g0 + c.ng; ++g) {
            f->ops->draw_shaped(f, dc, (int)pen, y, st.run.v[g], dc->text_color);
            pen += st.run.v[g].adv;
        }
    }
}

int tvk_font_draw(PLOGFONT font, TvkDC* dc, int x, int y, const char* text, int len) {
    if (!text || len <= 0) return 0;
    TVKFONTIMPL* f = tvk_font_impl(font);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    // Measured as tvk_font_measure does, shaping (where it must) only once.
    bool shaped = false;
    TvkTextExtent ext = measure_fast(f, p, len, LLONG_MAX, nullptr, nullptr, true, &shaped);
    TvkShapedText st;
    if (shaped && !(shaped = shape_text(f, p, len, &st)))
        ext = measure_fast(f, p, len, LLONG_MAX, nullptr, nullptr, false, &shaped);
    else if (shaped)
        ext = measure_cells(st, p, LLONG_MAX, nullptr, nullptr);
    if (!dc || ext.bytes == 0) return ext.width;
    long long bottom = (long long)y + f->metrics.font_height;
    if (dc->bk_mode == HBM_OPAQUE && ext.width > 0)
        tvk_dc_fill_rect(dc, RECT{x, y, clamp_int((long long)x + ext.width), clamp_int(bottom)}, dc->bk_color);
    // Only cells that can touch the clip rectangle are drawn; the rest are just stepped over.
    int clip_l = dc->clip.left - dc->org_x - f->overhang, clip_r = dc->clip.right - dc->org_x + f->overhang;
    int clip_t = dc->clip.top - dc->org_y - f->overhang, clip_b = dc->clip.bottom - dc->org_y + f->overhang;
    if (bottom <= clip_t || y >= clip_b) return ext.width;
    // While an update region is painted, only the columns of its rectangles
    // that the text's rows meet can change: glyphs outside them are skipped.
    PaintColumns cols(dc, f->overhang, y, bottom);
    if (cols.none()) return ext.width;
    if (shaped) {
        draw_cells(f, dc, x, y, st, clip_l, clip_r, cols);
        return ext.width;
    }
    long long pen = 0;
    for (int i = 0; i < ext.bytes;) {
        TvkStep s = font_step<false>(f, p + i, ext.bytes - i, pen);
        long long cx = (long long)x + pen;
        if (cx >= clip_r) break;
        if (cx + s.adv > clip_l && drawn(s.glyph) && cols.meets(cx, cx + s.adv))
            f->ops->draw_glyph(f, dc, (int)cx, y, s.glyph, s.adv, dc->text_color);
        pen += s.adv;
        i += s.len;
    }
    return ext.width;
}
