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
#include <unicode/ucnv.h>
#include <unicode/utext.h>

#include <cstring>

#include "tolvik/tvkobject.h"

namespace {

constexpr int kMargin = 32;       // bytes of context kept on each cut side
constexpr int kFirstWindow = 256;  // bytes on each side of the position, at first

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
    bool out_of_memory;  // a window could not be converted for want of memory
};

te_charset te_charset_of(const char* name) {
    if (!name) return TE_CS_LATIN1;
    if (strcmp(name, "UTF-8") == 0) return TE_CS_UTF8;
    if (strcmp(name, "GBK") == 0) return TE_CS_GBK;
    return TE_CS_LATIN1;
}

te_words* te_words_new() {
    auto* w = static_cast<te_words*>(tvkCalloc(1, sizeof(te_words)));
    if (!w) return nullptr;
    UErrorCode st = U_ZERO_ERROR;
    w->bi = ubrk_open(UBRK_WORD, "", nullptr, 0, &st);
    if (U_FAILURE(st)) {
        te_words_free(w);
        return nullptr;
    }
    return w;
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
        bool pair = q >= 2 && (b1 >= 0x80 || (b1 >= 0x40 && t[q - 2] >= 0x81 && t[q - 2] <= 0xFE));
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
    w->ut = utext_openUChars(w->ut, w->u16, n, &st);
    if (U_FAILURE(st)) return false;
    ubrk_setUText(bi, w->ut, &st);
    if (U_FAILURE(st)) return false;
    *v = View{text, lo, hi, false, w->offs, n, 0};
    return true;
}

// Runs `ask(view, &sure)` on a view of the text that holds `at`, growing a
// converted window until the answer is sure. False when ICU failed.
template <class Ask>
bool ask_words(te_words* w, te_charset cs, const char* text, int len, int at, Ask ask) {
    if (!w || !text || len <= 0) return false;
    if (at < 0) at = 0;
    if (at > len) at = len;
    UErrorCode st = U_ZERO_ERROR;
    if (cs == TE_CS_UTF8) {
        w->ut = utext_openUTF8(w->ut, text, len, &st);
        if (U_FAILURE(st)) return false;
        ubrk_setUText(w->bi, w->ut, &st);
        if (U_FAILURE(st)) return false;
        View v{text, 0, len, true, nullptr, len, len};
        bool sure = true;
        ask(v, &sure);
        return true;
    }
    for (long long k = kFirstWindow;; k *= 2) {
        int lo = char_start_before(text, cs, at, at - k < 0 ? 0 : (int)(at - k));
        int hi = at + k > len ? len : (int)(at + k);
        View v{};
        if (!convert(w, w->bi, cs, text, lo, hi, &v)) return false;
        v.len = len;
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
    if (cs == TE_CS_GBK && t[at] >= 0x81 && t[at] <= 0xFE && at + 1 < len) return at + 2;
    return at + 1;
}

bool ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ASCII that no line may start with after a letter or a digit: closing
// punctuation, infix separators, exclamations, a hyphen, a tab (UAX #14
// rules LB13 and LB21).
bool ascii_no_break_before(char c) { return c != 0 && strchr(",.:;!?)]}/-\t", c) != nullptr; }

// The answer without ICU where the line ends in plain words: when the bytes
// from some b to the one before `at` (the first that did not fit) are ASCII
// letters and digits, which no opportunity separates, and `at` holds one too
// or one of ascii_no_break_before, and spaces come before b after a
// visible ASCII character other than an opening bracket, the opportunity at
// b (a break after spaces, UAX #14 rule LB18; of the rules before it only
// LB14, an opening punctuation before the spaces, could forbid it) is the
// last one; so is b after a tab that follows ASCII. 0 when the bytes are
// not of that form; ISO-8859-1 and UTF-8 only
// (a GBK trail byte may look like ASCII).
int plain_word_break(te_charset cs, const char* text, int at) {
    if (cs == TE_CS_GBK || !(ascii_alnum(text[at]) || ascii_no_break_before(text[at]))) return 0;
    int b = at;
    while (b > 0 && ascii_alnum(text[b - 1])) --b;
    if (b == at && !ascii_alnum(text[at])) return 0;  // no break after spaces before it either
    // After a tab (a break after, LB21a forbidding it only after a Hebrew
    // letter).
    if (b > 1 && text[b - 1] == '\t' && (unsigned char)text[b - 2] < 0x80) return b;
    int k = b;
    while (k > 0 && text[k - 1] == ' ') --k;
    if (k == b || k == 0) return 0;
    const char c = text[k - 1];
    return c > ' ' && c < 0x7F && c != '(' && c != '[' && c != '{' ? b : 0;
}

}  // namespace

// A CJK unified ideograph (U+3400 to U+9FFF, line-break class ID) encoded
// in the three UTF-8 bytes at p.
bool utf8_ideograph(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    if (u[0] < 0xE3 || u[0] > 0xE9 || (u[1] & 0xC0) != 0x80 || (u[2] & 0xC0) != 0x80) return false;
    const unsigned cp = (u[0] & 0x0Fu) << 12 | (u[1] & 0x3Fu) << 6 | (u[2] & 0x3Fu);
    return cp >= 0x3400 && cp <= 0x9FFF;
}

// The ideographic comma, full stop and full-width comma (class CL) in the
// three UTF-8 bytes at p.
bool utf8_cjk_closing(const char* p) {
    return memcmp(p, "\xE3\x80\x81", 3) == 0 || memcmp(p, "\xE3\x80\x82", 3) == 0 ||
           memcmp(p, "\xEF\xBC\x8C", 3) == 0;
}

// UTF-8 text where the character at `at` is an ideograph or an ASCII letter
// or digit, and the one before it an ideograph, one of those commas and
// stops, or (when an ideograph follows) an ASCII letter or digit: UAX #14
// breaks between them (ID ÷ ID, ID ÷ AL, AL ÷ ID, CL ÷ ID, CL ÷ AL: no rule
// before LB31 applies), so `at` itself is the last opportunity.
bool ideograph_break(te_charset cs, const char* text, int len, int at) {
    if (cs != TE_CS_UTF8) return false;
    const bool next_id = at + 3 <= len && utf8_ideograph(text + at);
    if (!next_id && !ascii_alnum(text[at])) return false;
    if (at >= 3 && (utf8_ideograph(text + at - 3) || utf8_cjk_closing(text + at - 3))) return true;
    return next_id && ascii_alnum(text[at - 1]);
}

int te_words_line_break(te_words* w, te_charset cs, const char* text, int len, int at) {
    if (!w || !text || len <= 0 || at <= 0 || at >= len) return -1;
    if (int b = plain_word_break(cs, text, at)) return b;
    if (ideograph_break(cs, text, len, at)) return at;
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
    if (cs == TE_CS_UTF8) {
        w->ut = utext_openUTF8(w->ut, text, hi, &st);
        if (U_FAILURE(st)) return -1;
        ubrk_setUText(w->lines, w->ut, &st);
        if (U_FAILURE(st)) return -1;
        v = View{text, 0, hi, true, nullptr, hi, hi};
    } else if (!convert(w, w->lines, cs, text, 0, hi, &v)) {
        return -1;
    }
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
