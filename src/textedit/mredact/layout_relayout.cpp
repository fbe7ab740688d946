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
// A relayout either finishes or leaves the lines as they were. It runs in
// three phases:
//  1. the region's lines are re-laid in place, each one's old key kept aside;
//  2. the lines the new text needs beyond them are added, and the empty last
//     line when the text now ends with a line return: the only allocations;
//  3. old lines left over are removed (deletion never allocates).
// Should phase 1 or 2 run out of memory (or the text iterator or the device
// context be missing from the start), the added lines go and the kept keys
// come back, and the relayout answers false: the buffer then undoes the
// change. Old lines left over at the end of the text keep their first one as
// the empty last line when the text ends with a line return, so that phase 3
// never needs a new one. A change whose counts do not fit the tree and the
// buffer, or one after a relayout of the whole text that could not finish
// (relayout_pending), lays out the whole text.
#include "layout_scope.h"

#include <cstdint>
#include <cstring>

namespace {

// The longest character of the supported multi-byte character sets, in bytes.
constexpr int kMaxCharBytes = 4;

// The keys of the lines re-laid in place, in order from the begin line: a
// few in place (a keystroke allocates nothing), more in a growing block.
struct KeptKeys {
    te_line_key small[8];
    te_line_key* keys = small;
    int count = 0, cap = 8;
    KeptKeys() = default;
    KeptKeys(const KeptKeys&) = delete;
    KeptKeys& operator=(const KeptKeys&) = delete;
    ~KeptKeys() {
        if (keys != small) tvkFree(keys);
    }
    bool push(const te_line_key& k) {
        if (count == cap) {
            if (cap > INT32_MAX / 2) return false;
            void* block = keys == small ? tvkMalloc(sizeof(te_line_key) * (size_t)cap * 2)
                                        : tvkRealloc(keys, sizeof(te_line_key) * (size_t)cap * 2);
            if (!block) return false;
            if (keys == small) memcpy(block, small, sizeof small);
            keys = static_cast<te_line_key*>(block);
            cap *= 2;
        }
        keys[count++] = k;
        return true;
    }
};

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
    // Undo: the begin line and the old keys of the lines re-laid from it, the
    // lines added after them (a consecutive run) and an added empty last line.
    mTextLayoutNode* begin_line;
    KeptKeys kept;
    mTextLayoutNode* last_kept;
    mTextLayoutNode* first_added;
    int added;
    mTextLayoutNode* added_last_line;
    // Phase 3: old lines to remove, `doomed` of them from `doomed_first`.
    mTextLayoutNode* doomed_first;
    int doomed;
    bool doomed_to_end;  // they reach the end of the tree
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

// Re-lays line `line` in place at the text iterator, its old key kept aside
// first; false (nothing changed) when there is no room to keep it.
bool relay_kept(Relayout& r, mTextLayoutNode* line) {
    if (!r.kept.push(textlayout_line_key(line))) return false;
    r.last_kept = line;
    calc_node(line, r.txtit, r.hdc, &r.limit, r.linespace);
    return true;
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

// Phase 3's removals, decided in phases 1 and 2: `n` lines from `first`.
void doom(Relayout& r, mTextLayoutNode* first, int n, bool to_end) {
    r.doomed_first = first;
    r.doomed = n;
    r.doomed_to_end = to_end;
}

// Step 4: re-lays the region's lines in place. Answers false when a line's
// old key could not be kept (nothing is re-laid then). When the text ran
// out, the line that got no text and every line after it are doomed.
bool relay_lines(Relayout& r) {
    mTextLayout* self = r.self;
    int64_t remembered = 0;
    for (mTextLayoutNode* line = cur(&r.nodes); line;) {
        if (!r.hchange) remembered = line->height;
        int64_t old_h = line->height;
        int old_str = line->str_count;
        if (!relay_kept(r, line)) return false;
        if (old_str > 0) self->old_height += old_h;
        if (line->str_count == 0) {
            int n = 0;
            for (mCommArborLeafIterator it = textlayout_leaf_iterator(self, line); cur(&it); advance(&it)) {
                if (cur(&it) != line) self->old_height += cur(&it)->height;
                ++n;
            }
            doom(r, line, n, true);
            r.hchange = true;
            return true;
        }
        if (!r.hchange && line->height == remembered) {
            RECT rc = {r.upd.left, r.upd.top, r.maxwidth, te_sat((long long)r.upd.top + line->height)};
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

// Step 5, new text left over: lays it into new lines after the current one.
// False when a line could not be added.
bool add_lines(Relayout& r) {
    mTextLayout* self = r.self;
    r.hchange = true;
    mTextLayoutNode* line = cur(&r.nodes);
    if (!line) {
        line = textlayout_get_last_node(self);
        r.nodes = textlayout_leaf_iterator(self, line);
        if (!line) return true;
    }
    if (line->str_count == 0) {
        if (!relay_kept(r, line)) return false;
        r.ins -= line->str_count;
        if (line->str_count > 0) self->new_height += line->height;
    }
    while (r.ins > 0) {
        int tc = 0;
        RECT b = {0, 0, 0, 0};
        int n = calc_line(r.txtit, r.hdc, r.ins, &tc, &r.limit, &b);
        if (n <= 0) break;
        mTextLayoutNode* leaf = new_leaf(self);
        if (!leaf) return false;
        leaf->str_count = n;
        leaf->text_count = tc;
        leaf->width = b.right;
        leaf->height = b.bottom + r.linespace;
        leaf->para_count = TE_ICALL(r.txtit, getCharType, -1) == TI_LINERETURN ? 1 : 0;
        if (!insert_after_current(r, leaf)) return false;
        if (r.added++ == 0) r.first_added = leaf;
        r.ins -= n;
        self->new_height += leaf->height;
    }
    return true;
}

// Step 5, old lines left over: dooms them up to the end of the region. A
// null-key line is not among them: it holds no bytes of the region (the
// empty last line stays, or goes with drop_stale_last_line).
void doom_left_over(Relayout& r) {
    r.hchange = true;
    mCommArborLeafIterator it = r.nodes;
    mTextLayoutNode* first = cur(&it);
    int n = 0;
    for (mTextLayoutNode* line = first; line && line->str_count > 0; line = advance(&it)) {
        r.del -= line->str_count;
        r.self->old_height += line->height;
        ++n;
        if (line == r.end_line || r.del <= 0) {
            advance(&it);
            break;
        }
    }
    doom(r, first, n, n > 0 && !cur(&it));
}

// Phase 2, the empty last line: a text that ends with a line return ends
// with it, on which the cursor can stand. Its leaf is added here (false when
// it cannot be), or, when old lines up to the end of the tree are doomed,
// the first of them serves (emptied, its key kept aside); phase 3 gives it
// its height.
bool prepare_empty_last_line(Relayout& r) {
    mTextLayout* self = r.self;
    // The doomed lines are still counted in the tree: the new text's end is
    // the buffer's.
    if (!line_return_before(r.txtit, textlayout_buffer_count(self))) return true;
    r.hchange = true;
    if (r.doomed > 0 && r.doomed_to_end) {
        mTextLayoutNode* first = r.doomed_first;
        if (first->str_count > 0) {
            // The line after the last one re-laid, so the kept keys stay
            // in order from the begin line.
            if (first != r.last_kept && !r.kept.push(textlayout_line_key(first))) return false;
            textlayout_set_line_key(first, te_line_key{0, 0, 0, 0, 0});
        }
        mCommArborLeafIterator it = textlayout_leaf_iterator(self, first);
        r.doomed_first = advance(&it);
        --r.doomed;
        return true;
    }
    mTextLayoutNode* last = textlayout_get_last_node(self);
    if (!last || last->str_count == 0) return true;
    mTextLayoutNode* leaf = new_leaf(self);
    if (!leaf) return false;
    r.nodes = textlayout_leaf_iterator(self, last);
    if (!insert_after_current(r, leaf)) return false;
    r.added_last_line = leaf;
    return true;
}

// Phase 3: the doomed lines go, then a stale empty last line; the empty last
// line gets its height.
void remove_doomed(Relayout& r) {
    mCommArborLeafIterator it = textlayout_leaf_iterator(r.self, r.doomed_first);
    for (int i = 0; i < r.doomed && cur(&it); ++i) remove_current(&it);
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

void size_empty_last_line(Relayout& r) {
    mTextLayout* self = r.self;
    if (!line_return_before(r.txtit, textlayout_get_str_count(self))) return;
    mTextLayoutNode* last = textlayout_get_last_node(self);
    if (last && last->str_count == 0 && last->height <= 0)
        textlayout_set_line_key(last, te_line_key{0, 0, 0, textlayout_metrics(self, TEXTMETRICS_DEFLINEHEIGHT), 0});
}

// A relayout that could not finish: the added lines go and the kept keys
// come back, in order from the begin line.
void undo(Relayout& r) {
    mTextLayout* self = r.self;
    if (r.added_last_line) klass(&self->base)->deleteNode(&self->base, &r.added_last_line->base);
    mCommArborLeafIterator it = textlayout_leaf_iterator(self, r.first_added);
    for (int i = 0; i < r.added && cur(&it); ++i) remove_current(&it);
    it = textlayout_leaf_iterator(self, r.begin_line);
    for (int i = 0; i < r.kept.count && cur(&it); ++i, advance(&it)) textlayout_set_line_key(cur(&it), r.kept.keys[i]);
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

// Phases 1 and 2; false when they could not finish (the caller undoes them).
bool relayout_region(Relayout& r, int begin) {
    mTextLayout* self = r.self;
    int begin_index = 0;
    int64_t top = 0;
    mTextLayoutNode* begin_line = find_begin_line(r, begin, &begin_index, &top);
    if (!begin_line) return false;
    r.begin_line = begin_line;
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
    if (!relay_lines(r)) return false;
    if (r.doomed == 0) {
        if (r.ins > 0) {
            if (!add_lines(r)) return false;
        } else if (cur(&r.nodes) && r.del > 0) {
            doom_left_over(r);
        }
    }
    return prepare_empty_last_line(r);
}

}  // namespace

void append_updaterc(mTextLayout* self, const RECT* rc) {
    if (!self || !rc) return;
    if (!self->dirty_area) self->dirty_area = CreateClipRgn();
    if (self->dirty_area) AddClipRect(self->dirty_area, rc);
}

bool textlayout_relayout(mTextLayout* self, int begin, int delCount, int insertCount) {
    if (!self || !textlayout_root(self)) return false;
    int count = textlayout_buffer_count(self);
    int total = textlayout_get_str_count(self);
    if (self->relayout_pending || !change_fits(begin, delCount, insertCount, count, total)) {
        begin = 0;
        delCount = total;
        insertCount = count;
    }
    te_text_scope sc(self, 0);
    if (!sc.ready()) return false;  // nothing can be measured
    Relayout r{};
    r.self = self;
    r.hdc = sc.dc();
    r.txtit = sc.it;
    r.linespace = textlayout_metrics(self, TEXTMETRICS_LINESPACE);
    r.maxwidth = textlayout_metrics(self, TEXTMETRICS_MAXWIDTH);
    r.limit = RECT{0, 0, r.maxwidth, textlayout_metrics(self, TEXTMETRICS_MAXHEIGHT)};
    r.del = delCount;
    r.ins = insertCount;
    const int64_t old_height = self->old_height, new_height = self->new_height;
    if (!relayout_region(r, begin)) {
        undo(r);
        self->old_height = old_height;
        self->new_height = new_height;
        return false;
    }
    remove_doomed(r);
    drop_stale_last_line(r);
    size_empty_last_line(r);
    self->relayout_pending = FALSE;
    if (r.hchange) {
        int64_t bottom = self->old_height > self->new_height ? self->old_height : self->new_height;
        RECT rc = {0, r.upd.top, r.maxwidth, te_sat(bottom)};
        append_updaterc(self, &rc);
    } else {
        self->old_height = -1;
    }
    textlayout_update(self, FALSE);
    return true;
}
