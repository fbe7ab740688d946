// Drawing the visible lines (the selection in its own colours), the size of
// the whole text, the height of a line, and the enumeration of the line
// rectangles of a band of content for decorations.
//
// Drawing starts at the line that holds the view's top y and walks the leaves
// down until a line's top reaches the view's bottom. With a selection it makes
// up to three passes over the same walk (before, inside, after the selection),
// each continuing at the line, x and remaining byte count where the previous
// one stopped, so the lines are drawn once, in pieces at the two boundaries.
#include "layout_lineindex.h"
#include "layout_scope.h"

namespace {

mTextLayoutNode* current_line(mCommArborLeafIterator* it) {
    mCommArborNode* n = klass(it)->getCurrent(it);
    return n ? te_node(n) : nullptr;
}
mTextLayoutNode* next_line(mCommArborLeafIterator* it) {
    mCommArborNode* n = klass(it)->next(it);
    return n ? te_node(n) : nullptr;
}
ITextLayoutContext* context_of(mTextLayout* self) { return self->context; }
bool at_end(ITextIterator* it) { return TE_ICALL(it, isEnd); }
int pos_of(ITextIterator* it) { return TE_ICALL(it, index); }

}  // namespace

// The line that holds content y `y`; its left edge, top and first byte are
// written back. Null (nothing written) below the text.
static mTextLayoutNode* get_begin_line(mTextLayout* self, int* px, int y, int64_t* ptop, int* pindex) {
    mTextLayoutNodeSearchInfo info;
    mTextLayoutNode* line = search_textlayout_node_by_pos(self, &info, px ? *px : 0, y, 0);
    if (!line) return nullptr;
    if (pindex) *pindex = (int)info.str_count;
    if (ptop) *ptop = info.y_count;
    if (px) *px = 0;
    return line;
}

// A piece of the indexed line `line` (its bytes not drawn yet at *pcount_left,
// n of them to draw from the iterator) drawn as wholly but measured and drawn
// only where the view, `view_width` pixels from the pen's origin, shows it:
// what one drawing call of the piece would draw there. Answers the bytes
// passed, 0 when the piece is drawn as usual.
static int textlayout_draw_seen(mTextLayout* self, HDC hdc, int* px, int y, const mTextLayoutNode* line,
                                int count_left, int n, ITextIterator* it, int view_width) {
    if (view_width <= 0) return 0;
    mTextLayoutNode* l = const_cast<mTextLayoutNode*>(line);
    if (!textlayout_index_of(self, l)) return 0;
    const int from = pos_of(it);
    const int first = from - (line->str_count - count_left);
    const int visible_end = first + line->str_count - line->para_count;
    const int len = n < visible_end - from ? n : visible_end - from;
    // Ink may reach beyond a character's cell: a margin of the font's size.
    FONTMETRICS fm = {};
    if (PLOGFONT font = GetCurFont(hdc)) GetFontMetrics(font, &fm);
    const long long margin = 2LL * fm.font_height + fm.max_width;
    te_draw_plan plan;
    if (len <= 0 || !textlayout_index_draw_plan(self, l, first, it, hdc, from, len, -(long long)*px - margin,
                                                (long long)view_width - *px + margin, &plan))
        return 0;
    ITextRender* render = TE_ICALL(it, getTextRender);
    ITextLayoutContext* ctx = context_of(self);
    for (int i = 0; i < plan.parts && render; ++i) {
        const te_draw_part& part = plan.part[i];
        int dx = (int)(*px + part.x), dy = y;
        if (ctx) TE_ICALL(ctx, contentPosToDCPos, hdc, &dx, &dy);
        TE_ICALL(it, reset, part.from);
        TE_ICALL(render, draw, hdc, dx, dy, it, part.len);
    }
    *px += plan.width;
    // The iterator passes the piece as drawing it does: and the line return
    // after it when that lies within the bytes to draw.
    int after = from + len;
    if (len < n && after < first + line->str_count) ++after;
    TE_ICALL(it, reset, after);
    return after - from;
}

// Draws up to the line's remaining bytes, stopping at `max_selection` when it
// is above 0, at (*px, y) and on; returns the bytes passed. Of a long line,
// only what the view shows (view_width, 0: all) is measured and drawn.
static int textlayout_drawline(mTextLayout* self, HDC hdc, int* px, int y, int* pcount_left, ITextIterator* it,
                               int max_selection, const mTextLayoutNode* line, int view_width) {
    int n = *pcount_left;
    if (max_selection > 0 && max_selection - pos_of(it) < n) n = max_selection - pos_of(it);
    ITextRender* render = TE_ICALL(it, getTextRender);
    ITextLayoutContext* ctx = context_of(self);
    int passed = n > 0 ? textlayout_draw_seen(self, hdc, px, y, line, *pcount_left, n, it, view_width) : 0;
    n -= passed;
    while (n > 0 && !at_end(it)) {
        int dx = *px, dy = y;
        if (ctx) TE_ICALL(ctx, contentPosToDCPos, hdc, &dx, &dy);
        int before = pos_of(it);
        int w = render ? TE_ICALL(render, draw, hdc, dx, dy, it, n) : 0;
        *px += w;
        // An undrawable byte must not stop the progress.
        if (pos_of(it) == before) TE_ICALL(it, nextChar);
        int moved = pos_of(it) - before;
        if (moved <= 0) break;
        n -= moved;
        passed += moved;
    }
    *pcount_left -= passed;
    return passed;
}

// One pass over the lines from the leaf iterator's line, starting at x on it
// with `first_line_left_count` of its bytes not drawn yet, down to `bottom`
// or to `max_selection` (-1: no limit). Returns the x where drawing stopped;
// the current line's undrawn bytes go to *plast_line_left_count.
static int textlayout_drawlines(mTextLayout* self, HDC hdc, int x_begin, int x, int* py,
                                mCommArborLeafIterator* pnode_it, ITextIterator* it, int first_line_left_count,
                                int* plast_line_left_count, int max_selection, int bottom, int view_width) {
    if (max_selection == 0) {
        *plast_line_left_count = first_line_left_count;
        return x_begin;
    }
    mTextLayoutNode* line = current_line(pnode_it);
    if (!line) {
        *plast_line_left_count = 0;
        return x_begin;
    }
    int left = first_line_left_count;
    while (*py < bottom && !at_end(it)) {
        while (left > 0 && !at_end(it)) {
            textlayout_drawline(self, hdc, &x, *py, &left, it, max_selection, line, view_width);
            if (max_selection > 0 && pos_of(it) >= max_selection) {
                if (left > 0) {
                    *plast_line_left_count = left;
                    return x;
                }
                *py += line->height;
                line = next_line(pnode_it);
                *plast_line_left_count = line ? line->str_count : 0;
                return x_begin;
            }
        }
        *py += line->height;
        x = x_begin;
        line = next_line(pnode_it);
        if (!line) break;
        left = line->str_count;
    }
    *plast_line_left_count = left;
    return x;
}

void mTextLayout_draw(mTextLayout* self, HDC hdc, int x, int y, int width, int height) {
    if (!self || !self->context) return;
    int bx = x, start = 0;
    int64_t top = y;
    mTextLayoutNode* first = get_begin_line(self, &bx, y, &top, &start);
    if (!first) return;
    mCommArborLeafIterator node_it = textlayout_leaf_iterator(self, first);
    te_text_scope sc(self, start);
    if (!sc.seek(start)) return;
    ITextLayoutContext* ctx = self->context;
    int x0 = 0 - x, cy = te_sat(top - y), left = first->str_count;
    TE_ICALL(ctx, setupDC, hdc);
    if (self->sel_begin == self->cursor) {
        textlayout_drawlines(self, hdc, x0, x0, &cy, &node_it, sc.it, left, &left, -1, height, width);
        return;
    }
    int s0 = self->cursor < self->sel_begin ? self->cursor : self->sel_begin;
    int s1 = self->cursor < self->sel_begin ? self->sel_begin : self->cursor;
    int cx = textlayout_drawlines(self, hdc, x0, x0, &cy, &node_it, sc.it, left, &left, s0, height, width);
    if (cy < height) {
        TE_ICALL(ctx, beginSelection, hdc);
        cx = textlayout_drawlines(self, hdc, x0, cx, &cy, &node_it, sc.it, left, &left, s1, height, width);
        TE_ICALL(ctx, endSelection, hdc);
    }
    if (cy < height) textlayout_drawlines(self, hdc, x0, cx, &cy, &node_it, sc.it, left, &left, -1, height, width);
}

BOOL mTextLayout_getTextBoundSize(mTextLayout* self, int* cx, int* cy) {
    mTextLayoutNode* root = textlayout_root(self);
    if (cx) *cx = root ? root->width : 0;
    if (cy) *cy = te_sat(textlayout_get_total_height(self));
    return TRUE;
}

int mTextLayout_getLineHeight(mTextLayout* self, int textindex) {
    if (!self) return 0;
    int total = textlayout_get_text_count(self);
    int index = textindex < 0 ? 0 : textindex < total ? textindex : total;
    mTextLayoutNodeSearchInfo info;
    mTextLayoutNode* line = search_textlayout_node_by_textindex(self, &info, index, BTSF_RETLAST_IF_OUTOFRANGE);
    return line ? line->height : 0;
}

// Empty lines of the default height from yl down to bottom, numbered -1.
static void foreach_empty_line(mTextLayout* self, long long yl, long long bottom, int maxWidth, CB_LINE_PROC proc,
                               mObject* owner, void* user_param) {
    int h = textlayout_metrics(self, TEXTMETRICS_DEFLINEHEIGHT);
    if (h <= 0) return;  // no grid to step on
    for (; yl < bottom; yl += h) proc(owner, 0, te_sat(yl), maxWidth, h, -1, user_param);
}

void mTextLayout_foreachLine(mTextLayout* self, int x, int y, int maxWidth, int maxHeight, CB_LINE_PROC proc,
                             mObject* proc_owern, void* user_param) {
    if (!self || !proc) return;
    long long bottom = (long long)y + maxHeight;
    int bx = x, first_byte = 0;
    int64_t yl = y;
    mTextLayoutNode* line = get_begin_line(self, &bx, y, &yl, &first_byte);
    int n = mTextLayout_getLineByIndex(self, first_byte, nullptr, FALSE);
    if (!line) line = textlayout_get_last_node(self);
    if (!line || line->height <= 0) {
        int h = textlayout_metrics(self, TEXTMETRICS_DEFLINEHEIGHT);
        yl = h > 0 ? (long long)(y / h) * h : y;
        foreach_empty_line(self, yl, bottom, maxWidth, proc, proc_owern, user_param);
        return;
    }
    mCommArborLeafIterator node_it = textlayout_leaf_iterator(self, line);
    for (; line && yl < bottom; line = next_line(&node_it), ++n) {
        proc(proc_owern, 0, te_sat(yl), line->width, line->height, n, user_param);
        yl += line->height;
    }
    foreach_empty_line(self, yl, bottom, maxWidth, proc, proc_owern, user_param);
}

void mTextLayout_travelNode(mTextLayout*, CB_NODE_PROC, mObject*, void*) {}

PLOGFONT mTextLayout_getReleatedFont(mTextLayout*, int, BOOL) { return nullptr; }
