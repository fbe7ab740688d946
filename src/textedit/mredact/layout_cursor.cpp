// Hit-testing, text positions, the cursor and the selection begin, and the
// rectangles marked for repainting when the selection changes.
//
// Positions are kept per end (cursor, selection begin) as byte index,
// character index and pixel triple (x in the line, y of the line's top, the
// line's height). A position at the end of a line that ends with a line
// return lies before the line return; after a final line return it lies on
// the empty last line.
//
// Height reports: a relayout that changes line heights leaves old_height and
// new_height behind. Saved selection positions computed before that relayout
// lie above or below where their text now is, and textlayout_updateselection
// (which the change handler calls right after the relayout, before it places
// the cursor again) moves them by the height change before marking. Every
// later selection update here works on positions computed on the current
// lines, so it marks them as they stand: a report is used at most once, by
// the positions it describes.
#include <algorithm>

#include "layout_lineindex.h"
#include "layout_scope.h"

namespace {

te_pos_triple cursor_triple(const mTextLayout* self) {
    return {self->cursor_x, self->cursor_y, self->cursor_height};
}
te_pos_triple sel_triple(const mTextLayout* self) {
    return {self->sel_begin_x, self->sel_begin_y, self->sel_begin_height};
}
int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Marks the selection between the saved positions as they stand.
void mark_current_selection(mTextLayout* self) {
    if (self->sel_begin == self->cursor) return;
    te_pos_triple c = cursor_triple(self), s = sel_triple(self);
    if (self->cursor < self->sel_begin)
        textlayout_update_selection_ex(self, &c, &s);
    else
        textlayout_update_selection_ex(self, &s, &c);
}

// A line ends with a line return exactly when its para_count says so (the
// layout's checker holds the two together).
bool line_ends_with_lr(const mTextLayoutNode* line) { return line->para_count != 0; }

struct te_hit {
    int x, bytes, chars;
    bool ok;  // false: the line could not be measured (no iterator or device context)
};

// Walks the line from its first byte while the characters fit within X:
// the position before the first character that does not fit wholly, or
// before the line's line return.
te_hit textlayout_get_text_index_by_width(mTextLayout* self, mTextLayoutNode* line, int first, int X) {
    te_hit hit{0, 0, 0, true};
    if (X <= 0) return hit;
    te_text_scope sc(self, first);
    ITextRender* render = sc.ready() && sc.seek(first) ? TE_ICALL(sc.it, getTextRender) : nullptr;
    if (!render) {
        hit.ok = false;
        return hit;
    }
    HDC hdc = sc.dc();
    te_line_hit fast;
    if (textlayout_index_hit(self, line, first, sc.it, hdc, X, &fast)) return te_hit{fast.x, fast.bytes, fast.chars, true};
    int remaining = X, left = line->str_count;
    while (remaining > 0 && left > 0) {
        RECT limit{0, 0, remaining, line->height};
        RECT bound{0, 0, 0, 0};
        int chars = 0;
        int n = TE_ICALL(render, calc, hdc, sc.it, left, &chars, &limit, &bound);
        int w = bound.right - bound.left;
        if (n > 0 && TE_ICALL(sc.it, getCharType, n - 1) == TI_LINERETURN) {
            int visible = 0, len = n;
            TE_ICALL(sc.it, getMore, &len, &visible, FALSE);
            hit.bytes += visible;
            hit.chars += chars > 0 ? chars - 1 : 0;
            remaining -= w;
            break;
        }
        if (n <= 0 || w == 0) break;
        hit.bytes += n;
        hit.chars += chars;
        remaining -= w;
        left -= n;
        if (!sc.seek(sc.index() + n)) break;
    }
    hit.x = X - remaining;
    return hit;
}

}  // namespace

// --- hit test and positions -----------------------------------------------------------

int mTextLayout_getCharIndex(mTextLayout* self, int* px, int* py, int* plineHeight, int* pstr_index) {
    if (!self || !self->text_buffer || !px || !py) return -1;
    if (textlayout_buffer_count(self) <= 0) {
        *px = *py = 0;
        if (pstr_index) *pstr_index = 0;
        return 0;
    }
    int X = *px, Y = *py;
    mTextLayoutNodeSearchInfo info;
    mTextLayoutNode* line = search_textlayout_node_by_pos(self, &info, X, Y, 0);
    int x, height, byte, chr;
    int64_t y;
    if (!line) {
        // Below the text: the end of the text, on the last leaf.
        mTextLayoutNode* last = textlayout_get_last_node(self);
        height = last ? last->height : 0;
        x = last ? last->width : 0;
        y = textlayout_get_total_height(self) - height;
        byte = textlayout_get_str_count(self);
        chr = textlayout_get_text_count(self);
    } else {
        int first = (int)info.str_count, first_char = (int)info.text_count;
        y = info.y_count;
        height = line->height;
        if (X == 0) {
            x = 0;
            byte = first;
            chr = first_char;
        } else if (X >= line->width) {
            int lr = line_ends_with_lr(line) ? 1 : 0;
            x = line->width;
            byte = first + line->str_count - lr;
            chr = first_char + line->text_count - lr;
        } else {
            te_hit hit = textlayout_get_text_index_by_width(self, line, first, X);
            if (!hit.ok) return -1;  // nothing written
            x = hit.x;
            byte = first + hit.bytes;
            chr = first_char + hit.chars;
        }
    }
    *px = x;
    *py = te_sat(y);
    if (plineHeight) *plineHeight = height;
    if (pstr_index) *pstr_index = byte;
    return chr;
}

int mTextLayout_getCharPos(mTextLayout* self, int index, int* px, int* py, int* plineHeight, BOOL bAsText) {
    if (!self || !self->text_buffer) return -1;
    int count = bAsText ? textlayout_get_text_count(self) : textlayout_get_str_count(self);
    if (count <= 0) {
        if (px) *px = 0;
        if (py) *py = 0;
        return 0;
    }
    index = clamp(index, 0, count);
    int probe = index < count ? index : count - 1;
    mTextLayoutNodeSearchInfo info;
    mTextLayoutNode* line = bAsText ? search_textlayout_node_by_textindex(self, &info, probe, BTSF_RETLAST_IF_OUTOFRANGE)
                                    : search_textlayout_node_by_strindex(self, &info, probe, BTSF_RETLAST_IF_OUTOFRANGE);
    if (!line) return -1;
    int first = (int)info.str_count, first_char = (int)info.text_count;
    int64_t top = info.y_count, y = top;
    int start = bAsText ? first_char : first;
    int len = bAsText ? line->text_count : line->str_count;
    int x = 0, result;
    if (index >= start + len) {
        if (line_ends_with_lr(line))
            y = top + line->height;
        else
            x = line->width;
        result = bAsText ? first + line->str_count : first_char + line->text_count;
    } else if (index == start) {
        result = bAsText ? first : first_char;
    } else {
        te_text_scope sc(self, first);
        if (!sc.ready() || !sc.seek(first)) return -1;  // nothing written
        HDC hdc = sc.dc();
        int target, passed = 0;
        if (bAsText) {
            target = first + textlayout_line_bytes(self, line, first, sc.it, hdc, index - first_char);
        } else {
            // A byte inside a multi-byte character (a title cut there, a
            // continuation byte typed on its own) stands for the start of
            // that character.
            int whole = 0;
            textlayout_line_chars(self, line, first, sc.it, hdc, index - first, &whole);
            target = first + whole;
        }
        if (target > first) x = textlayout_line_width(self, line, first, sc.it, hdc, &target, &passed);
        result = bAsText ? target : first_char + passed;
    }
    if (px) *px = x;
    if (py) *py = te_sat(y);
    if (plineHeight) *plineHeight = line->height;
    return result;
}

int _get_str_width(mTextLayout* self, mTextLayoutNode* node, int str_index, int len) {
    te_text_scope sc(self, str_index);
    if (!self || !sc.seek(str_index)) return 0;
    int end = str_index + (len > 0 ? len : 0);
    return textlayout_line_width(self, node, str_index, sc.it, sc.dc(), &end, nullptr);
}

// --- cursor and selection begin -------------------------------------------------------

static void textlayout_update_new_selection(mTextLayout* self, int new_index, int x_sel, int y_sel, int height) {
    te_pos_triple old_pos = sel_triple(self), new_pos{x_sel, y_sel, height};
    if (new_index < self->sel_begin)
        textlayout_update_selection_ex(self, &new_pos, &old_pos);
    else
        textlayout_update_selection_ex(self, &old_pos, &new_pos);
}

static void set_sel_begin(mTextLayout* self, int s, int x, int y, int height, int t) {
    textlayout_update_new_selection(self, s, x, y, height);
    self->sel_begin = s;
    self->sel_begin_x = x;
    self->sel_begin_y = y;
    self->sel_begin_height = height;
    self->text_sel_begin = t;
    textlayout_update_caret(self);
}

static BOOL mTextLayout_setSelBegin(mTextLayout* self, int text_index) {
    int t = clamp(text_index, 0, textlayout_get_text_count(self));
    if (t == self->text_cursor) {
        mark_current_selection(self);
        textlayout_resetsel(self);
        return TRUE;
    }
    int x = 0, y = 0, height = 0;
    int s = mTextLayout_getCharPos(self, t, &x, &y, &height, TRUE);
    if (s < 0) return TRUE;
    set_sel_begin(self, s, x, y, height, t);
    return TRUE;
}

// A position that cannot be measured (no text iterator or device context)
// leaves the cursor and the selection as they were.
BOOL mTextLayout_setCursor(mTextLayout* self, int text_index, BOOL isSel) {
    if (!self) return TRUE;
    if (isSel) return mTextLayout_setSelBegin(self, text_index);
    int t = clamp(text_index, 0, textlayout_get_text_count(self));
    int x = 0, y = 0, height = self->cursor_height;
    int byte = mTextLayout_getCharPos(self, t, &x, &y, &height, TRUE);
    if (byte < 0) return TRUE;
    mark_current_selection(self);
    self->text_cursor = t;
    self->cursor = byte;
    self->cursor_x = x;
    self->cursor_y = y;
    self->cursor_height = height;
    textlayout_resetsel(self);
    textlayout_update_caret(self);
    return TRUE;
}

static int mTextLayout_setSelBeginPos(mTextLayout* self, int x, int y) {
    if (x == self->sel_begin_x && y == self->sel_begin_y) return self->text_sel_begin;
    int64_t total_height = textlayout_get_total_height(self);
    if (y < 0) y = 0;
    if (y > total_height) y = (int)(total_height - 1);
    int maxw = textlayout_metrics(self, TEXTMETRICS_MAXWIDTH);
    if (x < 0) x = 0;
    if (x > maxw) x = maxw;
    int s = -1, height = 0;
    int t = mTextLayout_getCharIndex(self, &x, &y, &height, &s);
    if (s < 0) return self->text_sel_begin;
    set_sel_begin(self, s, x, y, height, t);
    return t;
}

int mTextLayout_setCursorPos(mTextLayout* self, int x, int y, BOOL isSel) {
    if (!self) return 0;
    // Without a buffer there is no position to hit: nothing changes.
    if (!self->text_buffer) return isSel ? self->text_sel_begin : self->text_cursor;
    if (isSel) return mTextLayout_setSelBeginPos(self, x, y);
    if ((x == self->cursor_x && y == self->cursor_y) || y > textlayout_get_total_height(self)) return self->text_cursor;
    int height = self->cursor_height, byte = self->cursor;
    int t = mTextLayout_getCharIndex(self, &x, &y, &height, &byte);
    if (t < 0) return self->text_cursor;  // the point's line cannot be measured: nothing changes
    mark_current_selection(self);
    self->cursor_x = x;
    self->cursor_y = y;
    self->cursor_height = height;
    self->cursor = byte;
    self->text_cursor = t;
    textlayout_resetsel(self);
    textlayout_update_caret(self);
    return self->text_cursor;
}

int mTextLayout_getCursor(mTextLayout* self, int* px, int* py, int* pcursorHeight, BOOL isSel) {
    if (!self) return 0;
    if (px) *px = isSel ? self->sel_begin_x : self->cursor_x;
    if (py) *py = isSel ? self->sel_begin_y : self->cursor_y;
    if (pcursorHeight) *pcursorHeight = isSel ? self->sel_begin_height : self->cursor_height;
    return isSel ? self->text_sel_begin : self->text_cursor;
}

// --- marking ---------------------------------------------------------------------------

// Positions past the int range of content y stand at its end (INT_MAX), so
// their bottoms are saturated too.
void textlayout_update_selection_ex(mTextLayout* self, const te_pos_triple* begin, const te_pos_triple* end) {
    if (!self || !begin || !end) return;
    int first_bottom = te_sat((long long)begin->y + begin->height);
    const int margin = textlayout_metrics(self, TEXTMETRICS_INKMARGIN);
    const int left = std::max(0, begin->x - margin), right = te_sat((long long)end->x + margin);
    if (begin->y == end->y) {
        RECT rc{left, begin->y, right, first_bottom};
        append_updaterc(self, &rc);
        return;
    }
    int w = textlayout_metrics(self, TEXTMETRICS_MAXWIDTH);
    RECT first{left, begin->y, w, first_bottom};
    append_updaterc(self, &first);
    if (first_bottom < end->y) {
        RECT middle{0, first_bottom, w, end->y};
        append_updaterc(self, &middle);
    }
    RECT last{0, end->y, right, te_sat((long long)end->y + end->height)};
    append_updaterc(self, &last);
}

void textlayout_updateselection(mTextLayout* self) {
    if (!self || self->sel_begin == self->cursor) return;
    bool cursor_first = self->cursor < self->sel_begin;
    te_pos_triple begin = cursor_first ? cursor_triple(self) : sel_triple(self);
    te_pos_triple end = cursor_first ? sel_triple(self) : cursor_triple(self);
    if (self->old_height != -1 && self->old_height != self->new_height) {
        int64_t d = self->new_height - self->old_height;
        int64_t m = self->old_height > self->new_height ? self->old_height : self->new_height;
        if (begin.y >= m) {
            begin.y = te_sat(begin.y + d);
            end.y = te_sat(end.y + d);
        } else if (end.y >= m) {
            end.y = te_sat(end.y + d);
        }
        (cursor_first ? self->cursor_y : self->sel_begin_y) = begin.y;
        (cursor_first ? self->sel_begin_y : self->cursor_y) = end.y;
    }
    textlayout_update_selection_ex(self, &begin, &end);
}

void textlayout_resetsel(mTextLayout* self) {
    if (!self) return;
    self->sel_begin = self->cursor;
    self->sel_begin_x = self->cursor_x;
    self->sel_begin_y = self->cursor_y;
    self->sel_begin_height = self->cursor_height;
    self->text_sel_begin = self->text_cursor;
}
