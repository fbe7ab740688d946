// The layout's checkers (see textlayout_check and textlayout_check_cursor in
// layout_internal.h).
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "layout_lineindex.h"

namespace {

// Measures the line tree and the stored cursor again and stops at the first disagreement, leaving
// a message in why. The tree check works upward in trust: inner keys against their children, then
// the leaves in order against the buffer's bytes, then the line index over those same leaves, each
// stage running only if the one before held. The cursor check takes both ends of the selection
// through getCharPos, so its answer means something only while the tree's keys are right.
constexpr auto fail = te_check_fail;

const mTextLayoutNode* tnode(const mCommArborNode* n) { return te_cast<const mTextLayoutNode>(n); }

// The key of an inner node against the sums of its children.
bool check_node_key(const mCommArbor*, const mCommArborNode* node, void*, char* why, size_t n) {
    const mTextLayoutNode* t = tnode(node);
    if (node->level == 0) {
        if (t->str_count < 0 || t->text_count < 0 || t->width < 0 || t->height < 0)
            return fail(why, n, "leaf %p has a negative key", (const void*)node);
        if (t->para_count != 0 && t->para_count != 1)
            return fail(why, n, "leaf %p has para_count %d", (const void*)node, t->para_count);
        // A leaf keeps no count of its own; its parent asks textlayout_zero_candidate about it
        // when summing.
        if (t->zero_count != 0) return fail(why, n, "leaf %p has zero_count %d", (const void*)node, t->zero_count);
        return true;
    }
    // An inner node is an inner node's record, whose sum of heights is its own.
    if (!_tolvik_vorInstanceOf(te_obj(node), tvk_root_table(&gmTextLayoutInnerNodeClass)) || t->height != 0)
        return fail(why, n, "node %p level %d is no inner node's record", (const void*)node, node->level);
    // The sums are wider than the int keys, so a key that overflowed shows as a mismatch: two
    // children of 1500000000 bytes sum to 3000000000, which no int str_count can equal.
    long long s = 0, c = 0, h = 0, p = 0, z = 0;
    int w = 0;
    for (const mCommArborNode* ch = node->children; ch; ch = ch->next) {
        const mTextLayoutNode* k = tnode(ch);
        s += k->str_count;
        c += k->text_count;
        h += textlayout_node_height(k);
        p += k->para_count;
        z += textlayout_zero_candidate(k);
        // Width is the one key that is a maximum: children 120, 80 and 200 wide need a parent of
        // 200.
        if (k->width > w) w = k->width;
    }
    if (z != t->zero_count)
        return fail(why, n, "node %p level %d: zero_count %d but children hold %lld", (const void*)node, node->level,
                    t->zero_count, z);
    const long long height = textlayout_node_height(t);
    if (s != t->str_count || c != t->text_count || h != height || p != t->para_count || w != t->width)
        return fail(why, n,
                    "node %p level %d: key (str %d, text %d, height %lld, para %d, width %d) but children sum to "
                    "(%lld, %lld, %lld, %lld, max %d)",
                    (const void*)node, node->level, t->str_count, t->text_count, height, t->para_count, t->width, s,
                    c, h, p, w);
    return true;
}

// Depth first along the sibling links, so the leaves come out in text order, which the running
// offset in check_leaves depends on.
void collect_leaves(const mCommArborNode* node, std::vector<const mTextLayoutNode*>& out) {
    if (!node) return;
    if (node->level == 0) {
        out.push_back(tnode(node));
        return;
    }
    for (const mCommArborNode* ch = node->children; ch; ch = ch->next) collect_leaves(ch, out);
}

// The buffer's content in place (null when empty).
const char* content_of(mTextLayout* self, ITextIterator** it, int* count) {
    *count = textlayout_buffer_count(self);
    *it = textlayout_iterator_at(self, 0);
    // count keeps the buffer's size here, so the caller reports non-empty content as unreadable,
    // while an empty buffer still has its leaves checked.
    if (!*it) return nullptr;
    int len = -1;
    const char* p = TE_ICALL(*it, getMore, &len, nullptr, FALSE);
    // Limits the check to the bytes really handed over: with 60 of 100 bytes in hand, the leaf
    // that crosses byte 60 fails the range test before it is read.
    if (len < *count) *count = len;
    return p;
}

// text may be null only when count is 0; then a leaf with bytes fails the range test before text
// is used.
bool check_leaves(mTextLayout* self, const std::vector<const mTextLayoutNode*>& leaves, const char* text, int count,
                  char* why, size_t n) {
    if (leaves.size() < 2) return fail(why, n, "the tree has %zu leaves", leaves.size());
    const int def_height = textlayout_metrics(self, TEXTMETRICS_DEFLINEHEIGHT);
    const bool ends_lr = count > 0 && text[count - 1] == '\n';
    long long off = 0;
    bool seen_null = false;
    for (size_t i = 0; i < leaves.size(); ++i) {
        const mTextLayoutNode* l = leaves[i];
        const bool last = i + 1 == leaves.size();
        if (l->str_count == 0) {
            seen_null = true;
            // For "ab\n" the last leaf is empty and has the default line height; for "ab" the
            // empty leaf after the text has height 0.
            int want_h = last && ends_lr ? def_height : 0;
            if (l->text_count != 0 || l->width != 0 || l->para_count != 0 || l->height != want_h)
                return fail(why, n, "null-key leaf %zu: text %d width %d para %d height %d (want height %d)", i,
                            l->text_count, l->width, l->para_count, l->height, want_h);
            continue;
        }
        if (seen_null) return fail(why, n, "leaf %zu holds text after a null-key leaf", i);
        // Must come before the scans below, which read str_count bytes from off.
        if (off + l->str_count > count)
            return fail(why, n, "leaf %zu (%d bytes at %lld) reaches past the content (%d bytes)", i, l->str_count,
                        off, count);
        const char* p = text + off;
        // The last byte is left out because a line return may stand there; for a one-byte leaf the
        // length is 0 and nothing is searched.
        if (memchr(p, '\n', (size_t)l->str_count - 1))
            return fail(why, n, "leaf %zu at %lld has a line return before its end", i, off);
        // A zero byte is a line of its own, which textlayout_zero_candidate
        // takes for one.
        if (memchr(p + 1, '\0', (size_t)l->str_count - 1))
            return fail(why, n, "leaf %zu at %lld has a zero byte after its start", i, off);
        // Tested one way only: a leaf that merely looks like a candidate but holds no zero byte
        // passes.
        if (p[0] == '\0' && !textlayout_zero_candidate(l))
            return fail(why, n, "leaf %zu at %lld: a zero byte in %d bytes, width %d", i, off, l->str_count,
                        l->width);
        int para = p[l->str_count - 1] == '\n' ? 1 : 0;
        if (l->para_count != para)
            return fail(why, n, "leaf %zu at %lld: para_count %d, want %d", i, off, l->para_count, para);
        // Characters may be fewer than bytes, as when one character takes two bytes, but a line
        // with bytes has at least one.
        if (l->text_count <= 0 || l->text_count > l->str_count || l->height <= 0)
            return fail(why, n, "leaf %zu at %lld: %d bytes, %d characters, height %d", i, off, l->str_count,
                        l->text_count, l->height);
        off += l->str_count;
    }
    // Catches leaves that end too early; leaves that reach too far have failed inside the loop.
    if (off != count) return fail(why, n, "the leaves cover %lld bytes of %d", off, count);
    if (ends_lr && leaves.back()->str_count != 0)
        return fail(why, n, "the text ends with a line return but the last leaf holds text");
    return true;
}

// One end of the selection as the layout stores it.
struct te_stored_pos {
    const char* name;
    int byte, chars;
    te_pos_triple pos;
};

bool same(const te_pos_triple& a, const te_pos_triple& b) { return a.x == b.x && a.y == b.y && a.height == b.height; }

// The end of the line that ends at byte `b` without a line return, where a
// position placed at the end of a wrapped line stays (the left bias); false
// when no such line ends there.
bool left_biased_end(mTextLayout* self, int b, te_pos_triple* pos) {
    te_sums s;
    // With a first line of 6 bytes wrapped without a return, byte 6 is both its end and the next
    // line's start. The left bias picks the first line, where 0 + 6 equals b, and x becomes that
    // line's width.
    mTextLayoutNode* line = textlayout_seek(self, TE_DIM_STR, b, &s, nullptr, TE_BIAS_LEFT);
    if (!line || line->para_count != 0 || s.str + line->str_count != b) return false;
    *pos = {line->width, (int)s.y, line->height};
    return true;
}

// The byte range and the character index must match exactly; only the point has more than one
// accepted value, since one byte can be shown in two places.
bool check_stored_pos(mTextLayout* self, const te_stored_pos& p, char* why, size_t n) {
    int total = textlayout_get_str_count(self);
    if (p.byte < 0 || p.byte > total)
        return fail(why, n, "%s at byte %d, outside the lines' %d bytes", p.name, p.byte, total);
    // getCharPos leaves the height alone on an empty text.
    te_pos_triple want{0, 0, p.pos.height};
    int chars = mTextLayout_getCharPos(self, p.byte, &want.x, &want.y, &want.height, FALSE);
    if (chars != p.chars)
        return fail(why, n, "%s at byte %d: character index %d, but the byte is character %d", p.name, p.byte,
                    p.chars, chars);
    if (same(p.pos, want)) return true;
    te_pos_triple left;
    if (left_biased_end(self, p.byte, &left) && same(p.pos, left)) return true;
    // After a final line return getCharPos answers the height of the line
    // before the empty last line, a point placed there that line's own.
    mTextLayoutNode* last = textlayout_get_last_node(self);
    if (last && p.byte == total && p.byte > 0 && last->str_count == 0 && p.pos.x == want.x && p.pos.y == want.y &&
        p.pos.height == last->height)
        return true;
    return fail(why, n, "%s at byte %d: stored at (%d, %d) height %d, but the byte is at (%d, %d) height %d", p.name,
                p.byte, p.pos.x, p.pos.y, p.pos.height, want.x, want.y, want.height);
}

}  // namespace

bool textlayout_check_cursor(mTextLayout* self, char* why, size_t n) {
    if (why && n) why[0] = 0;
    if (!self) return fail(why, n, "no layout");
    if (!self->text_buffer) return fail(why, n, "no buffer");
    const te_stored_pos cursor{"cursor", self->cursor, self->text_cursor,
                               {self->cursor_x, self->cursor_y, self->cursor_height}};
    const te_stored_pos sel{"selection begin", self->sel_begin, self->text_sel_begin,
                            {self->sel_begin_x, self->sel_begin_y, self->sel_begin_height}};
    // The cursor goes first, and a failure there skips the selection, so its message is not
    // overwritten.
    return check_stored_pos(self, cursor, why, n) && check_stored_pos(self, sel, why, n);
}

bool textlayout_check(mTextLayout* self, char* why, size_t n) {
    if (why && n) why[0] = 0;
    if (!self) return fail(why, n, "no layout");
    if (!marbor_validate(&self->base, check_node_key, nullptr, why, n)) return false;
    ITextIterator* it = nullptr;
    int count = 0;
    const char* text = content_of(self, &it, &count);
    std::vector<const mTextLayoutNode*> leaves;
    collect_leaves(self->base.rootNode, leaves);
    // The result is held instead of returned, so that the iterator is released on failure too;
    // text is not read after that.
    bool ok = (count == 0 || text) ? check_leaves(self, leaves, text, count, why, n)
                                   : fail(why, n, "the buffer's content cannot be read");
    if (it) TE_ICALL(it, releaseIterator);
    return ok && textlayout_index_check(self, leaves.data(), leaves.size(), why, n);
}

// Compares sums only and never reads the buffer, so lines that no longer match the text still pass
// if their keys add up.
bool textlayout_check_keys(mTextLayout* self, char* why, size_t n) {
    if (why && n) why[0] = 0;
    if (!self) return fail(why, n, "no layout");
    return marbor_validate(&self->base, check_node_key, nullptr, why, n);
}
