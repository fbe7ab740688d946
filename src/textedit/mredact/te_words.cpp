// Word boundaries through ICU's break iterator (see te_words.h).
//
// The iterator reads a "view": for UTF-8 the whole text in place (its native
// indexes are the byte indexes); for ISO-8859-1 and GBK a window of the text
// converted to UTF-16, with the byte offset of every UTF-16 unit. A window's
// answer counts only where it cannot depend on the bytes outside it: at least
// kMargin bytes inside each cut end of the window (an end of the text is no
// cut). Otherwise the window doubles and the question is asked again.
#include "te_words.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <unicode/ucnv.h>
#include <unicode/utext.h>
#include <unicode/uversion.h>

#include <cstring>

#include "tolvik/tvkobject.h"

namespace {

constexpr int kMargin = 32;       // bytes of context kept on each cut side
constexpr int kFirstWindow = 256;  // bytes on each side of the position, at first
// While held (te_words_hold), a converted window reaches this far ahead of
// the position at first, so that the questions that follow (a relayout's
// next lines) find their answers in it.
constexpr int kHeldAhead = 16384;

}  // namespace

struct te_words {
    UBreakIterator* bi;
    UBreakIterator* lines;  // the line-break iterator (UAX #14); opened on first use
    UText* ut;  // over the UTF-8 bytes, or over `u16`
    UConverter* conv;
    te_charset conv_cs;
    // The converted window: n UTF-16 units, and for each the offset of its
    // first byte from the window's start (offs[n] = the window's byte length).
    UChar* u16;
    int* offs;
    int cap;  // units that u16 and offs (less one) hold
    // te_words_hold: the text that `ut` reads while held (in charset
    // held_cs: UTF-8 whole, or the converted window [win_lo, win_hi) of
    // win_n units), else null.
    bool hold;
    const char* held_text;
    int held_len;
    te_charset held_cs;
    int win_lo, win_hi, win_n;
    // GBK lead bytes 0x80-0xFF (bit i - 0x80): whose double-byte characters
    // have been looked at, and those whose characters are all plain
    // (gbk_lead_plain).
    uint8_t lead_known[16], lead_plain[16];
    bool out_of_memory;  // a window could not be converted for want of memory
    // Clusters: whether te_clusters_edge applies rule GB9c itself (ICU's
    // rules lack it).
    bool conjunct_rule;
};

te_charset te_charset_of(const char* name) {
    if (!name) return TE_CS_LATIN1;
    if (strcmp(name, "UTF-8") == 0) return TE_CS_UTF8;
    if (strcmp(name, "GBK") == 0) return TE_CS_GBK;
    return TE_CS_LATIN1;
}

namespace {

te_words* new_iterator(UBreakIteratorType type) {
    auto* w = static_cast<te_words*>(tvkCalloc(1, sizeof(te_words)));
    if (!w) return nullptr;
    UErrorCode st = U_ZERO_ERROR;
    w->bi = ubrk_open(type, "", nullptr, 0, &st);
    if (U_FAILURE(st)) {
        te_words_free(w);
        return nullptr;
    }
    return w;
}

// Whether the rules of character iterator `bi` keep the conjunct क्ष (ka,
// virama, ssa) whole, as rule GB9c does. Versions from 74 on have the rule.
bool icu_joins_conjuncts(UBreakIterator* bi) {
#if U_ICU_VERSION_MAJOR_NUM >= 74
    (void)bi;
    return true;
#else
    static const UChar kssa[] = {0x0915, 0x094D, 0x0937};
    UErrorCode st = U_ZERO_ERROR;
    ubrk_setText(bi, kssa, 3, &st);
    return U_SUCCESS(st) && ubrk_following(bi, 0) == 3;
#endif
}

}  // namespace

te_words* te_words_new() { return new_iterator(UBRK_WORD); }
te_words* te_clusters_new() {
    te_words* w = new_iterator(UBRK_CHARACTER);
    if (w) w->conjunct_rule = !icu_joins_conjuncts(w->bi);
    return w;
}

void te_clusters_set_conjunct_rule(te_words* w, bool own) {
    if (w) w->conjunct_rule = own;
}

void te_words_free(te_words* w) {
    if (!w) return;
    if (w->bi) ubrk_close(w->bi);
    if (w->lines) ubrk_close(w->lines);
    if (w->ut) utext_close(w->ut);
    if (w->conv) ucnv_close(w->conv);
    tvkFree(w->u16);
    tvkFree(w->offs);
    tvkFree(w);
}

namespace {

// What the break iterator reads, and how its indexes map to bytes.
struct View {
    const char* text;
    int lo, hi;        // the bytes it covers
    bool whole;        // native index = byte index
    const int* offs;   // else: byte of unit i = lo + offs[i]
    int n;             // units
    int len;           // the text's length
    const UChar* u16 = nullptr;  // the units, when not whole

    int byte(int32_t native) const {
        if (whole) return native;
        if (native < 0) return lo;
        return lo + offs[native > n ? n : native];
    }
    // The first unit whose byte is at or after `b`.
    int32_t native(int b) const {
        if (whole) return b;
        int a = 0, z = n;
        while (a < z) {
            int m = (a + z) / 2;
            if (lo + offs[m] < b) a = m + 1;
            else z = m;
        }
        return a;
    }
    // A position found here holds for the whole text.
    bool sure(int b) const { return (lo == 0 || b >= lo + kMargin) && (hi == len || b <= hi - kMargin); }
};

bool is_word(UBreakIterator* bi) { return ubrk_getRuleStatus(bi) >= UBRK_WORD_NONE_LIMIT; }

// A stop of the view: the boundary `b` whose segment is a word or a line
// return. *sure: the answer holds for the whole text.
int view_stop(UBreakIterator* bi, const View& v, int at, bool forward, bool* sure) {
    int32_t p = v.native(at);
    if (forward) {
        int32_t b = ubrk_following(bi, p);
        while (b != UBRK_DONE) {
            int32_t next = ubrk_next(bi);
            if (next == UBRK_DONE) break;  // b is the view's end
            int at_b = v.byte(b);
            if (is_word(bi) || v.text[at_b] == '\n') {
                *sure = v.sure(at_b);
                return at_b;
            }
            b = next;
        }
        *sure = v.hi == v.len;
        return v.hi;
    }
    int32_t b = ubrk_preceding(bi, p);
    while (b != UBRK_DONE) {
        ubrk_next(bi);
        int at_b = v.byte(b);
        if (is_word(bi) || v.text[at_b] == '\n') {
            *sure = v.sure(at_b);
            return at_b;
        }
        ubrk_previous(bi);
        b = ubrk_previous(bi);
    }
    *sure = v.lo == 0;
    return v.lo;
}

bool view_segment(UBreakIterator* bi, const View& v, int at, int* begin, int* end, bool* sure) {
    int32_t p = v.native(at);
    int32_t e = ubrk_following(bi, p);
    int32_t b;
    if (e == UBRK_DONE) {  // at the view's end: the segment before it
        e = ubrk_last(bi);
        b = ubrk_previous(bi);
        if (b == UBRK_DONE) b = e;
    } else {
        b = ubrk_previous(bi);
    }
    ubrk_next(bi);  // back to e: the status of [b, e)
    bool word = b != e && is_word(bi);
    *begin = v.byte(b);
    *end = v.byte(e);
    *sure = v.sure(*begin) && v.sure(*end);
    return word;
}

// Whether the rules of clusters surely put a boundary between two code
// points, judged from their cluster-break properties alone: no rule joins
// them (CR LF, Hangul jamo, a prepended or extending mark, a joiner, a pair
// of regional indicators, an Indic conjunct). False also where it would
// take the text around them to tell; the iterator answers those.
bool sure_boundary(UChar32 before, UChar32 after) {
    if (before < 0x80 && after < 0x80) return !(before == '\r' && after == '\n');
    int p = u_getIntPropertyValue(before, UCHAR_GRAPHEME_CLUSTER_BREAK);
    int n = u_getIntPropertyValue(after, UCHAR_GRAPHEME_CLUSTER_BREAK);
    if (p == U_GCB_CR) return n != U_GCB_LF;
    if (p == U_GCB_CONTROL || p == U_GCB_LF || n == U_GCB_CONTROL || n == U_GCB_CR || n == U_GCB_LF) return true;
    switch (p) {
        case U_GCB_L:
        case U_GCB_V:
        case U_GCB_LV:
        case U_GCB_LVT:
        case U_GCB_T:
        case U_GCB_PREPEND:
        case U_GCB_ZWJ:
        case U_GCB_REGIONAL_INDICATOR:
            return false;
        case U_GCB_EXTEND:
            if (after >= 0x0900) return false;  // an Indic consonant may join a virama's cluster
            break;
        default:
            break;
    }
    return n != U_GCB_EXTEND && n != U_GCB_ZWJ && n != U_GCB_SPACING_MARK;
}

// The boundary near unit p of a converted view (at byte `at`) that its two
// neighbouring code points settle (sure_boundary), as a unit; -1 if none.
int32_t plain_unit_edge(const View& v, int32_t p, int at, te_edge edge) {
    if (v.whole || !v.u16 || v.byte(p) != at) return -1;
    int32_t q = p;
    if (edge == TE_EDGE_AFTER && q < v.n) U16_FWD_1(v.u16, q, v.n);
    else if (edge == TE_EDGE_BEFORE && q > 0) U16_BACK_1(v.u16, 0, q);
    if (q <= 0 || q >= v.n || (edge != TE_EDGE_FLOOR && q == p)) return -1;
    int32_t i = q;
    UChar32 before, after;
    U16_PREV(v.u16, 0, i, before);
    i = q;
    U16_NEXT(v.u16, i, v.n, after);
    if (U_IS_SURROGATE(before) || U_IS_SURROGATE(after)) return -1;
    return sure_boundary(before, after) ? q : -1;
}

// A boundary of the view near `at` (te_edge); an end of the view when there
// is none that way.
int view_edge(UBreakIterator* bi, const View& v, int at, te_edge edge, bool* sure) {
    int32_t p = v.native(at);
    if (int32_t q = plain_unit_edge(v, p, at, edge); q >= 0) {
        int r = v.byte(q);
        *sure = v.sure(r);
        return r;
    }
    int32_t b;
    if (edge == TE_EDGE_AFTER) {
        b = ubrk_following(bi, p);
    } else if (edge == TE_EDGE_FLOOR && v.byte(p) == at && ubrk_isBoundary(bi, p)) {
        b = p;
    } else {
        // The iterator takes a position inside a code point (a malformed
        // sequence) for that code point's start, which may be the boundary
        // wanted: the one after the boundary found is tried too.
        b = ubrk_preceding(bi, p);
        int32_t n = b != UBRK_DONE ? ubrk_following(bi, b) : UBRK_DONE;
        if (n != UBRK_DONE && v.byte(n) < at) b = n;
    }
    if (b == UBRK_DONE) {
        bool forward = edge == TE_EDGE_AFTER;
        *sure = forward ? v.hi == v.len : v.lo == 0;
        return forward ? v.hi : v.lo;
    }
    int r = v.byte(b);
    *sure = v.sure(r);
    return r;
}

// --- the converted window ----------------------------------------------------------

bool ensure_converter(te_words* w, te_charset cs) {
    if (w->conv && w->conv_cs == cs) return true;
    if (w->conv) ucnv_close(w->conv);
    UErrorCode st = U_ZERO_ERROR;
    w->conv = ucnv_open(cs == TE_CS_GBK ? "GBK" : "ISO-8859-1", &st);
    w->conv_cs = cs;
    if (U_FAILURE(st)) w->conv = nullptr;
    return w->conv != nullptr;
}

bool ensure_room(te_words* w, int units) {
    if (units <= w->cap) return true;
    auto* u = static_cast<UChar*>(tvkRealloc(w->u16, sizeof(UChar) * (size_t)units));
    if (!u) return false;
    w->u16 = u;
    auto* o = static_cast<int*>(tvkRealloc(w->offs, sizeof(int) * ((size_t)units + 1)));
    if (!o) return false;
    w->offs = o;
    w->cap = units;
    return true;
}

bool gbk_lead(unsigned b) { return b >= 0x81 && b <= 0xFE; }
bool gbk_trail(unsigned b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// A character start at or before `want` (and at or before `at`, itself one).
// ISO-8859-1: every byte. GBK: walked back from `at` one character at a
// time; a byte below 0x80 before a lead byte is read as a trail byte.
int char_start_before(const char* text, te_charset cs, int at, int want) {
    if (want <= 0) return 0;
    if (cs != TE_CS_GBK) return want;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    int q = at;
    while (q > want) {
        unsigned b1 = t[q - 1];
        bool pair = q >= 2 && (b1 >= 0x80 || (b1 >= 0x40 && gbk_lead(t[q - 2])));
        q -= pair ? 2 : 1;
    }
    return q;
}

// Converts bytes [lo, hi) into the window that `bi` reads; false for want of
// memory or a converter.
bool convert(te_words* w, UBreakIterator* bi, te_charset cs, const char* text, int lo, int hi, View* v) {
    if (!ensure_converter(w, cs)) return false;
    if (!ensure_room(w, hi - lo + 1)) {
        w->out_of_memory = true;
        return false;
    }
    ucnv_resetToUnicode(w->conv);
    UErrorCode st = U_ZERO_ERROR;
    UChar* target = w->u16;
    const char* src = text + lo;
    ucnv_toUnicode(w->conv, &target, w->u16 + w->cap, &src, text + hi, w->offs, TRUE, &st);
    if (U_FAILURE(st)) return false;
    int n = (int)(target - w->u16);
    w->offs[n] = hi - lo;
    // Units without a source byte of their own (none for these converters)
    // take their neighbour's.
    for (int i = 0; i < n; ++i)
        if (w->offs[i] < 0) w->offs[i] = i > 0 ? w->offs[i - 1] : 0;
    w->held_text = nullptr;
    w->ut = utext_openUChars(w->ut, w->u16, n, &st);
    if (U_FAILURE(st)) return false;
    ubrk_setUText(bi, w->ut, &st);
    if (U_FAILURE(st)) return false;
    *v = View{text, lo, hi, false, w->offs, n, 0, w->u16};
    return true;
}

// Points `bi` at the first `len` bytes of UTF-8 text, read in place: the
// view of all of them. False when ICU failed.
bool read_utf8(te_words* w, UBreakIterator* bi, const char* text, int len, View* v) {
    UErrorCode st = U_ZERO_ERROR;
    w->held_text = nullptr;
    w->ut = utext_openUTF8(w->ut, text, len, &st);
    if (U_FAILURE(st)) return false;
    ubrk_setUText(bi, w->ut, &st);
    if (U_FAILURE(st)) return false;
    *v = View{text, 0, len, true, nullptr, len, len};
    return true;
}

// Runs `ask(view, &sure)` on a view of the text that holds `at`, growing a
// converted window until the answer is sure. False when ICU failed.
template <class Ask>
bool ask_words(te_words* w, te_charset cs, const char* text, int len, int at, Ask ask) {
    if (!w || !text || len <= 0) return false;
    if (at < 0) at = 0;
    if (at > len) at = len;
    const bool held = w->hold && w->held_text == text && w->held_len == len && w->held_cs == cs;
    if (cs == TE_CS_UTF8) {
        View v{text, 0, len, true, nullptr, len, len};
        if (!held) {
            if (!read_utf8(w, w->bi, text, len, &v)) return false;
            if (w->hold) w->held_text = text, w->held_len = len, w->held_cs = cs;
        }
        bool sure = true;
        ask(v, &sure);
        return true;
    }
    // The held window, when the position lies far enough inside it.
    if (held && (w->win_lo == 0 || at >= w->win_lo + kMargin) && (w->win_hi == len || at <= w->win_hi - kMargin)) {
        View v{text, w->win_lo, w->win_hi, false, w->offs, w->win_n, len, w->u16};
        bool sure = true;
        ask(v, &sure);
        if (sure) return true;
    }
    for (long long k = kFirstWindow, ahead = w->hold ? kHeldAhead : kFirstWindow;; k *= 2, ahead *= 2) {
        int lo = char_start_before(text, cs, at, at - k < 0 ? 0 : (int)(at - k));
        int hi = at + ahead > len ? len : (int)(at + ahead);
        View v{};
        if (!convert(w, w->bi, cs, text, lo, hi, &v)) return false;
        v.len = len;
        if (w->hold) {
            w->held_text = text, w->held_len = len, w->held_cs = cs;
            w->win_lo = lo, w->win_hi = hi, w->win_n = v.n;
        }
        bool sure = true;
        ask(v, &sure);
        if (sure || (lo == 0 && hi == len)) return true;
    }
}

}  // namespace

int te_words_stop(te_words* w, te_charset cs, const char* text, int len, int at, bool forward) {
    if (len <= 0) return 0;
    int r = -1;
    bool ok = ask_words(w, cs, text, len, at, [&](const View& v, bool* sure) {
        r = view_stop(w->bi, v, at, forward, sure);
    });
    return ok ? r : -1;
}

bool te_words_segment(te_words* w, te_charset cs, const char* text, int len, int at, int* begin, int* end) {
    *begin = *end = at;
    bool word = false;
    if (len <= 0) return false;
    bool ok = ask_words(w, cs, text, len, at, [&](const View& v, bool* sure) {
        word = view_segment(w->bi, v, at, begin, end, sure);
    });
    if (!ok) *begin = *end = at < 0 ? 0 : at > len ? len : at;
    return ok && word;
}

void te_words_hold(te_words* w, bool hold) {
    if (!w) return;
    w->hold = hold;
    w->held_text = nullptr;
    // The long window of a hold is not kept past it.
    if (!hold && w->cap > 2 * (kFirstWindow + kMargin) * 2) {
        tvkFree(w->u16);
        tvkFree(w->offs);
        w->u16 = nullptr;
        w->offs = nullptr;
        w->cap = 0;
    }
}

namespace {

// The code point that starts at byte b (*next: the byte after it), or the
// one that ends there (*prev: its first byte); -1 where the bytes hold no
// well-formed character. UTF-8 and ISO-8859-1 only (GBK: -1).
UChar32 code_after(te_charset cs, const char* text, int len, int b, int* next) {
    if (b < 0 || b >= len || cs == TE_CS_GBK) return -1;
    const auto* t = reinterpret_cast<const uint8_t*>(text);
    if (cs == TE_CS_LATIN1) {
        *next = b + 1;
        return t[b];
    }
    int32_t i = b;
    UChar32 c;
    U8_NEXT(t, i, len, c);
    *next = i;
    return c;
}
UChar32 code_before(te_charset cs, const char* text, int len, int b, int* prev) {
    if (b <= 0 || b > len || cs == TE_CS_GBK) return -1;
    const auto* t = reinterpret_cast<const uint8_t*>(text);
    if (cs == TE_CS_LATIN1) {
        *prev = b - 1;
        return t[b - 1];
    }
    int32_t i = b;
    UChar32 c;
    U8_PREV(t, 0, i, c);
    *prev = i;
    return c;
}

// A boundary at byte b that needs no iterator: an end of the text, or two
// well-formed code points that no rule joins.
bool plain_boundary(te_charset cs, const char* text, int len, int b) {
    if (b <= 0 || b >= len) return true;
    int i = 0;
    UChar32 before = code_before(cs, text, len, b, &i), after = code_after(cs, text, len, b, &i);
    return before >= 0 && after >= 0 && sure_boundary(before, after);
}

// A code point that no cluster rule joins to anything on either side.
bool plain_code(UChar32 c) {
    int g = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
    return g == U_GCB_OTHER || g == U_GCB_CONTROL;
}


// Whether every double-byte character of GBK lead byte `lead` is a plain
// code point; its characters are converted once, at the first question.
bool gbk_lead_plain(te_words* w, unsigned lead) {
    const unsigned i = lead - 0x80, bit = 1u << (i & 7);
    if (w->lead_known[i >> 3] & bit) return (w->lead_plain[i >> 3] & bit) != 0;
    if (!ensure_converter(w, TE_CS_GBK)) return false;
    char src[2 * 190];
    int n = 0;
    for (unsigned t = 0x40; t <= 0xFE; ++t)
        if (gbk_trail(t)) src[n++] = (char)lead, src[n++] = (char)t;
    UChar out[2 * 190];
    UErrorCode st = U_ZERO_ERROR;
    int32_t got = ucnv_toUChars(w->conv, out, 2 * 190, src, n, &st);
    bool plain = U_SUCCESS(st);
    for (int32_t k = 0; plain && k < got;) {
        UChar32 c;
        U16_NEXT(out, k, got, c);
        plain = plain_code(c);
    }
    w->lead_known[i >> 3] |= (uint8_t)bit;
    if (plain) w->lead_plain[i >> 3] |= (uint8_t)bit;
    return plain;
}

// TE_EDGE_FLOOR_CHAR in GBK text without converting: `at` (a character
// start) when the characters on both sides are plain; -1 when they do not
// settle it. The character before is a double-byte one when the byte before
// its last is a lead byte (else a single byte): either way it is plain when
// that lead's characters are and its last byte is no CR.
int gbk_plain_floor(te_words* w, const char* text, int len, int at) {
    if (at <= 0 || at >= len) return at;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    bool after = t[at] < 0x80 || (gbk_lead(t[at]) && at + 1 < len && gbk_trail(t[at + 1]) && gbk_lead_plain(w, t[at]));
    bool before = t[at - 1] != '\r' && (at < 2 || !gbk_lead(t[at - 2]) || gbk_lead_plain(w, t[at - 2]));
    return after && before ? at : -1;
}

// te_clusters_edge without the iterator where the neighbouring code points
// settle it; -1 where they do not.
int plain_edge(te_charset cs, const char* text, int len, int at, te_edge edge) {
    int b = at;
    if (edge == TE_EDGE_AFTER && code_after(cs, text, len, at, &b) < 0) return -1;
    if (edge == TE_EDGE_BEFORE && code_before(cs, text, len, at, &b) < 0) return -1;
    return plain_boundary(cs, text, len, b) ? b : -1;
}

}  // namespace

namespace {

// --- Indic conjuncts (UAX #29 rule GB9c) -----------------------------------
//
// Since Unicode 15.1 a cluster does not break inside a conjunct:
//
//   Consonant [Extend Linker]* Linker [Extend Linker]*  x  Consonant
//
// (the Indic_Conjunct_Break values InCB=Consonant, InCB=Linker and
// InCB=Extend), which is how the shapers draw क्ष, स्त्र or ক্ষ: one glyph
// cluster. ICU has the rule from version 74 on, and many older versions
// have it too, as a tailoring of their character rules; where the rules of
// the ICU at hand lack it (te_clusters_new asks them about क्ष once), its
// answers are refined here. The property is not in those ICU versions; its
// sets are written out below, as Unicode 15.1 derives them.

// InCB=Linker: the viramas of Devanagari, Bengali, Gujarati, Oriya, Telugu
// and Malayalam.
bool incb_linker(UChar32 c) {
    return c == 0x094D || c == 0x09CD || c == 0x0ACD || c == 0x0B4D || c == 0x0C4D || c == 0x0D4D;
}

// InCB=Consonant: the letters of those six scripts whose
// Indic_Syllabic_Category is Consonant (240 code points), sorted.
constexpr struct {
    UChar32 lo, hi;
} kIncbConsonants[] = {
    {0x0915, 0x0939}, {0x0958, 0x095F}, {0x0978, 0x097F},                    // Devanagari
    {0x0995, 0x09A8}, {0x09AA, 0x09B0}, {0x09B2, 0x09B2}, {0x09B6, 0x09B9},  // Bengali
    {0x09DC, 0x09DD}, {0x09DF, 0x09DF}, {0x09F0, 0x09F1},
    {0x0A95, 0x0AA8}, {0x0AAA, 0x0AB0}, {0x0AB2, 0x0AB3}, {0x0AB5, 0x0AB9},  // Gujarati
    {0x0AF9, 0x0AF9},
    {0x0B15, 0x0B28}, {0x0B2A, 0x0B30}, {0x0B32, 0x0B33}, {0x0B35, 0x0B39},  // Oriya
    {0x0B5C, 0x0B5D}, {0x0B5F, 0x0B5F}, {0x0B71, 0x0B71},
    {0x0C15, 0x0C28}, {0x0C2A, 0x0C39}, {0x0C58, 0x0C5A},                    // Telugu
    {0x0D15, 0x0D3A},                                                        // Malayalam
};

bool incb_consonant(UChar32 c) {
    if (c < 0x0915 || c > 0x0D3A) return false;
    for (const auto& r : kIncbConsonants) {
        if (c < r.lo) return false;
        if (c <= r.hi) return true;
    }
    return false;
}

// InCB=Extend: the zero-width joiner, and the extending marks that combine
// (a nonzero combining class: a nukta, a Vedic tone), linkers aside. The
// zero-width non-joiner (class 0) is none: it asks for the consonants apart.
bool incb_extend(UChar32 c) {
    if (c == 0x200D) return true;
    return !incb_linker(c) && u_getCombiningClass(c) != 0 &&
           u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_EXTEND;
}

// Whether rule GB9c joins the code points on the two sides of byte b of
// UTF-8 text (0 < b < len): a consonant at b, and before it a linker with
// only linkers and extending marks around it, back to a consonant. Invalid
// bytes end the run (they join nothing).
bool conjunct_joins(const char* text, int len, int b) {
    const auto* t = reinterpret_cast<const uint8_t*>(text);
    if (t[b] != 0xE0) return false;  // every consonant is U+0915 to U+0D3A
    int32_t i = b;
    UChar32 c;
    U8_NEXT(t, i, len, c);
    if (!incb_consonant(c)) return false;
    bool linked = false;
    for (i = b; i > 0;) {
        U8_PREV(t, 0, i, c);
        if (incb_linker(c)) linked = true;
        else if (c < 0 || !incb_extend(c)) return linked && incb_consonant(c);
    }
    return false;
}

// ICU's boundary near `at`, before the conjunct rule.
int icu_cluster_edge(te_words* w, te_charset cs, const char* text, int len, int at, te_edge edge) {
    if (len <= 0) return 0;
    if (at <= 0 && edge != TE_EDGE_AFTER) return 0;
    if (at >= len && edge != TE_EDGE_BEFORE) return len;
    if (edge == TE_EDGE_FLOOR_CHAR) {
        if (text && cs == TE_CS_GBK && gbk_plain_floor(w, text, len, at) >= 0) return at;
        edge = TE_EDGE_FLOOR;
    }
    if (text) {
        int b = plain_edge(cs, text, len, at, edge);
        if (b >= 0) return b;
    }
    int r = -1;
    bool ok = ask_words(w, cs, text, len, at, [&](const View& v, bool* sure) {
        r = view_edge(w->bi, v, at, edge, sure);
    });
    return ok ? r : -1;
}

}  // namespace

// ICU's answer, then (UTF-8 only: the other charsets have no Indic letters)
// passed over every boundary that rule GB9c takes away, on in the direction
// asked: a floor or a boundary before goes back to the conjunct's start.
int te_clusters_edge(te_words* w, te_charset cs, const char* text, int len, int at, te_edge edge) {
    if (!w) return -1;
    int r = icu_cluster_edge(w, cs, text, len, at, edge);
    if (!w->conjunct_rule || cs != TE_CS_UTF8 || !text) return r;
    const te_edge on = edge == TE_EDGE_AFTER ? TE_EDGE_AFTER : TE_EDGE_BEFORE;
    while (r > 0 && r < len && conjunct_joins(text, len, r)) r = icu_cluster_edge(w, cs, text, len, r, on);
    return r;
}

namespace {

// Bytes read past the last byte that may end a line: the context that
// settles the break opportunities up to it (UAX #14 looks a few characters
// ahead).
constexpr int kLineLookahead = 32;

// The end of the character that starts at byte `at` (a GBK lead byte and
// its trail byte form one), for a window that must not cut a character.
int char_end(const char* text, te_charset cs, int len, int at) {
    if (at >= len) return len;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    if (cs == TE_CS_GBK && gbk_lead(t[at]) && at + 1 < len) return at + 2;
    return at + 1;
}

bool ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ASCII that no line may start with after a letter or a digit: closing
// punctuation, infix separators, exclamations, a hyphen, a tab (UAX #14
// rules LB13 and LB21).
bool ascii_no_break_before(char c) { return c != 0 && strchr(",.:;!?)]}/-\t", c) != nullptr; }

// A CJK unified ideograph (U+3400 to U+9FFF, line-break class ID; the
// Yijing hexagram symbols U+4DC0 to U+4DFF among them are AL, and not one)
// encoded in the three UTF-8 bytes at p.
bool utf8_ideograph(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    if (u[0] < 0xE3 || u[0] > 0xE9 || (u[1] & 0xC0) != 0x80 || (u[2] & 0xC0) != 0x80) return false;
    const unsigned cp = (u[0] & 0x0Fu) << 12 | (u[1] & 0x3Fu) << 6 | (u[2] & 0x3Fu);
    return cp >= 0x3400 && cp <= 0x9FFF && !(cp >= 0x4DC0 && cp <= 0x4DFF);
}

// The ideographic comma, full stop and full-width comma (class CL) in the
// three UTF-8 bytes at p.
bool utf8_cjk_closing(const char* p) {
    return memcmp(p, "\xE3\x80\x81", 3) == 0 || memcmp(p, "\xE3\x80\x82", 3) == 0 ||
           memcmp(p, "\xEF\xBC\x8C", 3) == 0;
}

// An ideograph or one of those commas and stops in the three bytes before
// byte b of UTF-8 text.
bool utf8_wide_before(te_charset cs, const char* text, int b) {
    return cs == TE_CS_UTF8 && b >= 3 && (utf8_ideograph(text + b - 3) || utf8_cjk_closing(text + b - 3));
}

// Whether UAX #14 surely breaks at byte b (0 < b) when an ASCII letter or
// digit or an ideograph (classes AL, NU, ID) starts there, judged from the
// characters before it alone:
//  - after a tab that follows ASCII (a break after BA, LB21a forbidding it
//    only after a Hebrew letter);
//  - after an ideograph or a comma or stop of utf8_cjk_closing (ID and CL
//    before AL, NU or ID: no rule before LB31 joins them);
//  - after spaces that follow a visible ASCII character other than an
//    opening bracket, or an ideograph or such a comma or stop (a break after
//    spaces, LB18: of the rules before it only LB14, an opening punctuation
//    before the spaces, could forbid it before these classes).
bool opens_at(te_charset cs, const char* text, int b) {
    if (b <= 0) return false;
    if (b > 1 && text[b - 1] == '\t' && (unsigned char)text[b - 2] < 0x80) return true;
    if (utf8_wide_before(cs, text, b)) return true;
    int k = b;
    while (k > 0 && text[k - 1] == ' ') --k;
    if (k == b || k == 0) return false;
    const char c = text[k - 1];
    if (c > ' ' && c < 0x7F) return c != '(' && c != '[' && c != '{';
    return utf8_wide_before(cs, text, k);
}

// The answer without ICU where the line ends in plain words: when the bytes
// from some b to the one before `at` (the first that did not fit) are ASCII
// letters and digits, which no opportunity separates, and `at` holds one too
// or one of ascii_no_break_before (or, in UTF-8, a comma or stop of
// utf8_cjk_closing, which no line starts with either), the opportunity at b
// is the last one when opens_at settles it. 0 when the bytes are not of that
// form; ISO-8859-1 and UTF-8 only (a GBK trail byte may look like ASCII).
int plain_word_break(te_charset cs, const char* text, int len, int at) {
    if (cs == TE_CS_GBK) return 0;
    const bool closing = cs == TE_CS_UTF8 && at + 3 <= len && utf8_cjk_closing(text + at);
    if (!(ascii_alnum(text[at]) || ascii_no_break_before(text[at]) || closing)) return 0;
    int b = at;
    while (b > 0 && ascii_alnum(text[b - 1])) --b;
    if (b == at && !ascii_alnum(text[at])) return 0;  // no break after spaces before it either
    return opens_at(cs, text, b) ? b : 0;
}

// UTF-8 text where the character at byte b is an ideograph, and opens_at
// settles the break before it or an ASCII letter or digit comes before it
// (AL and NU before ID: no rule before LB31 joins them).
bool ideograph_opens_at(te_charset cs, const char* text, int len, int b) {
    if (cs != TE_CS_UTF8 || b <= 0 || b + 3 > len || !utf8_ideograph(text + b)) return false;
    return opens_at(cs, text, b) || ascii_alnum(text[b - 1]);
}

// The answer without ICU where the line ends in an ideograph: `at` itself
// when ideograph_opens_at settles it there, or the ideograph before a comma
// or stop of utf8_cjk_closing at `at` (no line starts with one, LB13) when
// it settles it there. 0 otherwise.
int ideograph_break(te_charset cs, const char* text, int len, int at) {
    if (ideograph_opens_at(cs, text, len, at)) return at;
    if (cs == TE_CS_UTF8 && at >= 3 && at + 3 <= len && utf8_cjk_closing(text + at) &&
        ideograph_opens_at(cs, text, len, at - 3))
        return at - 3;
    return 0;
}

}  // namespace

int te_words_line_break(te_words* w, te_charset cs, const char* text, int len, int at) {
    if (!w || !text || len <= 0 || at <= 0 || at >= len) return -1;
    if (int b = plain_word_break(cs, text, len, at)) return b;
    if (int b = ideograph_break(cs, text, len, at)) return b;
    return te_words_line_break_uax14(w, cs, text, len, at);
}

int te_words_line_break_uax14(te_words* w, te_charset cs, const char* text, int len, int at) {
    if (!w || !text || len <= 0 || at <= 0 || at >= len) return -1;
    UErrorCode st = U_ZERO_ERROR;
    if (!w->lines) {
        w->lines = ubrk_open(UBRK_LINE, "", nullptr, 0, &st);
        if (U_FAILURE(st)) {
            w->lines = nullptr;
            return -1;
        }
    }
    int hi = at;
    for (int i = 0; i < kLineLookahead && hi < len; ++i) hi = char_end(text, cs, len, hi);
    View v{};
    if (!(cs == TE_CS_UTF8 ? read_utf8(w, w->lines, text, hi, &v) : convert(w, w->lines, cs, text, 0, hi, &v)))
        return -1;
    const int32_t p = v.native(at);
    int32_t b = ubrk_isBoundary(w->lines, p) ? p : ubrk_preceding(w->lines, p);
    if (b == UBRK_DONE) return -1;
    const int byte = v.byte(b);
    return byte > 0 && byte <= at ? byte : -1;
}

bool te_words_take_failure(te_words* w) {
    if (!w || !w->out_of_memory) return false;
    w->out_of_memory = false;
    return true;
}
