// The layout's measuring routines: character/byte conversions at a text
// iterator, the width of a part of a line, and the measuring of one line
// (calc_line, textlayout_measure_line) and its storing into an existing line
// node (textlayout_store_line, calc_node: both).
//
// A line ends after its line return, at the last character that fits the
// width limit, or after a single character that is wider than the limit on
// its own. A zero byte (which the renderer treats as the end of a run) forms a
// line of its own, one byte and one character wide of nothing, so that the
// lines always cover every byte of the content. With TEX_CLUSTERS a line that
// the width ends comes to rest on a grapheme-cluster boundary: before the
// last cluster that does not fit whole, or after the line's first cluster
// when even that one does not fit (it stays whole, wider than the line).
#include "layout_internal.h"
#include "te_words.h"
#include "textscan.h"

#include <cstring>

static ITextRender* render_of(ITextIterator* txtit) { return txtit ? TE_ICALL(txtit, getTextRender) : nullptr; }

int textlayout_get_text_byte_length(ITextIterator* txtit, HDC hdc, int text_count) {
    ITextRender* render = render_of(txtit);
    if (!render || text_count <= 0) return 0;
    int n = text_count;
    return TE_ICALL(render, getTextByteLen, hdc, txtit, &n);
}

int textlayout_get_text_count_by_length(ITextIterator* txtit, HDC hdc, int str_len, int* pstr_len) {
    ITextRender* render = render_of(txtit);
    int count = 0, covered = 0;
    if (render && str_len > 0) {
        int start = TE_ICALL(txtit, index);
        while (covered < str_len) {
            int len = str_len - covered;
            int c = TE_ICALL(render, getTextCount, hdc, txtit, &len);
            if (len <= 0) break;
            count += c;
            covered += len;
            TE_ICALL(txtit, reset, start + covered);
        }
        TE_ICALL(txtit, reset, start);
    }
    if (pstr_len) *pstr_len = covered;
    return count;
}

int textlayout_get_text_width_by_strindex(mTextLayout* self, mTextLayoutNode* node, HDC hdc, ITextIterator* txtit,
                                          int* pstr_index, int* ptext_index) {
    ITextRender* render = render_of(txtit);
    int width = 0, chars = 0;
    if (render && pstr_index) {
        // A word-wrapped line may reach past the width (spaces hang there,
        // after a character as wide as the line): it is measured unlimited.
        const bool word_wrap = self && (self->extensions & TEX_WORDWRAP);
        RECT limit = {0, 0, word_wrap ? (int)TE_NO_WRAP : textlayout_metrics(self, TEXTMETRICS_MAXWIDTH),
                      node ? node->height : 0};
        int target = *pstr_index;
        int pos = TE_ICALL(txtit, index);
        while (pos < target) {
            int tc = 0;
            RECT b = {0, 0, 0, 0};
            int got = TE_ICALL(render, calc, hdc, txtit, target - pos, &tc, &limit, &b);
            // A run of zero width (a combining mark) still passes its bytes:
            // only a run that covers nothing ends the walk.
            if (got <= 0) break;
            chars += tc;
            pos = TE_ICALL(txtit, reset, pos + got);
            width += b.right;
        }
        *pstr_index = pos;
    }
    if (ptext_index) *ptext_index = chars;
    return width;
}

// A zero byte at the iterator (not at the end of the content).
static bool at_zero_byte(ITextIterator* txtit) {
    return !TE_ICALL(txtit, isEnd) && TE_ICALL(txtit, getCharType, 0) == TI_EOF;
}

te_words* textlayout_clusters(mTextLayout* self) {
    if (self && !self->clusters) self->clusters = te_clusters_new();
    return self ? self->clusters : nullptr;
}

int textlayout_cluster_edge(mTextLayout* self, ITextIterator* txtit, HDC hdc, int at, te_edge edge) {
    te_words* w = textlayout_clusters(self);
    if (!w || !txtit) return -1;
    // The buffer is one block of bytes: the run from its start is the text.
    int pos = TE_ICALL(txtit, index);
    TE_ICALL(txtit, reset, 0);
    int len = -1;
    const char* text = TE_ICALL(txtit, getMore, &len, nullptr, FALSE);
    TE_ICALL(txtit, reset, pos);
    if (!text || len <= 0) return -1;
    PLOGFONT font = GetCurFont(hdc);
    return te_clusters_edge(w, te_charset_of(font ? font->charset : nullptr), text, len, at, edge);
}

// The fit of `got` bytes (tc characters, bound b) from the iterator moved to a
// cluster boundary (see the top of the file); the bytes of the line. A line
// that ends with its line return, at the text's end, before a zero byte or at
// the caller's str_len keeps its end.
static int cluster_fit(mTextLayout* layout, ITextIterator* txtit, HDC hdc, int str_len, int got, int* tc, RECT* b) {
    const int first = TE_ICALL(txtit, index);
    if ((str_len >= 0 && got >= str_len) || TE_ICALL(txtit, getCharType, got - 1) == TI_LINERETURN) return got;
    TE_ICALL(txtit, reset, first + got);
    bool open = !TE_ICALL(txtit, isEnd) && !at_zero_byte(txtit);
    TE_ICALL(txtit, reset, first);
    if (!open) return got;
    int cut = textlayout_cluster_edge(layout, txtit, hdc, first + got, TE_EDGE_FLOOR_CHAR);
    if (cut < 0 || cut == first + got) return got;
    if (cut <= first) cut = textlayout_cluster_edge(layout, txtit, hdc, first, TE_EDGE_AFTER);
    if (cut <= first) return got;
    if (str_len >= 0 && cut - first > str_len) cut = first + str_len;
    int n = 0;
    RECT r = {0, 0, 0, 0};
    int again = TE_ICALL(render_of(txtit), calc, hdc, txtit, cut - first, &n, nullptr, &r);
    if (again <= 0) return got;
    *tc = n;
    *b = r;
    return again;
}

int calc_line(ITextIterator* txtit, HDC hdc, int str_len, int* ptext_count, const RECT* prcLimit, RECT* prcBound,
              mTextLayout* layout) {
    if (ptext_count) *ptext_count = 0;
    if (prcBound) *prcBound = RECT{0, 0, 0, 0};
    ITextRender* render = render_of(txtit);
    if (!render || str_len == 0) return 0;

    int tc = 0;
    RECT b = {0, 0, 0, 0};
    int got = TE_ICALL(render, calc, hdc, txtit, str_len, &tc, prcLimit, &b);
    if (got <= 0) {
        // Not even one character fits: the line holds one character anyway.
        int one = textlayout_get_text_byte_length(txtit, hdc, 1);
        if (str_len > 0 && one > str_len) one = str_len;
        tc = 0;
        got = one > 0 ? TE_ICALL(render, calc, hdc, txtit, one, &tc, nullptr, &b) : 0;
        if (got <= 0) {
            if (!at_zero_byte(txtit)) return 0;  // the text has ended
            got = 1;
            tc = 1;
            b.right = 0;
        }
    }
    if (layout && (layout->extensions & TEX_CLUSTERS) && prcLimit && got > 0)
        got = cluster_fit(layout, txtit, hdc, str_len, got, &tc, &b);
    if (prcBound) {
        prcBound->right += b.right;
        if (b.bottom > prcBound->bottom) prcBound->bottom = b.bottom;
    }
    if (ptext_count) *ptext_count += tc;
    TE_ICALL(txtit, reset, TE_ICALL(txtit, index) + got);
    return got;
}

te_line_key textlayout_line_key(const mTextLayoutNode* leaf) {
    return {leaf->str_count, leaf->text_count, leaf->width, leaf->height, leaf->para_count};
}

void textlayout_set_line_key(mTextLayoutNode* leaf, const te_line_key& key) {
    const te_line_key old = textlayout_line_key(leaf);
    leaf->str_count = key.str_count;
    leaf->text_count = key.text_count;
    leaf->width = key.width;
    leaf->height = key.height;
    leaf->para_count = key.para_count;
    if (!leaf->base.parent) return;
    mTextLayoutNodeDiff diff = {key.str_count - old.str_count, key.text_count - old.text_count,
                                key.height - old.height,       old.width,
                                key.width,                     key.para_count - old.para_count};
    klass(&leaf->base)->changeKey(&leaf->base, &diff, 0);
}

te_line_key textlayout_measure_line(ITextIterator* txtit, HDC hdc, int str_len, const RECT* rcLimit, int linespace,
                                    mTextLayout* layout) {
    int tc = 0;
    RECT b = {0, 0, 0, 0};
    int n = calc_line(txtit, hdc, str_len, &tc, rcLimit, &b, layout);
    if (n <= 0) return te_line_key{0, 0, 0, 0, 0};
    return {n, tc, b.right, b.bottom + linespace, TE_ICALL(txtit, getCharType, -1) == TI_LINERETURN ? 1 : 0};
}

// A byte that may end inside a character of a multi-byte font: the four
// bytes before `cut` are not all plain ASCII (below 0x40 for GBK, whose
// trail bytes start there).
static bool may_cut_character(te_charset cs, const char* p, int cut) {
    if (cs == TE_CS_LATIN1) return false;
    const unsigned plain = cs == TE_CS_GBK ? 0x40 : 0x80;
    for (int i = cut - 4 < 0 ? 0 : cut - 4; i < cut; ++i)
        if ((unsigned char)p[i] >= plain) return true;
    return false;
}

// Whether the bytes [0, cut) of UTF-8 text are ASCII and well-formed two-
// and three-byte characters only (no overlong form, no surrogate): the
// characters that ICU and every UTF-8 font read alike, so that a break at
// `cut` falls between two of the font's characters.
static bool well_formed_utf8(const char* p, int cut) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    for (int i = 0; i < cut;) {
        const unsigned b = u[i];
        if (b < 0x80) {
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (i + 2 > cut || (u[i + 1] & 0xC0) != 0x80) return false;
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (i + 3 > cut || (u[i + 1] & 0xC0) != 0x80 || (u[i + 2] & 0xC0) != 0x80) return false;
            if ((b == 0xE0 && u[i + 1] < 0xA0) || (b == 0xED && u[i + 1] >= 0xA0)) return false;
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// With TEX_CLUSTERS, a break at byte `cut` of the line that starts at the
// iterator moved back to the cluster boundary at or before it, no further
// than byte `floor` (0 there: the break is dropped, -1 when no boundary can
// be had); a break opportunity can fall inside a cluster (a space followed
// by a combining mark is one), which stays whole. `cut` as it is otherwise.
static int on_cluster(mTextLayout* self, ITextIterator* txtit, HDC hdc, int floor, int cut) {
    if (!(self->extensions & TEX_CLUSTERS)) return cut;
    const int first = TE_ICALL(txtit, index);
    const int c = textlayout_cluster_edge(self, txtit, hdc, first + cut, TE_EDGE_FLOOR);
    if (c < 0) return -1;
    return c - first > floor ? c - first : floor;
}

// Where a wrapped line that fits `fit` bytes of the `len` bytes at `p` (its
// start) ends with word wrapping: after the spaces that follow the fit (and
// a line return after them), which hang past the width, or at the last
// line-break opportunity that fits; 0 when the character fit stands (one
// word fills the line, or no boundaries can be had).
static int word_break(mTextLayout* self, HDC hdc, ITextIterator* txtit, const char* p, int len, int fit) {
    int cut = fit;
    while (cut < len && p[cut] == ' ') ++cut;
    if (cut > fit) return cut < len && p[cut] == '\n' ? cut + 1 : on_cluster(self, txtit, hdc, fit, cut);
    if (!self->line_breaks) self->line_breaks = te_words_new();
    PLOGFONT font = GetCurFont(hdc);
    const te_charset cs = te_charset_of(font ? font->charset : nullptr);
    cut = te_words_line_break(self->line_breaks, cs, p, len, fit);
    if (cut <= 0 || cut >= fit) return 0;
    if ((cut = on_cluster(self, txtit, hdc, 0, cut)) <= 0) return 0;
    if (may_cut_character(cs, p, cut) && !(cs == TE_CS_UTF8 && well_formed_utf8(p, cut))) {
        // ICU and the font may read a malformed sequence differently: a
        // break inside one of the font's characters is no break.
        int covered = 0;
        textlayout_get_text_count_by_length(txtit, hdc, cut, &covered);
        if (covered != cut) return 0;
    }
    return cut;
}

te_line_key textlayout_measure_text_line(mTextLayout* self, ITextIterator* txtit, HDC hdc, int str_len,
                                         const RECT* rcLimit, int linespace) {
    const int first = txtit ? TE_ICALL(txtit, index) : 0;
    te_line_key key = textlayout_measure_line(txtit, hdc, str_len, rcLimit, linespace, self);
    if (!textlayout_word_wrapping(self, rcLimit) || key.str_count <= 0 || key.para_count) return key;
    // The line ended at the width limit, unless it ended at the end of the
    // text, of the bytes asked for, or before a zero byte (a line of its own).
    const int fit = key.str_count;
    if (str_len >= 0 && fit >= str_len) return key;
    TE_ICALL(txtit, reset, first);
    int len = str_len;
    const char* p = TE_ICALL(txtit, getMore, &len, nullptr, FALSE);
    int cut = p && fit < len && p[0] != '\0' && p[fit] != '\0' ? word_break(self, hdc, txtit, p, len, fit) : 0;
    if (cut <= 0 || cut == fit) {
        TE_ICALL(txtit, reset, first + fit);
        return key;
    }
    // The bytes between the fit and the break hold no tab (whose width
    // depends on where it starts): the line is the fit plus or less their
    // measure. Else the bytes up to the break are measured again (they fit,
    // or hang past the width: no limit). Widths add up only where the font
    // draws each character alone: a word the host shapes as a whole (marks,
    // conjuncts, emoji, fallback faces) is narrower or wider in pieces, so a
    // line cut back inside a text of multi-byte characters is measured again
    // from its start. (Hanging bytes are spaces, which are the font's own
    // cells.)
    const int lo = cut < fit ? cut : fit, hi = cut < fit ? fit : cut;
    if (memchr(p + lo, '\t', (size_t)(hi - lo)) || (cut < fit && te_ascii_prefix(p, fit) < fit)) {
        TE_ICALL(txtit, reset, first);
        return textlayout_measure_line(txtit, hdc, cut, nullptr, linespace, self);
    }
    TE_ICALL(txtit, reset, first + lo);
    int tc = 0;
    RECT b = {0, 0, 0, 0};
    calc_line(txtit, hdc, hi - lo, &tc, nullptr, &b);
    const int sign = cut < fit ? -1 : 1;
    key.str_count = cut;
    key.text_count += sign * tc;
    key.width += sign * b.right;
    key.para_count = p[cut - 1] == '\n' ? 1 : 0;
    TE_ICALL(txtit, reset, first + cut);
    return key;
}

void textlayout_store_line(mTextLayoutNode* node, const te_line_key& key) {
    if (!node) return;
    if (key.str_count == 0 && node->str_count == 0) return;  // a null-key leaf stays empty
    // No text left for the line: it is emptied (and removed by the caller).
    textlayout_set_line_key(node, key);
}

void calc_node(mTextLayoutNode* node, ITextIterator* txtit, HDC hdc, const RECT* rcLimit, int linespace) {
    if (!node) return;
    textlayout_store_line(node, textlayout_measure_line(txtit, hdc, -1, rcLimit, linespace));
}
