// The position index of long unwrapped lines (see layout_lineindex.h): the
// summaries of a line's chunks, their tree, the layout's table of indexes,
// building and updating an index, and the answers it gives.
//
// The tree is implicit: an array of 2 * cap summaries, node 1 the whole line,
// node v's children 2v and 2v + 1, chunk i at cap + i; slots past the last
// chunk hold the empty summary, which composes as nothing. A change that keeps
// the number of chunks rewrites the changed leaves and their ancestors; one
// that adds or removes chunks moves the leaves and recomputes every inner node
// (some 65 000 compositions for a 100 MB line, a fraction of a millisecond,
// once per about a chunk's worth of typing). A line split or joined by a
// change gets new indexes made of the old ones' chunks (splice_line).
//
// The table maps leaf addresses to indexes by open addressing; it is empty,
// and costs one test, for a layout without long lines.
#include "layout_lineindex.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// A run of whole characters of an indexed line: one chunk, or the chunks below
// a node of the tree. The pen function it stands for is x + pre without a tab,
// stop(x + pre) + post with one.
struct te_span {
    int bytes;
    int chars;
    int pre;       // advance before the first tab, from a pen at 0 (the whole advance without a tab)
    int post;      // advance after the first tab, from the tab stop it reaches; -1: no tab
};

struct te_line_index {
    const mTextLayoutNode* line;       // the leaf, the table's key
    int str_count, text_count, width;  // the leaf's key the index describes
    int tab;                           // advance of a tab from a pen at 0; 0 until a tab was measured
    int n;                             // chunks
    int cap;                           // leaf slots: a power of two, >= n and >= 1
    te_span* node;                     // 2 * cap summaries
};

struct te_index_table {
    int cap;   // slots, a power of two (0: no storage)
    int used;  // indexes held; at most cap / 2
    te_line_index** slot;
};

namespace {

constexpr int kNoWrap = 0x3FFFFFFF;  // the width limit of a layout without wrapping
constexpr int kMaxChunk = 2 * TE_CHUNK_BYTES;
constexpr int kMaxCharBytes = 4;  // the longest character of the supported character sets
constexpr te_span kEmpty = {0, 0, 0, -1};
// How far back an opaque piece's drawing may start to begin at a tab stop.
constexpr int kAlignReach = 4 * TE_CHUNK_BYTES;

int clamp_int(long long v) { return v > INT_MAX ? INT_MAX : v < 0 ? 0 : (int)v; }

// The next tab stop after pen x (x >= 0): a tab there advances to it.
long long tab_stop(long long x, int tab) { return tab > 0 ? x + tab - x % tab : x; }

long long apply(const te_span& s, long long x, int tab) {
    return s.post < 0 ? x + s.pre : tab_stop(x + s.pre, tab) + s.post;
}

// `a` followed by `b`.
te_span compose(const te_span& a, const te_span& b, int tab) {
    te_span c;
    c.bytes = a.bytes + b.bytes;
    c.chars = a.chars + b.chars;
    if (a.post < 0) {
        c.pre = clamp_int((long long)a.pre + b.pre);
        c.post = b.post;
    } else {
        c.pre = a.pre;
        c.post = clamp_int(b.post < 0 ? (long long)a.post + b.pre : tab_stop((long long)a.post + b.pre, tab) + b.post);
    }
    return c;
}

bool same_span(const te_span& a, const te_span& b) {
    return a.bytes == b.bytes && a.chars == b.chars && a.pre == b.pre && a.post == b.post;
}

bool single_byte_font(HDC hdc) {
    PLOGFONT font = GetCurFont(hdc);
    return font && !font->mbc_devfont;
}

// --- measuring ------------------------------------------------------------------------

// The renderer at work on the buffer: runs measured from byte positions.
struct Meter {
    ITextIterator* it;
    ITextRender* render;
    HDC hdc;

    Meter(ITextIterator* txtit, HDC dc) : it(txtit), render(txtit ? TE_ICALL(txtit, getTextRender) : nullptr), hdc(dc) {}
    bool ok() const { return it && render; }

    // The buffer's `len` bytes at `at`, in place (null when they are not all there).
    const char* bytes(int at, int len) {
        if (TE_ICALL(it, reset, at) != at) return nullptr;
        int n = len;
        const char* p = TE_ICALL(it, getMore, &n, nullptr, FALSE);
        return p && n == len ? p : nullptr;
    }
    // The `len` bytes at `at` (no line return or zero byte among them) within
    // `limit` pixels (0: all of them): the bytes placed, their characters and width.
    int calc(int at, int len, int limit, int* chars, int* width) {
        *chars = *width = 0;
        if (len <= 0) return 0;
        TE_ICALL(it, reset, at);
        RECT bound = {0, 0, 0, 0}, max = {0, 0, limit, 0};
        int got = TE_ICALL(render, calc, hdc, it, len, chars, limit > 0 ? &max : nullptr, &bound);
        *width = bound.right;
        return got;
    }
    // Bytes of the next character at `at` (1 at least).
    int char_len(int at) {
        TE_ICALL(it, reset, at);
        int one = 1;
        int l = TE_ICALL(render, getTextByteLen, hdc, it, &one);
        return l > 0 ? l : 1;
    }
    // The bytes of the whole characters within `len` bytes at `at`.
    int whole_chars(int at, int len, bool single) {
        if (single || len <= 0) return len > 0 ? len : 0;
        TE_ICALL(it, reset, at);
        int covered = 0;
        textlayout_get_text_count_by_length(it, hdc, len, &covered);
        return covered;
    }
};

// The summary of `len` bytes at `at`: whole characters, neither a line return
// nor a zero byte among them. *tab receives the tab stop when it is not known
// yet and a tab is there.
te_span measure_span(Meter& m, int at, int len, int* tab) {
    te_span s = kEmpty;
    s.bytes = len;
    const char* p = m.bytes(at, len);
    const char* t = p ? static_cast<const char*>(memchr(p, '\t', (size_t)len)) : nullptr;
    int chars = 0, width = 0;
    if (!t) {
        m.calc(at, len, 0, &chars, &width);
        s.chars = chars;
        s.pre = width;
        return s;
    }
    int first = (int)(t - p);
    m.calc(at, first, 0, &chars, &width);
    s.pre = width;
    s.chars = chars + 1;
    if (*tab <= 0) {
        int c = 0, w = 0;
        m.calc(at + first, 1, 0, &c, &w);
        *tab = w;
    }
    m.calc(at + first + 1, len - first - 1, 0, &chars, &width);
    s.post = width;
    s.chars += chars;
    return s;
}

// Position before the first character of `len` bytes at `at` whose end lies
// beyond pen X, the pen starting at x there (x <= X): bytes and characters
// passed, and the pen reached.
struct Hit {
    int bytes, chars;
    long long x;
};

// Characters of no advance from `at` (at most len bytes): the pen stands on X.
Hit zero_width_run(Meter& m, int at, int len, long long x) {
    Hit h{0, 0, x};
    while (h.bytes < len) {
        int l = m.char_len(at + h.bytes);
        if (h.bytes + l > len) break;
        int c = 0, w = 0;
        m.calc(at + h.bytes, l, 0, &c, &w);
        if (w != 0) break;
        h.bytes += l;
        h.chars += c;
    }
    return h;
}

// The tab-free part: plain advances.
Hit hit_plain(Meter& m, int at, int len, long long x, long long X) {
    if (len <= 0) return Hit{0, 0, x};
    long long room = X - x;
    if (room <= 0) return zero_width_run(m, at, len, x);
    int chars = 0, width = 0;
    int got = m.calc(at, len, clamp_int(room), &chars, &width);
    return Hit{got, chars, x + width};
}

Hit hit_in(Meter& m, int at, int len, long long x, long long X, int tab) {
    const char* p = m.bytes(at, len);
    const char* t = p ? static_cast<const char*>(memchr(p, '\t', (size_t)len)) : nullptr;
    int first = t ? (int)(t - p) : len;
    Hit h = hit_plain(m, at, first, x, X);
    if (h.bytes < first || first == len) return h;
    long long after = tab_stop(h.x, tab);
    if (after > X) return h;
    // After the tab the pen stands on a tab stop: the rest measures as from 0.
    Hit rest = hit_plain(m, at + first + 1, len - first - 1, after, X);
    return Hit{first + 1 + rest.bytes, h.chars + 1 + rest.chars, rest.x};
}

// --- the tree ---------------------------------------------------------------------------

te_span* leaf(te_line_index* x, int i) { return &x->node[x->cap + i]; }
const te_span* leaf(const te_line_index* x, int i) { return &x->node[x->cap + i]; }

void recompute_up(te_line_index* x, int v) {
    for (v >>= 1; v >= 1; v >>= 1) x->node[v] = compose(x->node[2 * v], x->node[2 * v + 1], x->tab);
}

void recompute_all(te_line_index* x) {
    for (int i = x->n; i < x->cap; ++i) *leaf(x, i) = kEmpty;
    for (int v = x->cap - 1; v >= 1; --v) x->node[v] = compose(x->node[2 * v], x->node[2 * v + 1], x->tab);
}

int cap_for(int n) {
    int cap = 1;
    while (cap < n) cap *= 2;
    return cap;
}

// Room for `n` chunks (the leaves kept, the inner nodes to be recomputed).
bool reserve(te_line_index* x, int n) {
    if (n <= x->cap && x->node) return true;
    int cap = cap_for(n);
    te_span* node = static_cast<te_span*>(tvkMalloc(sizeof(te_span) * 2 * (size_t)cap));
    if (!node) return false;
    if (x->node) memcpy(node + cap, x->node + x->cap, sizeof(te_span) * (size_t)x->n);
    tvkFree(x->node);
    x->node = node;
    x->cap = cap;
    return true;
}

te_line_index* new_index() {
    auto* x = static_cast<te_line_index*>(tvkCalloc(1, sizeof(te_line_index)));
    return x;
}

// A copy of `x` with summaries of its own, or null when there is no memory.
te_line_index* clone_index(const te_line_index* x) {
    te_line_index* c = new_index();
    if (!c) return nullptr;
    *c = *x;
    c->line = nullptr;
    c->node = static_cast<te_span*>(tvkMalloc(sizeof(te_span) * 2 * (size_t)x->cap));
    if (!c->node) {
        tvkFree(c);
        return nullptr;
    }
    memcpy(c->node, x->node, sizeof(te_span) * 2 * (size_t)x->cap);
    return c;
}

// Calls f(v) for the nodes that cover chunks [from, to) exactly, left to
// right, until it answers true; answers that node (0: none did).
template <class F>
int each_cover(const te_line_index* x, int from, int to, F f) {
    int l = from + x->cap, r = to + x->cap;
    int right[64];
    int nr = 0;
    while (l < r) {
        if (l & 1) {
            if (f(l)) return l;
            ++l;
        }
        if (r & 1) right[nr++] = --r;
        l >>= 1;
        r >>= 1;
    }
    while (nr > 0) {
        int v = right[--nr];
        if (f(v)) return v;
    }
    return 0;
}

// The summary of chunks [from, to).
te_span range(const te_line_index* x, int from, int to) {
    te_span s = kEmpty;
    each_cover(x, from, to, [&](int v) {
        s = compose(s, x->node[v], x->tab);
        return false;
    });
    return s;
}

// The chunk that holds byte (or character) `at` of the line, counted by
// `unit` (0 <= at < the line's total of it), with the summary of the chunks
// before it.
int chunk_at(const te_line_index* x, int te_span::*unit, long long at, te_span* before) {
    te_span acc = kEmpty;
    int v = 1;
    while (v < x->cap) {
        const te_span& l = x->node[2 * v];
        if (at < (long long)(acc.*unit) + l.*unit) {
            v = 2 * v;
        } else {
            acc = compose(acc, l, x->tab);
            v = 2 * v + 1;
        }
    }
    *before = acc;
    return v - x->cap;
}
int chunk_at_byte(const te_line_index* x, long long off, te_span* before) {
    return chunk_at(x, &te_span::bytes, off, before);
}
int chunk_at_char(const te_line_index* x, long long c, te_span* before) {
    return chunk_at(x, &te_span::chars, c, before);
}

// The first chunk from `from` on at whose end the pen, x0 at the start of
// chunk `from`, lies beyond X; *pen the pen at its start. x->n when none.
int chunk_past_pen(const te_line_index* x, int from, long long x0, long long X, long long* pen) {
    long long at = x0;
    int v = each_cover(x, from, x->n, [&](int w) {
        long long after = apply(x->node[w], at, x->tab);
        if (after > X) return true;
        at = after;
        return false;
    });
    if (v) {
        while (v < x->cap) {
            long long after = apply(x->node[2 * v], at, x->tab);
            if (after > X) {
                v = 2 * v;
            } else {
                at = after;
                v = 2 * v + 1;
            }
        }
    }
    *pen = at;
    return v ? v - x->cap : x->n;
}

const te_span& whole(const te_line_index* x) { return x->node[1]; }

// The offset of chunk i's first byte.
int chunk_start(const te_line_index* x, int i) { return range(x, 0, i).bytes; }

// --- pens in a frame ----------------------------------------------------------------------

// The pen at line offset `to`, measured from offset `from` with the pen x0
// there (from <= to <= the visible bytes; x0 a pen of the frame whose tab
// stops count from 0).
long long pen_between(te_line_index* x, Meter& m, int first, int from, int to, long long x0) {
    if (to <= from) return x0;
    const int total = whole(x).bytes;
    te_span before = kEmpty;
    int kf = from < total ? chunk_at_byte(x, from, &before) : x->n;
    if (kf == x->n) return x0;
    int kf_end = before.bytes + leaf(x, kf)->bytes;
    if (to <= kf_end) {
        te_span s = measure_span(m, first + from, to - from, &x->tab);
        return apply(s, x0, x->tab);
    }
    long long pen = x0;
    if (from == before.bytes) {
        pen = apply(*leaf(x, kf), pen, x->tab);
    } else {
        te_span s = measure_span(m, first + from, kf_end - from, &x->tab);
        pen = apply(s, pen, x->tab);
    }
    te_span tail_before = kEmpty;
    int kt = to < total ? chunk_at_byte(x, to, &tail_before) : x->n;
    te_span mid = range(x, kf + 1, kt);
    pen = apply(mid, pen, x->tab);
    int tail_from = kt < x->n ? tail_before.bytes : total;
    if (to > tail_from) pen = apply(measure_span(m, first + tail_from, to - tail_from, &x->tab), pen, x->tab);
    return pen;
}

// The position before the first character after line offset `from` whose
// end lies beyond pen X, the pen being x0 at `from` (x0 <= X); every byte up
// to `to` when all of them end within X.
Hit hit_between(te_line_index* x, Meter& m, int first, int from, int to, long long x0, long long X) {
    const int total = whole(x).bytes;
    if (to > total) to = total;
    Hit done{0, 0, x0};
    if (from >= to) return done;
    te_span before = kEmpty;
    int kf = chunk_at_byte(x, from, &before);
    int kf_end = before.bytes + leaf(x, kf)->bytes;
    int seg_end = to < kf_end ? to : kf_end;
    te_span head = measure_span(m, first + from, seg_end - from, &x->tab);
    long long pen = apply(head, x0, x->tab);
    if (pen > X || seg_end == to) {
        Hit h = hit_in(m, first + from, seg_end - from, x0, X, x->tab);
        return h;
    }
    int passed = seg_end - from, chars = head.chars;
    int kt = to < total ? chunk_at_byte(x, to, &before) : x->n;
    long long at_chunk = 0;
    int k = chunk_past_pen(x, kf + 1, pen, X, &at_chunk);
    if (k >= kt) {
        // Past every whole chunk: the pen crosses X in the last, partial one, if at all.
        te_span mid = range(x, kf + 1, kt);
        pen = apply(mid, pen, x->tab);
        passed += mid.bytes;
        chars += mid.chars;
        int tail_from = kt < x->n ? before.bytes : total;
        Hit h = hit_in(m, first + tail_from, to - tail_from, pen, X, x->tab);
        return Hit{passed + h.bytes, chars + h.chars, h.x};
    }
    te_span mid = range(x, kf + 1, k);
    passed += mid.bytes;
    chars += mid.chars;
    Hit h = hit_in(m, first + from + passed, leaf(x, k)->bytes, at_chunk, X, x->tab);
    return Hit{passed + h.bytes, chars + h.chars, h.x};
}

// --- the table ------------------------------------------------------------------------------

size_t slot_of(const te_index_table* t, const mTextLayoutNode* line) {
    uint64_t h = (uint64_t)(uintptr_t)line * 0x9E3779B97F4A7C15ull;
    return (size_t)(h >> 32) & (size_t)(t->cap - 1);
}

te_line_index** find_slot(te_index_table* t, const mTextLayoutNode* line) {
    if (!t || t->cap == 0) return nullptr;
    for (size_t i = slot_of(t, line);; i = (i + 1) & (size_t)(t->cap - 1)) {
        if (!t->slot[i]) return nullptr;
        if (t->slot[i]->line == line) return &t->slot[i];
    }
}

void put(te_index_table* t, te_line_index* x) {
    size_t i = slot_of(t, x->line);
    while (t->slot[i]) i = (i + 1) & (size_t)(t->cap - 1);
    t->slot[i] = x;
    ++t->used;
}

bool grow(te_index_table* t) {
    int cap = t->cap ? t->cap * 2 : 16;
    auto** slot = static_cast<te_line_index**>(tvkCalloc((size_t)cap, sizeof(te_line_index*)));
    if (!slot) return false;
    te_line_index** old = t->slot;
    int old_cap = t->cap;
    t->slot = slot;
    t->cap = cap;
    t->used = 0;
    for (int i = 0; i < old_cap; ++i)
        if (old[i]) put(t, old[i]);
    tvkFree(old);
    return true;
}

// Takes the slot out, moving the entries after it back (linear probing).
void erase(te_index_table* t, te_line_index** where) {
    size_t mask = (size_t)(t->cap - 1);
    size_t i = (size_t)(where - t->slot);
    t->slot[i] = nullptr;
    --t->used;
    for (size_t j = (i + 1) & mask; t->slot[j]; j = (j + 1) & mask) {
        te_line_index* x = t->slot[j];
        t->slot[j] = nullptr;
        --t->used;
        put(t, x);
    }
}

bool matches(const te_line_index* x, const mTextLayoutNode* line) {
    return x->str_count == line->str_count && x->text_count == line->text_count && x->width == line->width;
}

bool unwrapped(const RECT* rcLimit) { return !rcLimit || (long long)rcLimit->right - rcLimit->left >= kNoWrap; }

// The most chunks that cutting `len` bytes into pieces of `target` bytes can
// make: a piece ends at most three bytes short of its target.
int max_pieces(int len, int target) {
    int least = target - (kMaxCharBytes - 1);
    return len / (least > 0 ? least : 1) + 2;
}

// Cuts the `len` bytes at line offset `from` into chunks of whole characters of
// about `target` bytes (the last one takes the rest), measured into `out`
// (room for max_pieces); answers how many.
int cut_chunks(Meter& m, int first, int from, int len, int target, bool single, int* tab, te_span* out) {
    int count = 0;
    for (int pos = 0; pos < len;) {
        int want = len - pos < target ? len - pos : target;
        int b = want == len - pos ? want : m.whole_chars(first + from + pos, want, single);
        if (b <= 0) b = want;  // characters are shorter than a chunk: cannot be
        out[count++] = measure_span(m, first + from + pos, b, tab);
        pos += b;
    }
    return count;
}

// Even pieces for `len` changed bytes: one up to twice TE_CHUNK_BYTES, so
// that typing splits a chunk only once it has doubled (and a chunk below half
// the size joins a neighbour), not at every key that crosses a size.
int piece_target(int len) {
    int pieces = (len + kMaxChunk - 1) / kMaxChunk;
    if (pieces < 1) pieces = 1;
    return (len + pieces - 1) / pieces;
}

}  // namespace

// --- the layout's indexes ---------------------------------------------------------------

void textlayout_index_free(te_line_index* index) {
    if (!index) return;
    tvkFree(index->node);
    tvkFree(index);
}

te_line_index* textlayout_index_of(mTextLayout* self, const mTextLayoutNode* line) {
    if (!self || !line || !self->line_index || self->line_index->used == 0) return nullptr;
    te_line_index** s = find_slot(self->line_index, line);
    return s && matches(*s, line) ? *s : nullptr;
}

void textlayout_index_drop(mTextLayout* self, const mTextLayoutNode* line) {
    if (!self || !line || !self->line_index || self->line_index->used == 0) return;
    te_line_index** s = find_slot(self->line_index, line);
    if (!s) return;
    te_line_index* x = *s;
    erase(self->line_index, s);
    textlayout_index_free(x);
}

void textlayout_index_drop_all(mTextLayout* self) {
    te_index_table* t = self ? self->line_index : nullptr;
    if (!t) return;
    for (int i = 0; i < t->cap; ++i) textlayout_index_free(t->slot[i]);
    tvkFree(t->slot);
    tvkFree(t);
    self->line_index = nullptr;
}

void textlayout_index_attach(mTextLayout* self, mTextLayoutNode* line, te_line_index* index) {
    if (!index) return;
    if (!self || !line) {
        textlayout_index_free(index);
        return;
    }
    if (te_line_index** s = find_slot(self->line_index, line)) {
        // The line keeps its index, which takes the new summaries.
        te_line_index* x = *s;
        std::swap(x->node, index->node);
        x->tab = index->tab;
        x->n = index->n;
        x->cap = index->cap;
        x->str_count = line->str_count;
        x->text_count = line->text_count;
        x->width = line->width;
        textlayout_index_free(index);
        return;
    }
    index->line = line;
    index->str_count = line->str_count;
    index->text_count = line->text_count;
    index->width = line->width;
    if (!self->line_index) self->line_index = static_cast<te_index_table*>(tvkCalloc(1, sizeof(te_index_table)));
    te_index_table* t = self->line_index;
    if (!t || ((t->used + 1) * 2 > t->cap && !grow(t))) {
        textlayout_index_free(index);
        return;
    }
    put(t, index);
}

te_line_index* textlayout_index_take(mTextLayout* self, const mTextLayoutNode* line) {
    if (!self || !line || !self->line_index || self->line_index->used == 0) return nullptr;
    te_line_index** s = find_slot(self->line_index, line);
    if (!s) return nullptr;
    te_line_index* x = *s;
    erase(self->line_index, s);
    return x;
}

void textlayout_index_move(mTextLayout* self, const mTextLayoutNode* from, mTextLayoutNode* to) {
    if (!self || !to) return;
    if (te_line_index* x = textlayout_index_take(self, from)) textlayout_index_attach(self, to, x);
}

int textlayout_index_count(mTextLayout* self) { return self && self->line_index ? self->line_index->used : 0; }

// --- laying out -------------------------------------------------------------------------

namespace {

// The line at offset `first` cut into chunks of TE_CHUNK_BYTES (the last one
// taking the rest) as far as its visible bytes go: to a line return, a zero
// byte or the end of the text. A run cut by `str_len` (>= 0) first makes no
// index; null then, or when there is no memory.
te_line_index* build_index(Meter& m, int first, int str_len, bool single) {
    te_line_index* x = new_index();
    if (!x) return nullptr;
    int pos = 0;
    for (;;) {
        int want = TE_CHUNK_BYTES;
        if (str_len >= 0 && str_len - pos < want) want = str_len - pos;
        int visible = 0, len = want;
        if (want <= 0 || TE_ICALL(m.it, reset, first + pos) != first + pos ||
            !TE_ICALL(m.it, getMore, &len, &visible, FALSE))
            visible = 0;
        if (visible == 0) break;
        int b = visible < want ? visible : m.whole_chars(first + pos, want, single);
        if (b <= 0) b = visible;  // characters are shorter than a chunk: cannot be
        if (!reserve(x, x->n + 1)) {
            textlayout_index_free(x);
            return nullptr;
        }
        *leaf(x, x->n++) = measure_span(m, first + pos, b, &x->tab);
        pos += b;
        if (visible < want) break;
    }
    // Cut by the byte limit, not at the line's own end.
    if (str_len >= 0 && pos >= str_len && TE_ICALL(m.it, reset, first + pos) == first + pos &&
        !TE_ICALL(m.it, isEnd) && TE_ICALL(m.it, getCharType, 0) == TI_VISIBILE_CHAR) {
        textlayout_index_free(x);
        return nullptr;
    }
    recompute_all(x);
    return x;
}

}  // namespace

namespace {

// The part of a new line that is measured again, between the chunks kept
// from the old line that holds its start (`head`, chunks [0, keep_head)) and
// those kept from the old line that holds the bytes after the change
// (`tail`, chunks from keep_tail on): the new bytes `from` .. `to` (new byte
// indexes).
struct Seam {
    int keep_head;
    int from, to;
    int keep_tail;
};

// The first chunk of `head` (an index of the old line that starts at byte
// `first`, in the old and in the new text) that a change at byte `begin` can
// alter: the one holding the first byte whose character it can change (a
// sequence the change completes or cuts may start up to three bytes before
// it). Its first byte (new byte index) goes to *from.
int head_cut(const te_line_index* head, int first, int begin, bool single, int* from) {
    te_span before = kEmpty;
    int lo = begin - first - (single ? 0 : kMaxCharBytes - 1);
    if (lo < 0) lo = 0;
    int i = lo < whole(head).bytes ? chunk_at_byte(head, lo, &before) : head->n - 1;
    *from = first + chunk_start(head, i);
    return i;
}

// The first chunk of `tail` (the index of the old line whose byte `kept`
// (old byte offset in it) is the first after the change, its offset o being
// the new byte `shift` + o) that stays: the chunks before it are measured
// again from the new byte `from`, up to a character boundary of the new text
// at which an old chunk ends (a character the change makes may reach into the
// chunk after the change's). *to receives that boundary (new byte index).
int tail_cut(Meter& m, const te_line_index* tail, int kept, long long shift, int from, bool single, int* to) {
    te_span before = kEmpty;
    int j = kept < whole(tail).bytes ? chunk_at_byte(tail, kept, &before) : tail->n - 1;
    int end = chunk_start(tail, j) + leaf(tail, j)->bytes;  // old offset
    // Small leftovers join the chunk after them.
    while (shift + end - from < TE_CHUNK_BYTES / 2 && j + 1 < tail->n) end += leaf(tail, ++j)->bytes;
    for (;;) {
        long long new_end = shift + end;
        if (j + 1 >= tail->n || m.whole_chars(from, (int)(new_end - from), single) == new_end - from) break;
        end += leaf(tail, ++j)->bytes;
    }
    *to = (int)(shift + end);
    return j + 1;
}

// Measures the seam's bytes into chunks of about TE_CHUNK_BYTES (up to twice
// that); the count, -1 without memory. *out (tvkMalloc'd unless it is `local`,
// of room 8) must be freed by the caller when it is not `local`.
int seam_chunks(Meter& m, const Seam& seam, bool single, int* tab, te_span* local, te_span** out) {
    const int len = seam.to - seam.from;
    const int target = piece_target(len);
    const int room = max_pieces(len, target);
    *out = room <= 8 ? local : static_cast<te_span*>(tvkMalloc(sizeof(te_span) * (size_t)room));
    if (!*out) return -1;
    return cut_chunks(m, seam.from, 0, len, target, single, tab, *out);
}

// The key of an indexed line of `visible` bytes, ended by a line return when `lr`.
te_line_key key_of(const te_line_index* x, int visible, bool lr, int height) {
    te_line_key key;
    key.str_count = visible + (lr ? 1 : 0);
    key.text_count = whole(x).chars + (lr ? 1 : 0);
    key.width = clamp_int(apply(whole(x), 0, x->tab));
    key.height = height;
    key.para_count = lr ? 1 : 0;
    return key;
}

long long limit_of(const RECT* rcLimit) { return rcLimit ? (long long)rcLimit->right - rcLimit->left : kNoWrap; }

// The new bytes [at, at + len) hold neither a line return nor a zero byte.
bool plain_bytes(Meter& m, int at, int len) {
    if (len <= 0) return true;
    const char* p = m.bytes(at, len);
    return p && !memchr(p, '\n', (size_t)len) && strnlen(p, (size_t)len) == (size_t)len;
}

}  // namespace

// textlayout_index_update on `x`, a copy of the line's index, leaving the
// iterator anywhere (and x in any state) when it answers false.
static bool index_update(te_line_index* x, mTextLayoutNode* line, int first, ITextIterator* txtit, HDC hdc,
                         const RECT* rcLimit, int begin, int del, int ins, te_line_key* key) {
    Meter m(txtit, hdc);
    if (!m.ok() || !unwrapped(rcLimit)) return false;
    const int old_visible = whole(x).bytes;
    if (begin < first || del < 0 || ins < 0 || (long long)begin + del > (long long)first + old_visible) return false;
    if ((long long)old_visible - del + ins > INT_MAX - 1) return false;
    if (!plain_bytes(m, begin, ins)) return false;  // a line return or zero byte ends the line
    const int delta = ins - del;
    const int new_visible = old_visible + delta;
    // A line that became short is measured whole from now on.
    if (new_visible < TE_INDEXED_LINE / 4) return false;
    const bool single = single_byte_font(hdc);

    Seam seam;
    seam.keep_head = head_cut(x, first, begin, single, &seam.from);
    seam.keep_tail = tail_cut(m, x, begin - first + del, (long long)first + delta, seam.from, single, &seam.to);
    te_span local[8], *spans = nullptr;
    int tab = x->tab;
    const int added = seam_chunks(m, seam, single, &tab, local, &spans);
    if (added < 0) return false;
    // The whole line after the change, checked against the width limit before
    // the index is touched.
    const int old_tab = x->tab;
    x->tab = tab;
    te_span line_span = range(x, 0, seam.keep_head);
    for (int k = 0; k < added; ++k) line_span = compose(line_span, spans[k], tab);
    line_span = compose(line_span, range(x, seam.keep_tail, x->n), tab);
    const long long width = apply(line_span, 0, tab);
    const int replaced = seam.keep_tail - seam.keep_head;
    const int n = x->n - replaced + added;
    const bool fits = width <= limit_of(rcLimit) && line_span.bytes == new_visible;
    if (!fits || (added != replaced && !reserve(x, n))) {
        x->tab = old_tab;
        if (spans != local) tvkFree(spans);
        return false;
    }
    if (added == replaced) {
        for (int k = 0; k < added; ++k) {
            *leaf(x, seam.keep_head + k) = spans[k];
            recompute_up(x, x->cap + seam.keep_head + k);
        }
        if (tab != old_tab) recompute_all(x);
    } else {
        memmove(leaf(x, seam.keep_head + added), leaf(x, seam.keep_tail),
                sizeof(te_span) * (size_t)(x->n - seam.keep_tail));
        memcpy(leaf(x, seam.keep_head), spans, sizeof(te_span) * (size_t)added);
        x->n = n;
        recompute_all(x);
    }
    if (spans != local) tvkFree(spans);
    *key = key_of(x, new_visible, line->para_count != 0, line->height);
    x->str_count = key->str_count;
    x->text_count = key->text_count;
    x->width = key->width;
    TE_ICALL(txtit, reset, first + key->str_count);
    return true;
}

// A new line starting at byte `a`, assembled from the chunks of the old lines
// around the change (splice->head, when it starts at `a`, and splice->tail,
// when the line runs on into it) and the bytes between measured again; null
// when neither helps or there is no memory. *visible and *lr describe the
// line's end.
static te_line_index* splice_line(Meter& m, const te_splice* sp, int a, int str_len, bool single,
                                  const RECT* rcLimit, int* visible, bool* lr) {
    if (!sp) return nullptr;
    const int change_end = sp->begin + sp->ins;  // new byte index
    const te_line_index* H = sp->head.index;
    if (H && !(sp->head.first == a && a < sp->begin && sp->begin <= a + whole(H).bytes)) H = nullptr;
    const te_line_index* T = sp->tail.index;
    const int kept = sp->begin + sp->del - sp->tail.first;  // old offset in T of the first byte after the change
    if (T && !(kept >= 0 && kept <= whole(T).bytes && (H || a >= sp->begin) && a <= change_end)) T = nullptr;
    if (!H && !T) return nullptr;

    Seam seam{0, a, 0, 0};
    if (H) seam.keep_head = head_cut(H, a, sp->begin, single, &seam.from);
    // Where the line ends among the new bytes, if it does.
    int scan_from = a > sp->begin ? a : sp->begin;
    const char* p = m.bytes(scan_from, change_end - scan_from);
    if (change_end > scan_from && !p) return nullptr;
    int n_new = change_end - scan_from, ends = -1;
    if (n_new > 0) {
        const void* lf = memchr(p, '\n', (size_t)n_new);
        int upto = lf ? (int)(static_cast<const char*>(lf) - p) : n_new;
        int z = (int)strnlen(p, (size_t)upto);
        if (z < upto || lf) ends = scan_from + z;
    }
    const te_line_index* src_tab = H ? H : T;
    int tab = src_tab->tab;
    long long shift = 0;
    if (ends >= 0 || !T) {
        // The line ends within the new bytes: the head's chunks and the rest.
        if (!H || ends < 0) return nullptr;
        seam.to = ends;
        seam.keep_tail = 0;
        T = nullptr;
        *visible = ends - a;
        *lr = p[ends - scan_from] == '\n';
    } else {
        shift = (long long)sp->tail.first + (change_end - (sp->begin + sp->del));
        seam.keep_tail = tail_cut(m, T, kept, shift, seam.from, single, &seam.to);
        *visible = (int)(shift + whole(T).bytes - a);
        *lr = sp->tail.lr;
    }
    if (*visible < TE_INDEXED_LINE || (str_len >= 0 && *visible + (*lr ? 1 : 0) > str_len)) return nullptr;
    te_span local[8], *spans = nullptr;
    const int added = seam_chunks(m, seam, single, &tab, local, &spans);
    if (added < 0) return nullptr;
    const int n_tail = T ? T->n - seam.keep_tail : 0;
    te_line_index* x = new_index();
    bool ok = x && reserve(x, seam.keep_head + added + n_tail);
    if (ok) {
        x->tab = tab;
        if (H) memcpy(leaf(x, 0), H->node + H->cap, sizeof(te_span) * (size_t)seam.keep_head);
        memcpy(leaf(x, seam.keep_head), spans, sizeof(te_span) * (size_t)added);
        if (T) memcpy(leaf(x, seam.keep_head + added), T->node + T->cap + seam.keep_tail, sizeof(te_span) * (size_t)n_tail);
        x->n = seam.keep_head + added + n_tail;
        recompute_all(x);
        ok = whole(x).bytes == *visible && apply(whole(x), 0, x->tab) <= limit_of(rcLimit);
    }
    if (spans != local) tvkFree(spans);
    if (!ok) {
        textlayout_index_free(x);
        return nullptr;
    }
    return x;
}

te_line_key textlayout_measure_long_line(mTextLayout* self, ITextIterator* txtit, HDC hdc, int str_len,
                                         const RECT* rcLimit, int linespace, const te_splice* splice,
                                         te_line_index** made) {
    *made = nullptr;
    if (!txtit || !unwrapped(rcLimit))
        return textlayout_measure_text_line(self, txtit, hdc, str_len, rcLimit, linespace);
    const int first = TE_ICALL(txtit, index);
    int visible = 0;
    bool lr = false;
    te_line_index* x = nullptr;
    if (splice && (splice->head.index || splice->tail.index)) {
        Meter m(txtit, hdc);
        if (m.ok()) x = splice_line(m, splice, first, str_len, single_byte_font(hdc), rcLimit, &visible, &lr);
        TE_ICALL(txtit, reset, first);
    }
    if (!x) {
        // A line that ends within TE_INDEXED_LINE bytes is what measuring it
        // that far answers (the line return included when it lies within).
        const int probe = str_len >= 0 && str_len < TE_INDEXED_LINE ? str_len : TE_INDEXED_LINE;
        te_line_key short_key = textlayout_measure_line(txtit, hdc, probe, rcLimit, linespace);
        if (probe == str_len || short_key.str_count < probe) return short_key;
        TE_ICALL(txtit, reset, first);
        Meter m(txtit, hdc);
        x = m.ok() ? build_index(m, first, str_len, single_byte_font(hdc)) : nullptr;
        if (x && apply(whole(x), 0, x->tab) > limit_of(rcLimit)) {
            // Too wide for the limit: the line wraps, measured as usual.
            textlayout_index_free(x);
            x = nullptr;
        }
        if (x) {
            visible = whole(x).bytes;
            lr = TE_ICALL(txtit, reset, first + visible) == first + visible && !TE_ICALL(txtit, isEnd) &&
                 TE_ICALL(txtit, getCharType, 0) == TI_LINERETURN && (str_len < 0 || visible < str_len);
        }
    }
    TE_ICALL(txtit, reset, first);
    if (!x) return textlayout_measure_line(txtit, hdc, str_len, rcLimit, linespace);  // no memory
    // The line's height is the font's, which measuring any run answers.
    RECT bound = {0, 0, 0, 0};
    ITextRender* render = TE_ICALL(txtit, getTextRender);
    TE_ICALL(render, calc, hdc, txtit, 1, nullptr, nullptr, &bound);
    te_line_key key = key_of(x, visible, lr, bound.bottom + linespace);
    TE_ICALL(txtit, reset, first + key.str_count);
    *made = x;
    return key;
}

bool textlayout_index_update(mTextLayout* self, mTextLayoutNode* line, int first, ITextIterator* txtit, HDC hdc,
                             const RECT* rcLimit, int begin, int del, int ins, te_line_key* key,
                             te_line_index** made) {
    *made = nullptr;
    if (!txtit) return false;
    const te_line_index* old = textlayout_index_of(self, line);
    te_line_index* x = old ? clone_index(old) : nullptr;
    if (x && index_update(x, line, first, txtit, hdc, rcLimit, begin, del, ins, key)) {
        *made = x;
        return true;
    }
    textlayout_index_free(x);
    TE_ICALL(txtit, reset, first);
    return false;
}

// --- positions inside a line ----------------------------------------------------------------

int textlayout_line_bytes(mTextLayout* self, mTextLayoutNode* line, int first, ITextIterator* txtit, HDC hdc,
                          int text_count) {
    te_line_index* x = textlayout_index_of(self, line);
    if (x && text_count > 0) {
        // From the chunk that holds the character, or from the end of the
        // visible bytes (the line return, and what follows the line).
        te_span before = whole(x);
        if (text_count < whole(x).chars) chunk_at_char(x, text_count, &before);
        if (TE_ICALL(txtit, reset, first + before.bytes) == first + before.bytes)
            return before.bytes + textlayout_get_text_byte_length(txtit, hdc, text_count - before.chars);
    }
    TE_ICALL(txtit, reset, first);
    return textlayout_get_text_byte_length(txtit, hdc, text_count);
}

int textlayout_line_chars(mTextLayout* self, mTextLayoutNode* line, int first, ITextIterator* txtit, HDC hdc,
                          int str_len, int* covered) {
    te_line_index* x = textlayout_index_of(self, line);
    if (x && str_len > 0) {
        te_span before = whole(x);
        if (str_len < whole(x).bytes) chunk_at_byte(x, str_len, &before);
        if (TE_ICALL(txtit, reset, first + before.bytes) == first + before.bytes) {
            int in = 0;
            int chars = textlayout_get_text_count_by_length(txtit, hdc, str_len - before.bytes, &in);
            if (covered) *covered = before.bytes + in;
            return before.chars + chars;
        }
    }
    TE_ICALL(txtit, reset, first);
    return textlayout_get_text_count_by_length(txtit, hdc, str_len, covered);
}

int textlayout_line_width(mTextLayout* self, mTextLayoutNode* line, int first, ITextIterator* txtit, HDC hdc,
                          int* target, int* chars) {
    te_line_index* x = textlayout_index_of(self, line);
    Meter m(txtit, hdc);
    if (x && m.ok() && target && *target >= first && *target - first <= whole(x).bytes) {
        int to = *target - first;
        long long pen = pen_between(x, m, first, 0, to, 0);
        if (chars) {
            te_span before = kEmpty;
            int k = to < whole(x).bytes ? chunk_at_byte(x, to, &before) : x->n;
            int c = k < x->n ? before.chars : whole(x).chars;
            if (k < x->n && to > before.bytes) {
                int tab = x->tab;
                c += measure_span(m, first + before.bytes, to - before.bytes, &tab).chars;
            }
            *chars = c;
        }
        return clamp_int(pen);
    }
    TE_ICALL(txtit, reset, first);
    return textlayout_get_text_width_by_strindex(self, line, hdc, txtit, target, chars);
}

bool textlayout_index_hit(mTextLayout* self, mTextLayoutNode* line, int first, ITextIterator* txtit, HDC hdc, int X,
                          te_line_hit* hit) {
    te_line_index* x = textlayout_index_of(self, line);
    Meter m(txtit, hdc);
    if (!x || !m.ok() || X <= 0) return false;
    Hit h = hit_between(x, m, first, 0, whole(x).bytes, 0, X);
    // As a walk from the line's start: characters of no advance alone at its
    // start are not passed.
    if (h.x == 0) h = Hit{0, 0, 0};
    hit->x = clamp_int(h.x);
    hit->bytes = h.bytes;
    hit->chars = h.chars;
    return true;
}

bool textlayout_index_draw_plan(mTextLayout* self, mTextLayoutNode* line, int first, ITextIterator* txtit, HDC hdc,
                                int from, int len, long long left, long long right, te_draw_plan* plan) {
    te_line_index* x = textlayout_index_of(self, line);
    Meter m(txtit, hdc);
    if (!x || !m.ok() || len <= 2 * kMaxChunk) return false;
    const int off = from - first;
    if (off < 0 || (long long)off + len > whole(x).bytes) return false;
    const int end = off + len;
    long long width = pen_between(x, m, first, off, end, 0);
    plan->width = clamp_int(width);
    plan->parts = 0;
    if (right <= 0 || left >= width || right <= left) return true;

    // The characters that reach into [left, right): from the one that ends
    // beyond `left` to the one that starts before `right`.
    Hit a = left > 0 ? hit_between(x, m, first, off, end, 0, left) : Hit{0, 0, 0};
    Hit b = right < width ? hit_between(x, m, first, off + a.bytes, end, a.x, right) : Hit{end - off - a.bytes, 0, width};
    int from_off = off + a.bytes;
    int to_off = from_off + b.bytes;
    if (to_off < end) to_off += m.char_len(first + to_off);
    if (to_off > end) to_off = end;
    long long from_x = a.x;

    const char* p = m.bytes(first + from_off, to_off - from_off);
    if (!p) return false;
    const char* t = static_cast<const char*>(memchr(p, '\t', (size_t)(to_off - from_off)));
    if (!t) {
        plan->parts = 1;
        plan->part[0] = te_draw_part{first + from_off, to_off - from_off, from_x};
        return true;
    }
    if (x->tab <= 0) return false;
    const int tab_off = from_off + (int)(t - p);
    if (GetDCAttr(hdc, HDCA_BKMODE) == HBM_TRANSPARENT) {
        // A tab draws nothing on a transparent background: the part before
        // it, and the part after it, which starts on a tab stop and so draws
        // its own tabs where the whole piece does.
        long long tab_x = pen_between(x, m, first, from_off, tab_off, from_x);
        plan->parts = 0;
        if (tab_off > from_off) plan->part[plan->parts++] = te_draw_part{first + from_off, tab_off - from_off, from_x};
        if (to_off > tab_off + 1)
            plan->part[plan->parts++] = te_draw_part{first + tab_off + 1, to_off - tab_off - 1, tab_stop(tab_x, x->tab)};
        return true;
    }
    // An opaque background is filled by the same call that draws the glyphs:
    // one part, from a character that stands on a tab stop of the piece, so
    // that its tabs fall where the whole piece puts them.
    int start = -1;
    long long start_x = 0;
    // The last tab before the part, within reach.
    {
        int lo = from_off - kAlignReach > off ? from_off - kAlignReach : off;
        const char* q = m.bytes(first + lo, from_off - lo);
        for (int k = from_off - lo - 1; q && k >= 0; --k)
            if (q[k] == '\t') {
                start = lo + k + 1;
                break;
            }
        if (start < 0 && lo == off) start = off;
        if (start >= 0) start_x = start == off ? 0 : pen_between(x, m, first, off, start, 0);
    }
    // A character that starts on a tab stop by itself.
    for (long long stop_x = from_x / x->tab * x->tab, tries = 0; start < 0 && stop_x >= 0 && tries < 16;
         stop_x -= x->tab, ++tries) {
        Hit h = hit_between(x, m, first, off, from_off, 0, stop_x);
        if (h.x == stop_x) {
            start = off + h.bytes;
            start_x = stop_x;
        }
    }
    if (start < 0) return false;  // drawn whole
    plan->parts = 1;
    plan->part[0] = te_draw_part{first + start, to_off - start, start_x};
    return true;
}

// --- checking ---------------------------------------------------------------------------

bool textlayout_index_check(mTextLayout* self, const mTextLayoutNode* const* leaves, size_t nleaves, char* why,
                            size_t n) {
    te_index_table* t = self ? self->line_index : nullptr;
    if (!t || t->used == 0) return true;
    auto fail = [&](const char* what, const te_line_index* x, long long a, long long b) {
        if (why && n)
            snprintf(why, n, "line index of leaf %p: %s (%lld, %lld)", x ? (const void*)x->line : nullptr, what, a, b);
        return false;
    };
    std::vector<const mTextLayoutNode*> sorted(leaves, leaves + nleaves);
    std::sort(sorted.begin(), sorted.end());
    HDC hdc = textlayout_get_dc(self);
    ITextIterator* it = textlayout_iterator_at(self, 0);
    bool ok = true;
    int held = 0;
    for (int s = 0; ok && s < t->cap; ++s) {
        const te_line_index* x = t->slot[s];
        if (!x) continue;
        ++held;
        if (!std::binary_search(sorted.begin(), sorted.end(), x->line)) {
            ok = fail("not a leaf of the layout", x, 0, 0);
            break;
        }
        if (!matches(x, x->line)) {
            ok = fail("made for another key of its leaf", x, x->str_count, x->line->str_count);
            break;
        }
        if (x->n < 1 || x->n > x->cap) {
            ok = fail("chunk count", x, x->n, x->cap);
            break;
        }
        // The leaf's first byte: the bytes of the leaves before it.
        long long first = 0;
        for (size_t l = 0; l < nleaves && leaves[l] != x->line; ++l) first += leaves[l]->str_count;
        if (!it || hdc == HDC_INVALID) {
            ok = fail("nothing to measure with", x, 0, 0);
            break;
        }
        Meter m(it, hdc);
        const bool single = single_byte_font(hdc);
        int tab = 0, pos = 0;
        for (int i = 0; ok && i < x->n; ++i) {
            const te_span& c = x->node[x->cap + i];
            if (c.bytes <= 0 || c.bytes > kMaxChunk) ok = fail("chunk size", x, i, c.bytes);
            else if (m.whole_chars((int)first + pos, c.bytes, single) != c.bytes)
                ok = fail("chunk does not end at a character boundary", x, i, c.bytes);
            else if (!same_span(measure_span(m, (int)first + pos, c.bytes, &tab), c))
                ok = fail("chunk measures otherwise", x, i, c.pre);
            pos += c.bytes;
        }
        if (!ok) break;
        if (tab && x->tab != tab) {
            ok = fail("tab stop", x, x->tab, tab);
            break;
        }
        for (int v = x->cap - 1; ok && v >= 1; --v)
            if (!same_span(x->node[v], compose(x->node[2 * v], x->node[2 * v + 1], x->tab)))
                ok = fail("inner summary", x, v, x->node[v].bytes);
        for (int i = x->n; ok && i < x->cap; ++i)
            if (!same_span(x->node[x->cap + i], kEmpty)) ok = fail("slot past the chunks", x, i, 0);
        if (!ok) break;
        const int lr = x->line->para_count ? 1 : 0;
        if (whole(x).bytes + lr != x->line->str_count) ok = fail("bytes", x, whole(x).bytes, x->line->str_count);
        else if (whole(x).chars + lr != x->line->text_count)
            ok = fail("characters", x, whole(x).chars, x->line->text_count);
        else if (apply(whole(x), 0, x->tab) != x->line->width)
            ok = fail("width", x, apply(whole(x), 0, x->tab), x->line->width);
    }
    if (ok && held != t->used) ok = fail("table count", nullptr, held, t->used);
    if (it) TE_ICALL(it, releaseIterator);
    textlayout_release_dc(self, hdc);
    return ok;
}
