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
        RECT limit = {0, 0, textlayout_metrics(self, TEXTMETRICS_MAXWIDTH), node ? node->height : 0};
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
