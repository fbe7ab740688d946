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
//    with TEX_CLUSTERS, the line ending where the cluster holding that byte
//    begins (its break depends on where that cluster ends);
//    with word wrapping (TEX_WORDWRAP), one line of its paragraph earlier
//    than either of those: a shortened first word may move up to the line before;
//  - it ends after the first old line return that lies after the deleted bytes
//    (or at the end of the text): there the old and the new text both break,
//    and every line after it stays as it is;
//  - it ends earlier where, past the change, a new line starts where an old
//    line starts (shifted by the change's length): that old line and every
//    one after it hold what a relayout would make of them. New lines that end
//    before such an old line get nodes of their own in front of it, and old
//    lines that no new line can start any more are removed, so a change that
//    adds or removes lines re-lays only the lines it touches.
// Lines whose height does not change are marked for repainting one by one;
// from the first height change on, one rectangle down to the larger of the
// old and the new bottom covers the rest (old_height / new_height report the
// change to the editor).
//
// A relayout either finishes or leaves the lines as they were. It runs in
// three phases:
//  1. the region's lines are re-laid in place, each one's old key kept aside,
//     and new lines that end before an old line the new text may still
//     rejoin are added in front of it;
//  2. the lines the new text needs beyond them are added, and the empty last
//     line when the text now ends with a line return: with the additions of
//     phase 1, the only allocations;
//  3. old lines left over, or passed over where the new text rejoins the old
//     lines, are removed (deletion never allocates).
// Every step of phases 1 and 2 is logged. Should they run out of memory (or
// the text iterator or the device context be missing from the start), the
// log is taken back from its last step, so the added lines go and the kept
// keys come back, and the relayout answers false: the buffer then undoes the
// change. Old lines left over at the end of the text keep their first one as
// the empty last line when the text ends with a line return, so that phase 3
// never needs a new one. A change whose counts do not fit the tree and the
// buffer, or one after a relayout of the whole text that could not finish
// (relayout_pending), lays out the whole text.
//
// The position indexes of long lines (layout_lineindex.h) follow the same
// rule: phases 1 and 2 only make new indexes (a line's updated index is a
// copy), which wait beside the log; the lines' old indexes stay as they are,
// so that undoing the log leaves every index matching its line. Once phases 1
// and 2 stand, the re-laid lines lose their old indexes and take the new ones
// (an index that cannot be kept is dropped: its line is then measured from
// its start), and phase 3 drops the indexes of the lines it removes.
#include <algorithm>

#include "layout_lineindex.h"
#include "layout_scope.h"
#include "te_words.h"

#include <cstdint>
#include <cstring>

namespace {

// The longest character of the supported multi-byte character sets, in bytes.
constexpr int kMaxCharBytes = 4;

// What phases 1 and 2 did to the lines, in order: a line given a new key in
// place (its old key kept), or a run of lines added one after the other.
// Undone from the last step back, each step finds the lines as it left them.
// A few steps in place (a keystroke allocates nothing), more in a growing
// block.
struct UndoLog {
    struct Step {
        mTextLayoutNode* node;  // the line, or the first line of the run
        te_line_key key;        // the line's old key
        int added;              // lines in the run; 0 for a line kept
    };
    Step small[8];
    Step* steps = small;
    int count = 0, cap = 8;
    mTextLayoutNode* run_end = nullptr;  // the last line of the last step's run
    UndoLog() = default;
    UndoLog(const UndoLog&) = delete;
    UndoLog& operator=(const UndoLog&) = delete;
    ~UndoLog() {
        if (steps != small) tvkFree(steps);
    }
    // Room for n more steps; false when there is none.
    bool reserve(int n) {
        while (cap - count < n) {
            if (cap > INT32_MAX / 2) return false;
            void* block = steps == small ? tvkMalloc(sizeof(Step) * (size_t)cap * 2)
                                         : tvkRealloc(steps, sizeof(Step) * (size_t)cap * 2);
            if (!block) return false;
            if (steps == small) memcpy(block, small, sizeof small);
            steps = static_cast<Step*>(block);
            cap *= 2;
        }
        return true;
    }
    // Line `line` is about to get a new key.
    bool keep(mTextLayoutNode* line) {
        if (!reserve(1)) return false;
        steps[count++] = Step{line, textlayout_line_key(line), 0};
        run_end = nullptr;
        return true;
    }
    // Leaf `leaf` was added right after line `after` (a step reserved first).
    void added(mTextLayoutNode* leaf, mTextLayoutNode* after) {
        if (count > 0 && run_end && run_end == after)
            ++steps[count - 1].added;
        else
            steps[count++] = Step{leaf, te_line_key{}, 1};
        run_end = leaf;
    }
};

// The indexes phases 1 and 2 made, each for a line and the key it got
// (index null: the line takes the index of line `from`, whose old key it
// took). Freed unless given to their lines. One that finds no room is freed
// at once: its line goes without.
struct PendingIndexes {
    struct Entry {
        mTextLayoutNode* line;
        te_line_index* index;
        const mTextLayoutNode* from;
        te_line_key key;
    };
    Entry small[4];
    Entry* entries = small;
    int count = 0, cap = 4;
    PendingIndexes() = default;
    PendingIndexes(const PendingIndexes&) = delete;
    PendingIndexes& operator=(const PendingIndexes&) = delete;
    ~PendingIndexes() {
        for (int i = 0; i < count; ++i) textlayout_index_free(entries[i].index);
        if (entries != small) tvkFree(entries);
    }
    void add(mTextLayoutNode* line, te_line_index* index, const mTextLayoutNode* from, const te_line_key& key) {
        if (!index && !from) return;
        if (count == cap) {
            void* block = cap > INT32_MAX / 2 ? nullptr
                          : entries == small  ? tvkMalloc(sizeof(Entry) * (size_t)cap * 2)
                                              : tvkRealloc(entries, sizeof(Entry) * (size_t)cap * 2);
            if (!block) {
                textlayout_index_free(index);
                return;
            }
            if (entries == small) memcpy(block, small, sizeof small);
            entries = static_cast<Entry*>(block);
            cap *= 2;
        }
        entries[count++] = Entry{line, index, from, key};
    }
    bool has_index_for(const mTextLayoutNode* line) const {
        for (int i = 0; i < count; ++i)
            if (entries[i].index && entries[i].line == line) return true;
        return false;
    }
};

struct Relayout {
    mTextLayout* self;
    HDC hdc;
    ITextIterator* txtit;
    RECT limit;     // only its width limits a line
    int maxwidth;
    int linespace;
    int begin, del0, ins0;  // the change: del0 bytes at begin became ins0 bytes
    int del;        // old bytes of the region still to re-lay
    int ins;        // new bytes of the region still to lay
    int change_end; // new bytes of the region up to the end of the inserted text
    bool hchange;   // a height change has been recorded
    RECT upd;       // where repainting starts
    mTextLayoutNode* end_line;
    mCommArborLeafIterator nodes;
    UndoLog log;
    // The old lines around the change whose chunks new lines may take, and
    // the indexes made for the new lines.
    te_splice sp;
    PendingIndexes made;
    // The last line laid in the region (null before the first): a new line
    // for the new text goes after it.
    mTextLayoutNode* prev;
    // Old and new text meet again after the change: the old byte at p is the
    // new byte at p + delta from ce_old (old) = ce_new (new) on.
    int delta;
    int64_t ce_old, ce_new;
    int64_t old_pos;  // old first byte of the line at `nodes`
    // Where the last search for an old line to rejoin stopped (a line that
    // starts at probe_pos, old), or probe_done when it ran out of lines.
    mTextLayoutNode* probe;
    int64_t probe_pos;
    bool probe_done;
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

// The old line holding byte `at` and its index, as a source of new lines.
te_index_source source_at(mTextLayout* self, int at) {
    te_index_source src = {nullptr, 0, false};
    te_sums s;
    mTextLayoutNode* line = textlayout_index_count(self) && at >= 0 ? textlayout_seek(self, TE_DIM_STR, at, &s) : nullptr;
    if (!line) return src;
    src.index = textlayout_index_of(self, line);
    src.first = (int)s.str;
    src.lr = ends_paragraph(line);
    return src;
}

// The key of the line that starts at the iterator (str_len: as for
// textlayout_measure_line), a long line's index made aside for `made`.
te_line_key measure(Relayout& r, int str_len, te_line_index** made) {
    return textlayout_measure_long_line(r.self, r.txtit, r.hdc, str_len, &r.limit, r.linespace, &r.sp, made);
}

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

mTextLayoutNode* new_leaf(mTextLayout* self) {
    mCommArborNode* n = klass(&self->base)->newLeaf(&self->base);
    return n ? te_node(n) : nullptr;
}

// Links the fresh leaf `leaf` after the line at `it`, which moves to it, and
// logs it; `steps` more steps are reserved in the log for the caller. False
// (nothing changed, the leaf still the caller's) when the room to log it
// cannot be had or the tree refuses it.
bool link_after(Relayout& r, mCommArborLeafIterator* it, mTextLayoutNode* leaf, int steps = 0) {
    mTextLayoutNode* after = cur(it);
    if (!after || !r.log.reserve(1 + steps)) return false;
    klass(it)->insert(it, &leaf->base);
    if (cur(it) != leaf) return false;
    r.log.added(leaf, after);
    return true;
}

// Adds a line of key `key` after the line at `it` (as link_after). False
// (nothing changed) when the line or the room to log it cannot be had.
bool add_after(Relayout& r, mCommArborLeafIterator* it, const te_line_key& key, int steps = 0) {
    mTextLayoutNode* leaf = cur(it) ? new_leaf(r.self) : nullptr;
    if (!leaf) return false;
    textlayout_set_line_key(leaf, key);  // in no tree yet: nothing to pass up
    if (link_after(r, it, leaf, steps)) return true;
    if (!leaf->base.parent) marbor_free_node(&leaf->base);
    return false;
}

// The lines add_lines measured, in order, before they go into the tree: a few
// in place, more in a growing block. The first `linked` are in the tree; the
// others are deleted with the list.
struct NewLines {
    mCommArborNode* small[16];
    mCommArborNode** leaves = small;
    int count = 0, cap = 16, linked = 0;
    NewLines() = default;
    NewLines(const NewLines&) = delete;
    NewLines& operator=(const NewLines&) = delete;
    ~NewLines() {
        for (int i = linked; i < count; ++i) marbor_free_node(leaves[i]);
        if (leaves != small) tvkFree(leaves);
    }
    // A new leaf of key `key` at the end of the list; null without memory.
    mTextLayoutNode* add(mTextLayout* self, const te_line_key& key) {
        if (count == cap) {
            void* block = cap > INT32_MAX / 2 ? nullptr
                          : leaves == small  ? tvkMalloc(sizeof(*leaves) * (size_t)cap * 2)
                                             : tvkRealloc(leaves, sizeof(*leaves) * (size_t)cap * 2);
            if (!block) return nullptr;
            if (leaves == small) memcpy(block, small, sizeof small);
            leaves = static_cast<mCommArborNode**>(block);
            cap *= 2;
        }
        mTextLayoutNode* leaf = new_leaf(self);
        if (!leaf) return nullptr;
        textlayout_set_line_key(leaf, key);  // in no tree yet: nothing to pass up
        leaves[count++] = &leaf->base;
        return leaf;
    }
};

// Fewest new lines for which the tree is built again around them
// (marbor_insert_run) rather than each line inserted on its own: a rebuild
// visits every line of the tree once, an insertion descends the tree and may
// split, so the rebuild pays when the new lines are a large part of the tree.
constexpr int kRunLines = 32;
bool rebuild_pays(mTextLayout* self, int lines) {
    mTextLayoutNode* root = textlayout_root(self);
    return root && lines >= kRunLines && (int64_t)lines * 3 >= (int64_t)root->base.numLeaves;
}

// Puts the measured lines into the tree after the line at `nodes`, which
// moves to the last of them, and logs them as one run. False (nothing
// changed) when they cannot all be placed: lines linked one by one before a
// failure stay logged, and the undo takes them back.
bool link_new_lines(Relayout& r, NewLines& lines) {
    if (lines.count == 0) return true;
    mTextLayoutNode* after = cur(&r.nodes);
    if (!after) return false;
    if (!rebuild_pays(r.self, lines.count)) {
        while (lines.linked < lines.count) {
            if (!link_after(r, &r.nodes, te_node(lines.leaves[lines.linked]))) return false;
            ++lines.linked;
        }
        return true;
    }
    if (!r.log.reserve(1)) return false;
    if (!marbor_insert_run(&r.self->base, &after->base, lines.leaves, lines.count)) return false;
    lines.linked = lines.count;
    for (int i = 0; i < lines.count; ++i) r.log.added(te_node(lines.leaves[i]), i ? te_node(lines.leaves[i - 1]) : after);
    r.nodes = textlayout_leaf_iterator(r.self, te_node(lines.leaves[lines.count - 1]));
    return true;
}

// Gives line `line` the measured line `key` in place, its old key kept
// aside first; false (nothing changed) when there is no room to keep it.
bool store_kept(Relayout& r, mTextLayoutNode* line, const te_line_key& key) {
    if (!r.log.keep(line)) return false;
    textlayout_store_line(line, key);
    return true;
}

bool word_wrapping(const Relayout& r) { return textlayout_word_wrapping(r.self, &r.limit); }

// With word wrapping, a line's end depends on the first word of the line
// after it (which, shortened, may move up) and on a few characters past the
// width: the relayout starts one line before the line of the change, and
// further back while that line starts within kWordContext bytes of the
// change, never before its paragraph's first line.
constexpr int kWordContext = 16;

mTextLayoutNode* step_back_in_paragraph(Relayout& r, mTextLayoutNode* line, int begin, int* begin_index,
                                        int64_t* top) {
    for (bool first = true; *begin_index > 0 && (first || begin - *begin_index < kWordContext); first = false) {
        te_sums s;
        mTextLayoutNode* before = textlayout_seek(r.self, TE_DIM_STR, *begin_index - 1, &s);
        if (!before || ends_paragraph(before) || s.str + before->str_count != *begin_index) break;
        *begin_index = (int)s.str;
        *top = s.y;
        line = before;
    }
    return line;
}

// A byte that ends a word for the font's shaping (a shaped word is shaped
// as a whole, with nothing of the words around it).
bool ends_word(char b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\0'; }

// The bytes a wrapped line of `len` bytes may have been measured from, from
// its start: the renderer's window, 256 bytes grown fourfold while the line
// fills it (one of 253 bytes and more is measured from a larger one).
int64_t measure_reach(int len) { return std::max<int64_t>(256, 4 * ((int64_t)len + 4)); }

// A font that shapes measures a shaped word as a whole: the width of a line
// that ends inside the word, or at its start, may depend on any byte of the
// word within that line's reach, however far past the line's end. The lines
// of the paragraph before `line` that end within the word holding byte
// begin - 1 and reach the change are measured again; the first whose key
// the new text changes is where the relayout starts. Every other line keeps
// its key, and the relayout (its lines and its repainting) is as it was.
mTextLayoutNode* back_to_the_word(Relayout& r, mTextLayoutNode* line, int begin, int* begin_index, int64_t* top) {
    if (single_byte_font(r.hdc) || !r.limit.right || r.limit.right >= TE_NO_WRAP || *begin_index <= 0 ||
        begin <= *begin_index)
        return line;
    TE_ICALL(r.txtit, reset, 0);
    int len = -1;
    const char* text = TE_ICALL(r.txtit, getMore, &len, nullptr, FALSE);
    if (!text || len < begin) return line;
    for (int i = *begin_index; i < begin; ++i)
        if (ends_word(text[i])) return line;
    // The lines before, back to the first that cannot see the change.
    mTextLayoutNode* first = nullptr;
    int64_t first_at = *begin_index, first_top = *top;
    for (int64_t at = *begin_index; at > 0;) {
        te_sums s;
        mTextLayoutNode* before = textlayout_seek(r.self, TE_DIM_STR, at - 1, &s);
        if (!before || ends_paragraph(before) || s.str + before->str_count != at) break;
        if (begin - s.str >= measure_reach(before->str_count)) break;
        first = before;
        first_at = s.str;
        first_top = s.y;
        bool word = true;
        for (int64_t i = s.str; i < at && word; ++i) word = !ends_word(text[i]);
        if (!word) break;  // the line ends at or after the word's start
        at = s.str;
    }
    if (!first) return line;
    // From the first of them on: the first whose key changes.
    mCommArborLeafIterator it = textlayout_leaf_iterator(r.self, first);
    for (mTextLayoutNode* l = first; l && l != line; l = advance(&it)) {
        TE_ICALL(r.txtit, reset, (int)first_at);
        const te_line_key key = textlayout_measure_text_line(r.self, r.txtit, r.hdc, -1, &r.limit, r.linespace);
        const te_line_key old = textlayout_line_key(l);
        if (key.str_count != old.str_count || key.text_count != old.text_count || key.width != old.width ||
            key.height != old.height || key.para_count != old.para_count) {
            *begin_index = (int)first_at;
            *top = first_top;
            return l;
        }
        first_at += l->str_count;
        first_top += l->height;
    }
    return line;
}

// Step 1: the first line to lay out again; its first byte and top are read
// back through begin_index and top.
mTextLayoutNode* find_begin_line(Relayout& r, int begin, int* begin_index, int64_t* top) {
    int total = textlayout_get_str_count(r.self);
    int64_t q = (int64_t)begin - (single_byte_font(r.hdc) ? 1 : kMaxCharBytes);
    if (q > total - 1) q = total - 1;
    if ((r.self->extensions & TEX_CLUSTERS) && q > 0) {
        // A line broken by cluster may have measured into the cluster that
        // begins the next line: the line ending at the start of the cluster
        // that holds q is laid out again too. (The boundaries up to q are
        // those of the old text: a boundary depends on the bytes of the
        // character after it, at most kMaxCharBytes, and on those before.)
        int c = textlayout_cluster_edge(r.self, r.txtit, r.hdc, (int)q, TE_EDGE_FLOOR);
        q = c > 0 ? c - 1 : 0;
    }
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
    if (word_wrapping(r)) line = step_back_in_paragraph(r, line, begin, begin_index, top);
    return back_to_the_word(r, line, begin, begin_index, top);
}

// Step 3: the last line of the region; del and ins become the old and the new
// byte counts of the region. The region ends with the first old line that
// ends a paragraph after the deleted bytes (found by the tree's byte and
// paragraph counts), or runs to the end of the text: then it ends on the
// null-key line after the last line of text, or on the last leaf.
void find_region_end(Relayout& r, mTextLayoutNode* begin_line, int begin_index) {
    mTextLayout* self = r.self;
    int64_t total = textlayout_get_str_count(self);
    int64_t after_deleted = (int64_t)begin_index + r.del;
    int64_t end = total;
    te_sums s;
    r.end_line = nullptr;
    if (after_deleted < total) {
        mTextLayoutNode* line = textlayout_seek(self, TE_DIM_STR, after_deleted, &s);
        if (line && !ends_paragraph(line)) line = textlayout_seek(self, TE_DIM_PARA, s.para, &s);
        if (line) {
            r.end_line = line;
            end = s.str + line->str_count;
        }
    }
    if (!r.end_line) {
        mTextLayoutNode* last_text = total > 0 ? textlayout_seek(self, TE_DIM_STR, total - 1, &s) : nullptr;
        if (!last_text) {
            r.end_line = begin_line;
        } else {
            mCommArborLeafIterator it = textlayout_leaf_iterator(self, last_text);
            mTextLayoutNode* after = advance(&it);
            r.end_line = after ? after : last_text;
        }
    }
    int64_t sum = end - begin_index;
    r.ins = (int)(r.ins + sum - r.del);
    r.del = (int)sum;
}

// Phase 3's removals, decided in phases 1 and 2: `n` lines from `first`.
void doom(Relayout& r, mTextLayoutNode* first, int n, bool to_end) {
    r.doomed_first = first;
    r.doomed = n;
    r.doomed_to_end = to_end;
}

// A new line `key` in front of the old line at `nodes`, which the new text
// may still rejoin: it goes after the last line laid (or, before the first
// of all, that line's node takes the new line and a new one after it the old
// line). The leaf iterator stays on the old line. False (nothing changed)
// when the line cannot be added.
bool insert_before(Relayout& r, int at, const te_line_key& key, te_line_index* made) {
    mTextLayout* self = r.self;
    mTextLayoutNode* line = cur(&r.nodes);
    mTextLayoutNode* before = r.prev;
    te_sums s;
    if (!before && at > 0) before = textlayout_seek(self, TE_DIM_STR, at - 1, &s);
    if (before) {
        mCommArborLeafIterator it = textlayout_leaf_iterator(self, before);
        if (!add_after(r, &it, key)) return false;
        r.prev = cur(&it);
        r.made.add(r.prev, made, nullptr, key);
        return true;
    }
    mCommArborLeafIterator it = textlayout_leaf_iterator(self, line);
    const te_line_key old_key = textlayout_line_key(line);
    if (!add_after(r, &it, old_key, 1)) return false;
    r.log.keep(line);  // reserved by add_after
    textlayout_set_line_key(line, key);
    r.made.add(cur(&it), nullptr, line, old_key);
    r.made.add(line, made, nullptr, key);
    if (r.end_line == line) r.end_line = cur(&it);
    r.prev = line;
    r.nodes = it;
    return true;
}

// The new text, at its byte `at` (on or after the change's end), rejoins the
// old lines when one of them from the line at `nodes` on starts at the old
// byte at - delta: it holds the same bytes from the same line start, so it
// and every line after it stand. The old lines before it, which no new line
// can start any more, are doomed, and the answer is true. The search goes on
// from where the last one stopped.
bool rejoin_old_lines(Relayout& r, int at) {
    const int64_t want = (int64_t)at - r.delta;
    if (r.probe_done || r.old_pos >= want) return false;
    mTextLayoutNode* line = cur(&r.nodes);
    int64_t pos = r.old_pos;
    if (r.probe && r.probe_pos > r.old_pos) {
        if (r.probe_pos > want) return false;
        line = r.probe;
        pos = r.probe_pos;
    }
    mCommArborLeafIterator it = textlayout_leaf_iterator(r.self, line);
    while (line && line->str_count > 0 && pos < want) {
        pos += line->str_count;
        line = advance(&it);
    }
    if (!line || line->str_count == 0) {
        r.probe_done = true;
        return false;
    }
    if (pos != want) {
        r.probe = line;
        r.probe_pos = pos;
        return false;
    }
    // The tree keeps two leaves at least (it would empty the last two in
    // place, before the line that stays): then the lines are laid as usual.
    int64_t dead = 0, dead_height = 0;
    mCommArborLeafIterator count = r.nodes;
    for (mTextLayoutNode* n = cur(&count); n && n != line; n = advance(&count)) {
        ++dead;
        dead_height += n->height;
    }
    mTextLayoutNode* root = textlayout_root(r.self);
    if (!root || (int64_t)root->base.numLeaves - dead < 2) return false;
    r.hchange = true;
    r.self->old_height += dead_height;
    doom(r, cur(&r.nodes), (int)dead, false);
    r.del = r.ins = 0;
    return true;
}

// Step 4: re-lays the region's lines in place. Answers false when a line's
// old key could not be kept or a line could not be added (the caller undoes
// what was done). When the text ran out, the line that got no text and every
// line after it are doomed.
//
// A line of the new text goes into the old line's node, unless that old line
// lies wholly after the change, does not end its paragraph and starts (in new
// bytes) after the new line ends: it may still be where the new text rejoins
// the old lines, so the new line gets a node of its own before it. (An old
// line that ends its paragraph ends the region, and the lines of the new text
// before it are added after it instead.) A change that adds or removes lines
// before such a point (a zero byte typed or deleted: a line of its own) thus
// re-lays only the lines it touches, not the rest of its paragraph.
bool relay_lines(Relayout& r) {
    mTextLayout* self = r.self;
    int64_t remembered = 0;
    for (mTextLayoutNode* line = cur(&r.nodes); line; line = cur(&r.nodes)) {
        const int at = TE_ICALL(r.txtit, index);
        if (at >= r.ce_new && rejoin_old_lines(r, at)) break;
        if (!r.hchange) remembered = line->height;
        // A long line that the change leaves whole is laid out again from
        // its index: only the chunks the change touches are measured.
        te_line_key key;
        te_line_index* made = nullptr;
        const bool updated = r.old_pos == at && textlayout_index_update(self, line, at, r.txtit, r.hdc, &r.limit,
                                                                        r.begin, r.del0, r.ins0, &key, &made);
        if (!updated) key = measure(r, -1, &made);
        const bool after_change = line->str_count > 0 && !ends_paragraph(line) && r.old_pos >= r.ce_old;
        if (!updated && after_change && key.str_count > 0 && (int64_t)at + key.str_count <= r.old_pos + r.delta) {
            if (!insert_before(r, at, key, made)) {
                textlayout_index_free(made);
                return false;
            }
            r.hchange = true;
            self->new_height += key.height;
            r.ins -= key.str_count;
            r.change_end -= key.str_count;
            if (r.change_end <= 0 && r.del == r.ins && r.del > 0) {
                r.del = r.ins = 0;
                break;
            }
            continue;
        }
        int64_t old_h = line->height;
        int old_str = line->str_count;
        if (!store_kept(r, line, key)) {
            textlayout_index_free(made);
            return false;
        }
        r.made.add(line, made, nullptr, key);
        r.prev = line;
        r.old_pos += old_str;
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
        advance(&r.nodes);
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
        te_line_index* made = nullptr;
        const te_line_key key = measure(r, -1, &made);
        if (!store_kept(r, line, key)) {
            textlayout_index_free(made);
            return false;
        }
        r.made.add(line, made, nullptr, key);
        r.ins -= line->str_count;
        if (line->str_count > 0) self->new_height += line->height;
    }
    // The lines are measured first and placed together: a load or a large
    // paste builds the tree once around them.
    NewLines lines;
    while (r.ins > 0) {
        te_line_index* made = nullptr;
        const te_line_key key = measure(r, r.ins, &made);
        mTextLayoutNode* leaf = key.str_count > 0 ? lines.add(self, key) : nullptr;
        if (!leaf) {
            textlayout_index_free(made);
            if (key.str_count <= 0) break;
            return false;
        }
        r.made.add(leaf, made, nullptr, key);
        r.ins -= key.str_count;
        self->new_height += key.height;
    }
    return link_new_lines(r, lines);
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
            if (!r.log.keep(first)) return false;
            textlayout_set_line_key(first, te_line_key{0, 0, 0, 0, 0});
        }
        mCommArborLeafIterator it = textlayout_leaf_iterator(self, first);
        r.doomed_first = advance(&it);
        --r.doomed;
        return true;
    }
    mTextLayoutNode* last = textlayout_get_last_node(self);
    if (!last || last->str_count == 0) return true;
    r.nodes = textlayout_leaf_iterator(self, last);
    return add_after(r, &r.nodes, te_line_key{0, 0, 0, 0, 0});
}

// Phase 3: the doomed lines go, then a stale empty last line; the empty last
// line gets its height.
void remove_doomed(Relayout& r) {
    mCommArborLeafIterator it = textlayout_leaf_iterator(r.self, r.doomed_first);
    for (int i = 0; i < r.doomed && cur(&it); ++i) {
        textlayout_index_drop(r.self, cur(&it));
        remove_current(&it);
    }
}

bool same_key(const te_line_key& a, const te_line_key& b) {
    return a.str_count == b.str_count && a.text_count == b.text_count && a.width == b.width;
}

// Phases 1 and 2 stand: an index moves with the old key it describes, the
// re-laid lines without a new index lose their old one, and the others take
// the ones made for them. Only a line that still has the key an index was
// made for takes it.
void commit_indexes(Relayout& r) {
    mTextLayout* self = r.self;
    PendingIndexes& p = r.made;
    for (int i = 0; i < p.count; ++i) {
        const PendingIndexes::Entry& e = p.entries[i];
        if (!e.from) continue;
        te_line_index* x = textlayout_index_take(self, e.from);
        if (x && same_key(textlayout_line_key(e.line), e.key))
            textlayout_index_attach(self, e.line, x);
        else
            textlayout_index_free(x);
    }
    for (int i = 0; i < r.log.count; ++i) {
        const UndoLog::Step& step = r.log.steps[i];
        if (step.added == 0 && !p.has_index_for(step.node)) textlayout_index_drop(self, step.node);
    }
    for (int i = 0; i < p.count; ++i) {
        PendingIndexes::Entry& e = p.entries[i];
        if (!e.index) continue;
        if (same_key(textlayout_line_key(e.line), e.key)) {
            textlayout_index_attach(self, e.line, e.index);
        } else {
            textlayout_index_free(e.index);
            textlayout_index_drop(self, e.line);
        }
        e.index = nullptr;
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
    textlayout_index_drop(self, last);
    klass(&self->base)->deleteNode(&self->base, &last->base);
    self->old_height += h;
    if (h > 0) r.hchange = true;
}

// The empty last line is as high as a line of the context's font. Nothing
// re-lays it (it holds no bytes: a null-key line stays as it is), so it is
// sized here after every relayout: a new one, and one that kept the height
// of the font it was made in when the font changed. A height it loses or
// gains at the bottom of the text is repainted.
void size_empty_last_line(Relayout& r) {
    mTextLayout* self = r.self;
    if (!line_return_before(r.txtit, textlayout_get_str_count(self))) return;
    mTextLayoutNode* last = textlayout_get_last_node(self);
    const int height = textlayout_metrics(self, TEXTMETRICS_DEFLINEHEIGHT);
    if (!last || last->str_count != 0 || last->height == height) return;
    const int old = last->height;
    textlayout_set_line_key(last, te_line_key{0, 0, 0, height, 0});
    if (old <= 0) return;  // a new line: phase 2 marked its height change
    r.hchange = true;
    const int64_t top = textlayout_get_total_height(self) - height;
    RECT rc = {0, te_sat(top), r.maxwidth, te_sat(top + (old > height ? old : height))};
    append_updaterc(self, &rc);
}

// A relayout that could not finish: its log is taken back from the last
// step, the added lines going and the kept keys coming back.
void undo(Relayout& r) {
    for (int i = r.log.count; i-- > 0;) {
        const UndoLog::Step& step = r.log.steps[i];
        if (step.added == 0) {
            textlayout_set_line_key(step.node, step.key);
            continue;
        }
        mCommArborLeafIterator it = textlayout_leaf_iterator(r.self, step.node);
        for (int k = 0; k < step.added && cur(&it); ++k) remove_current(&it);
    }
}

// Where repainting starts on the begin line: the width of its bytes before the
// change. With a multi-byte font the change may also alter a character that
// starts a few bytes before it (a sequence it completes or cuts), unless
// those bytes are plain ASCII; repainting then starts at the line's left edge.
int prefix_width(Relayout& r, mTextLayoutNode* begin_line, int begin_index, int begin) {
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
    if (textlayout_index_of(r.self, begin_line)) {
        // The bytes before the change are those the index describes.
        int target = begin;
        int w = textlayout_line_width(r.self, begin_line, begin_index, r.txtit, r.hdc, &target, nullptr);
        TE_ICALL(r.txtit, reset, begin_index);
        return w;
    }
    ITextRender* render = TE_ICALL(r.txtit, getTextRender);
    RECT b = {0, 0, 0, 0};
    TE_ICALL(render, calc, r.hdc, r.txtit, begin - begin_index, nullptr, &r.limit, &b);
    return b.right;
}

// Phases 1 and 2; false when they could not finish (the caller undoes them).
bool relayout_region(Relayout& r, int begin) {
    mTextLayout* self = r.self;
    r.sp.begin = r.begin;
    r.sp.del = r.del0;
    r.sp.ins = r.ins0;
    r.sp.head = source_at(self, r.begin - 1);
    r.sp.tail = source_at(self, r.begin + r.del0);
    int begin_index = 0;
    int64_t top = 0;
    mTextLayoutNode* begin_line = find_begin_line(r, begin, &begin_index, &top);
    if (!begin_line) return false;
    self->old_height = self->new_height = top;
    TE_ICALL(r.txtit, reset, begin_index);
    r.del += begin - begin_index;
    r.ins += begin - begin_index;
    r.change_end = r.ins;
    r.delta = r.ins - r.del;
    r.ce_old = (int64_t)begin_index + r.del;
    r.ce_new = (int64_t)begin_index + r.ins;
    r.old_pos = begin_index;
    // Dirty rectangles are in int content coordinates: below 2^31 - 1 pixels
    // nothing can be scrolled into view, and they end there.
    r.upd = RECT{0, te_sat(top), 0, te_sat(top)};
    // (A word may move up from the line of the change: the lines re-laid
    // before it are repainted whole.)
    if (begin > begin_index && !word_wrapping(r))
        r.upd.left = std::max(0, prefix_width(r, begin_line, begin_index, begin) -
                                     textlayout_metrics(self, TEXTMETRICS_INKMARGIN));

    find_region_end(r, begin_line, begin_index);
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

// The lines of the text from its start, at the layout's width, are higher
// than `limit` pixels: measured without touching the tree.
bool overflows(Relayout& r, int64_t limit) {
    TE_ICALL(r.txtit, reset, 0);
    for (int64_t h = 0; h <= limit;) {
        const te_line_key key = textlayout_measure_text_line(r.self, r.txtit, r.hdc, -1, &r.limit, r.linespace);
        if (key.str_count <= 0) return false;
        h += key.height;
    }
    return true;
}

}  // namespace

void append_updaterc(mTextLayout* self, const RECT* rc) {
    if (!self || !rc) return;
    if (!self->dirty_area) self->dirty_area = CreateClipRgn();
    if (self->dirty_area) AddClipRect(self->dirty_area, rc);
}

bool textlayout_relayout(mTextLayout* self, int begin, int delCount, int insertCount) {
    if (!self || !textlayout_root(self)) return false;
    // The watch is for this relayout alone, not one nested in what the
    // context does when told of it.
    const int64_t overflow_limit = self->overflow_limit;
    self->overflow_limit = 0;
    self->overflow_stopped = FALSE;
    int count = textlayout_buffer_count(self);
    int total = textlayout_get_str_count(self);
    if (self->relayout_pending || !change_fits(begin, delCount, insertCount, count, total)) {
        begin = 0;
        delCount = total;
        insertCount = count;
        // The lines may not be those of the text any more: no index is kept.
        textlayout_index_drop_all(self);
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
    r.del = r.del0 = delCount;
    r.ins = r.ins0 = insertCount;
    r.begin = begin;
    // Word wrapping asks ICU for breaks: the iterator is made first, and a
    // break that wanted memory it could not have fails the relayout as a
    // line that could not be added does (lines broken without it would not
    // be those of a fresh layout).
    if (word_wrapping(r)) {
        if (!self->line_breaks) self->line_breaks = te_words_new();
        if (!self->line_breaks) return false;
        te_words_take_failure(self->line_breaks);
    }
    if (overflow_limit > 0 && begin == 0 && delCount == total && insertCount == count &&
        overflows(r, overflow_limit)) {
        self->overflow_stopped = TRUE;
        return false;
    }
    // A break the watch could not have for lack of memory only made it stop
    // later; it is no failure of the relayout.
    if (self->line_breaks) te_words_take_failure(self->line_breaks);
    const int64_t old_height = self->old_height, new_height = self->new_height;
    if (!relayout_region(r, begin) || (self->line_breaks && te_words_take_failure(self->line_breaks))) {
        undo(r);
        self->old_height = old_height;
        self->new_height = new_height;
        return false;
    }
    commit_indexes(r);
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
