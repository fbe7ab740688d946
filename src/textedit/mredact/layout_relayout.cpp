// Relayout: brings the line tree up to date after the buffer replaced
// delCount bytes at `begin` by insertCount bytes. When it runs, the buffer
// holds the new text and the tree still describes the old one.
//
// Only a region of lines is laid out again, reusing its line nodes in place:
//  - it starts at the first line whose layout can depend on the changed bytes:
//    the line holding the change, or the line before it when that one is
//    wrapped (its break depends on the first character that follows it), or,
//    with a multi-byte font, a line ending within a character's length before
//    the change (a sequence that the change completes or cuts may start there);
//  - it ends after the first old line return that lies after the deleted bytes
//    (or at the end of the text): there the old and the new text both break,
//    and every line after it stays as it is.
// Lines whose height does not change are marked for repainting one by one;
// from the first height change on, one rectangle down to the larger of the
// old and the new bottom covers the rest (old_height / new_height report the
// change to the editor).
//
// Failures: without a device context or a text iterator nothing is measured
// and the tree keeps describing the old text; when a new line node cannot be
// made, the text left over is merged into the last line laid, so that the
// lines still cover the content. Either way relayout_pending makes the next
// relayout lay out the whole text. A change whose counts do not fit the tree
// and the buffer is treated in the same way.
#include "layout_internal.h"

#include <cstdint>

namespace {

// The longest character of the supported multi-byte character sets, in bytes.
constexpr int kMaxCharBytes = 4;

struct Relayout {
    mTextLayout* self;
    HDC hdc;
    ITextIterator* txtit;
    RECT limit;     // only its width limits a line
    int maxwidth;
    int linespace;
    int del;        // old bytes of the region still to re-lay
    int ins;        // new bytes of the region still to lay
    int change_end; // new bytes of the region up to the end of the inserted text
    bool hchange;   // a height change has been recorded
    RECT upd;       // where repainting starts
    mTextLayoutNode* end_line;
    mCommArborLeafIterator nodes;
};

mTextLayoutNode* cur(mCommArborLeafIterator* it) {
    mCommArborNode* n = klass(it)->getCurrent(it);
    return n ? te_node(n) : nullptr;
}
mTextLayoutNode* advance(mCommArborLeafIterator* it) {
    mCommArborNode* n = klass(it)->next(it);
    return n ? te_node(n) : nullptr;
}
void remove_current(mCommArborLeafIterator* it) { klass(it)->remove(it); }

bool ends_paragraph(const mTextLayoutNode* line) { return line->para_count != 0; }

bool dc_usable(HDC hdc) { return hdc != HDC_INVALID && hdc != (HDC)-1; }

bool single_byte_font(HDC hdc) {
    PLOGFONT font = GetCurFont(hdc);
    return font && !font->mbc_devfont;
}

// The counts describe a change from the text the tree describes (total bytes)
// to the buffer's text (count bytes).
bool change_fits(int begin, int del, int ins, int count, int total) {
    if (begin < 0 || del < 0 || ins < 0) return false;
    if ((int64_t)begin + del > total || (int64_t)begin + ins > count) return false;
    return (int64_t)count + del - ins == total;
}

// The byte before byte index `end` is a line return.
bool line_return_before(ITextIterator* txtit, int end) {
    if (end <= 0) return false;
    TE_ICALL(txtit, reset, end);
    return TE_ICALL(txtit, index) == end && TE_ICALL(txtit, getCharType, -1) == TI_LINERETURN;
}

bool insert_after_current(Relayout& r, mTextLayoutNode* leaf) {
    klass(&r.nodes)->insert(&r.nodes, &leaf->base);
    if (cur(&r.nodes) == leaf) return true;
    if (!leaf->base.parent) tvkDeleteObject(leaf);
    return false;
}

mTextLayoutNode* new_leaf(mTextLayout* self) {
    mCommArborNode* n = klass(&self->base)->newLeaf(&self->base);
    return n ? te_node(n) : nullptr;
}

void pass_up(mTextLayoutNode* line, const mTextLayoutNodeDiff& diff) {
    if (line->base.parent) klass(&line->base)->changeKey(&line->base, const_cast<mTextLayoutNodeDiff*>(&diff), 0);
}

// Step 1: the first line to lay out again; its first byte and top are read
// back through begin_index and top.
mTextLayoutNode* find_begin_line(Relayout& r, int begin, int* begin_index, int64_t* top) {
    int total = textlayout_get_str_count(r.self);
    int64_t q = (int64_t)begin - (single_byte_font(r.hdc) ? 1 : kMaxCharBytes);
    if (q > total - 1) q = total - 1;
    if (q < 0) q = 0;
    mTextLayoutNodeSearchInfo info;
    mTextLayoutNode* line = search_textlayout_node_by_strindex(r.self, &info, (int)q, BTSF_RETLAST_IF_OUTOFRANGE);
    if (!line) return nullptr;
    *begin_index = (int)info.str_count;
    *top = info.y_count;
    // Paragraphs that end before the change are not touched.
    mCommArborLeafIterator it = textlayout_leaf_iterator(r.self, line);
    while (ends_paragraph(line) && (int64_t)*begin_index + line->str_count <= begin) {
        mTextLayoutNode* next = advance(&it);
        if (!next || next->str_count == 0) break;
        *begin_index += line->str_count;
        *top += line->height;
        line = next;
    }
    return line;
}

// Step 3: the last line of the region; del and ins become the old and the new
// byte counts of the region.
void find_region_end(Relayout& r, mTextLayoutNode* begin_line) {
    mCommArborLeafIterator it = textlayout_leaf_iterator(r.self, begin_line);
    int64_t sum = 0;
    mTextLayoutNode* line = begin_line;
    mTextLayoutNode* last = begin_line;
    r.end_line = nullptr;
    for (; line; line = advance(&it)) {
        if (line->str_count == 0) {
            r.end_line = line;
            break;
        }
        sum += line->str_count;
        last = line;
        if (ends_paragraph(line) && sum > r.del) {
            r.end_line = line;
            break;
        }
    }
    if (!r.end_line) r.end_line = last;
    r.ins = (int)(r.ins + sum - r.del);
    r.del = (int)sum;
}

void remove_rest(Relayout& r, int64_t* old_height) {
    for (mTextLayoutNode* line = cur(&r.nodes); line; line = cur(&r.nodes)) {
        *old_height += line->height;
        remove_current(&r.nodes);
    }
}

// Step 4: re-lays the region's lines in place. Answers false when the text
// ran out and the rest of the lines were removed.
bool relay_lines(Relayout& r) {
    mTextLayout* self = r.self;
    int64_t remembered = 0;
    for (mTextLayoutNode* line = cur(&r.nodes); line;) {
        if (!r.hchange) remembered = line->height;
        if (line->str_count > 0) self->old_height += line->height;
        int old_str = line->str_count;
        calc_node(line, r.txtit, r.hdc, &r.limit, r.linespace);
        if (line->str_count == 0) {
            remove_rest(r, &self->old_height);
            r.hchange = true;
            return false;
        }
        if (!r.hchange && line->height == remembered) {
            RECT rc = {r.upd.left, r.upd.top, r.maxwidth, te_sat(r.upd.top + line->height)};
            append_updaterc(self, &rc);
            r.upd.left = 0;
            r.upd.top = rc.bottom;
        } else {
            r.hchange = true;
        }
        self->new_height += line->height;
        r.ins -= line->str_count;
        r.del -= old_str;
        r.change_end -= line->str_count;
        if (r.del < 0)
            r.ins -= r.del;
        else if (r.ins < 0)
            r.del -= r.ins;
        // Past the inserted text, the old and the new rest of the region are
        // the same bytes from a line start: the old lines that follow are
        // what a relayout would make of them.
        if (r.change_end <= 0 && r.del == r.ins && r.del > 0) {
            r.del = r.ins = 0;
            break;
        }
        if (line == r.end_line && (r.del == 0 || r.ins == 0)) break;
        line = advance(&r.nodes);
        if (r.del <= 0 || r.ins <= 0) break;
    }
    return true;
}

// Allocation failure while adding lines: the `rest` bytes that follow the last
// laid line `line` (the text iterator stands at their start) join that line.
void merge_rest(Relayout& r, mTextLayoutNode* line, int rest) {
    int start = TE_ICALL(r.txtit, index);
    int covered = 0;
    int chars = textlayout_get_text_count_by_length(r.txtit, r.hdc, rest, &covered);
    if (covered < rest) chars += rest - covered;  // bytes no character covers count one each
    mTextLayoutNodeDiff diff = {rest, chars, 0, line->width, line->width, 0};
    line->str_count += rest;
    line->text_count += chars;
    int para = line_return_before(r.txtit, start + rest) ? 1 : 0;
    diff.paradiff = para - line->para_count;
    line->para_count = para;
    if (line->height <= 0) {
        diff.hdiff = textlayout_metrics(r.self, TEXTMETRICS_DEFLINEHEIGHT) + r.linespace;
        line->height = diff.hdiff;
    }
    pass_up(line, diff);
    r.self->new_height += diff.hdiff;
    r.self->relayout_pending = TRUE;
}

// Step 5, new text left over: lays it into new lines after the current one.
void add_lines(Relayout& r) {
    mTextLayout* self = r.self;
    r.hchange = true;
    mTextLayoutNode* line = cur(&r.nodes);
    if (!line) {
        line = textlayout_get_last_node(self);
        r.nodes = textlayout_leaf_iterator(self, line);
        if (!line) return;
    }
    if (line->str_count == 0) {
        calc_node(line, r.txtit, r.hdc, &r.limit, r.linespace);
        r.ins -= line->str_count;
        if (line->str_count > 0) self->new_height += line->height;
    }
    while (r.ins > 0) {
        int tc = 0;
        RECT b = {0, 0, 0, 0};
        int n = calc_line(r.txtit, r.hdc, r.ins, &tc, &r.limit, &b);
        if (n <= 0) break;
        mTextLayoutNode* leaf = new_leaf(self);
        if (leaf) {
            leaf->str_count = n;
            leaf->text_count = tc;
            leaf->width = b.right;
            leaf->height = b.bottom + r.linespace;
            leaf->para_count = TE_ICALL(r.txtit, getCharType, -1) == TI_LINERETURN ? 1 : 0;
        }
        if (!leaf || !insert_after_current(r, leaf)) {
            TE_ICALL(r.txtit, reset, TE_ICALL(r.txtit, index) - n);
            merge_rest(r, cur(&r.nodes), r.ins);
            return;
        }
        r.ins -= n;
        self->new_height += leaf->height;
    }
}

// Step 5, old lines left over: removes them up to the end of the region.
void remove_lines(Relayout& r) {
    r.hchange = true;
    for (mTextLayoutNode* line = cur(&r.nodes); line; line = cur(&r.nodes)) {
        r.del -= line->str_count;
        r.self->old_height += line->height;
        bool was_end = line == r.end_line;
        remove_current(&r.nodes);
        if (was_end || r.del <= 0) break;
    }
}

// After the lines of the region: an empty last line whose line return is
// gone goes too (it may lie past the removed lines, outside the region).
void drop_stale_last_line(Relayout& r) {
    mTextLayout* self = r.self;
    if (line_return_before(r.txtit, textlayout_get_str_count(self))) return;
    mTextLayoutNode* last = textlayout_get_last_node(self);
    if (!last || last->str_count != 0) return;
    int64_t h = last->height;
    klass(&self->base)->deleteNode(&self->base, &last->base);
    self->old_height += h;
    if (h > 0) r.hchange = true;
}

// Step 6: a text that ends with a line return ends with the empty last line,
// on which the cursor can stand.
void ensure_empty_last_line(Relayout& r) {
    mTextLayout* self = r.self;
    if (!line_return_before(r.txtit, textlayout_get_str_count(self))) return;
    r.hchange = true;
    int h = textlayout_metrics(self, TEXTMETRICS_DEFLINEHEIGHT);
    mTextLayoutNode* last = textlayout_get_last_node(self);
    if (!last) return;
    if (last->str_count > 0) {
        mTextLayoutNode* leaf = new_leaf(self);
        if (!leaf) {
            self->relayout_pending = TRUE;
            return;
        }
        leaf->height = h;
        r.nodes = textlayout_leaf_iterator(self, last);
        if (!insert_after_current(r, leaf)) self->relayout_pending = TRUE;
    } else if (last->height <= 0) {
        mTextLayoutNodeDiff diff = {0, 0, h - last->height, last->width, last->width, 0};
        last->height = h;
        pass_up(last, diff);
    }
}

// Where repainting starts on the begin line: the width of its bytes before the
// change. With a multi-byte font the change may also alter a character that
// starts a few bytes before it (a sequence it completes or cuts), unless
// those bytes are plain ASCII; repainting then starts at the line's left edge.
int prefix_width(Relayout& r, int begin_index, int begin) {
    if (!single_byte_font(r.hdc)) {
        int from = begin - (kMaxCharBytes - 1) > begin_index ? begin - (kMaxCharBytes - 1) : begin_index;
        TE_ICALL(r.txtit, reset, from);
        int len = begin - from;
        const char* p = TE_ICALL(r.txtit, getMore, &len, nullptr, FALSE);
        TE_ICALL(r.txtit, reset, begin_index);
        if (!p) return 0;
        for (int i = 0; i < len; ++i)
            if ((unsigned char)p[i] >= 0x80) return 0;
    }
    ITextRender* render = TE_ICALL(r.txtit, getTextRender);
    RECT b = {0, 0, 0, 0};
    TE_ICALL(render, calc, r.hdc, r.txtit, begin - begin_index, nullptr, &r.limit, &b);
    return b.right;
}

void relayout_region(Relayout& r, int begin) {
    mTextLayout* self = r.self;
    int begin_index = 0;
    int64_t top = 0;
    mTextLayoutNode* begin_line = find_begin_line(r, begin, &begin_index, &top);
    if (!begin_line) return;
    self->old_height = self->new_height = top;
    TE_ICALL(r.txtit, reset, begin_index);
    r.del += begin - begin_index;
    r.ins += begin - begin_index;
    r.change_end = r.ins;
    // Dirty rectangles are in int content coordinates: below 2^31 - 1 pixels
    // nothing can be scrolled into view, and they end there.
    r.upd = RECT{0, te_sat(top), 0, te_sat(top)};
    if (begin > begin_index) r.upd.left = prefix_width(r, begin_index, begin);

    find_region_end(r, begin_line);
    r.nodes = textlayout_leaf_iterator(self, begin_line);
    if (relay_lines(r)) {
        if (r.ins > 0)
            add_lines(r);
        else if (cur(&r.nodes) && r.del > 0)
            remove_lines(r);
    }
    drop_stale_last_line(r);
    ensure_empty_last_line(r);
}

}  // namespace

void append_updaterc(mTextLayout* self, const RECT* rc) {
    if (!self || !rc) return;
    if (!self->dirty_area) self->dirty_area = CreateClipRgn();
    if (self->dirty_area) AddClipRect(self->dirty_area, rc);
}

void textlayout_relayout(mTextLayout* self, int begin, int delCount, int insertCount) {
    if (!self) return;
    int count = textlayout_buffer_count(self);
    int total = textlayout_get_str_count(self);
    if (self->relayout_pending || !change_fits(begin, delCount, insertCount, count, total)) {
        begin = 0;
        delCount = total;
        insertCount = count;
    }
    Relayout r{};
    r.self = self;
    r.hdc = textlayout_root(self) ? textlayout_get_dc(self) : HDC_INVALID;
    r.txtit = dc_usable(r.hdc) ? textlayout_iterator_at(self, 0) : nullptr;
    if (!r.txtit) {
        // Nothing can be measured: the lines stay as they were.
        self->relayout_pending = TRUE;
        self->old_height = -1;
        textlayout_release_dc(self, r.hdc);
        textlayout_update(self, FALSE);
        return;
    }
    self->relayout_pending = FALSE;
    r.linespace = textlayout_metrics(self, TEXTMETRICS_LINESPACE);
    r.maxwidth = textlayout_metrics(self, TEXTMETRICS_MAXWIDTH);
    r.limit = RECT{0, 0, r.maxwidth, textlayout_metrics(self, TEXTMETRICS_MAXHEIGHT)};
    r.del = delCount;
    r.ins = insertCount;
    relayout_region(r, begin);

    textlayout_release_dc(self, r.hdc);
    TE_ICALL(r.txtit, releaseIterator);
    if (r.hchange) {
        int64_t bottom = self->old_height > self->new_height ? self->old_height : self->new_height;
        RECT rc = {0, r.upd.top, r.maxwidth, te_sat(bottom)};
        append_updaterc(self, &rc);
    } else {
        self->old_height = -1;
    }
    textlayout_update(self, FALSE);
}
