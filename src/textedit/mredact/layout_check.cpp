// The layout's checker (see textlayout_check in layout_internal.h).
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "layout_internal.h"

namespace {

bool fail(char* why, size_t n, const char* fmt, ...) {
    if (why && n) {
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(why, n, fmt, ap);
        va_end(ap);
    }
    return false;
}

const mTextLayoutNode* tnode(const mCommArborNode* n) { return te_cast<const mTextLayoutNode>(n); }

// The key of an inner node against the sums of its children.
bool check_node_key(const mCommArbor*, const mCommArborNode* node, void*, char* why, size_t n) {
    const mTextLayoutNode* t = tnode(node);
    if (node->level == 0) {
        if (t->str_count < 0 || t->text_count < 0 || t->width < 0 || t->height < 0)
            return fail(why, n, "leaf %p has a negative key", (const void*)node);
        if (t->para_count != 0 && t->para_count != 1)
            return fail(why, n, "leaf %p has para_count %d", (const void*)node, t->para_count);
        if (t->zero_count != 0) return fail(why, n, "leaf %p has zero_count %d", (const void*)node, t->zero_count);
        return true;
    }
    // An inner node is an inner node's record, whose sum of heights is its own.
    if (!_tolvik_vorInstanceOf(te_obj(node), tvk_root_table(&gmTextLayoutInnerNodeClass)) || t->height != 0)
        return fail(why, n, "node %p level %d is no inner node's record", (const void*)node, node->level);
    long long s = 0, c = 0, h = 0, p = 0, z = 0;
    int w = 0;
    for (const mCommArborNode* ch = node->children; ch; ch = ch->next) {
        const mTextLayoutNode* k = tnode(ch);
        s += k->str_count;
        c += k->text_count;
        h += textlayout_node_height(k);
        p += k->para_count;
        z += textlayout_zero_candidate(k);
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
    if (!*it) return nullptr;
    int len = -1;
    const char* p = TE_ICALL(*it, getMore, &len, nullptr, FALSE);
    if (len < *count) *count = len;
    return p;
}

bool check_leaves(mTextLayout* self, const char* text, int count, char* why, size_t n) {
    std::vector<const mTextLayoutNode*> leaves;
    collect_leaves(self->base.rootNode, leaves);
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
            int want_h = last && ends_lr ? def_height : 0;
            if (l->text_count != 0 || l->width != 0 || l->para_count != 0 || l->height != want_h)
                return fail(why, n, "null-key leaf %zu: text %d width %d para %d height %d (want height %d)", i,
                            l->text_count, l->width, l->para_count, l->height, want_h);
            continue;
        }
        if (seen_null) return fail(why, n, "leaf %zu holds text after a null-key leaf", i);
        if (off + l->str_count > count)
            return fail(why, n, "leaf %zu (%d bytes at %lld) reaches past the content (%d bytes)", i, l->str_count,
                        off, count);
        const char* p = text + off;
        if (memchr(p, '\n', (size_t)l->str_count - 1))
            return fail(why, n, "leaf %zu at %lld has a line return before its end", i, off);
        // A zero byte is a line of its own, which textlayout_zero_candidate
        // takes for one.
        if (memchr(p + 1, '\0', (size_t)l->str_count - 1))
            return fail(why, n, "leaf %zu at %lld has a zero byte after its start", i, off);
        if (p[0] == '\0' && !textlayout_zero_candidate(l))
            return fail(why, n, "leaf %zu at %lld: a zero byte in %d bytes, width %d", i, off, l->str_count,
                        l->width);
        int para = p[l->str_count - 1] == '\n' ? 1 : 0;
        if (l->para_count != para)
            return fail(why, n, "leaf %zu at %lld: para_count %d, want %d", i, off, l->para_count, para);
        if (l->text_count <= 0 || l->text_count > l->str_count || l->height <= 0)
            return fail(why, n, "leaf %zu at %lld: %d bytes, %d characters, height %d", i, off, l->str_count,
                        l->text_count, l->height);
        off += l->str_count;
    }
    if (off != count) return fail(why, n, "the leaves cover %lld bytes of %d", off, count);
    if (ends_lr && leaves.back()->str_count != 0)
        return fail(why, n, "the text ends with a line return but the last leaf holds text");
    return true;
}

}  // namespace

bool textlayout_check(mTextLayout* self, char* why, size_t n) {
    if (why && n) why[0] = 0;
    if (!self) return fail(why, n, "no layout");
    if (!marbor_validate(&self->base, check_node_key, nullptr, why, n)) return false;
    ITextIterator* it = nullptr;
    int count = 0;
    const char* text = content_of(self, &it, &count);
    bool ok = (count == 0 || text) ? check_leaves(self, text, count, why, n)
                                   : fail(why, n, "the buffer's content cannot be read");
    if (it) TE_ICALL(it, releaseIterator);
    return ok;
}

bool textlayout_check_keys(mTextLayout* self, char* why, size_t n) {
    if (why && n) why[0] = 0;
    if (!self) return fail(why, n, "no layout");
    return marbor_validate(&self->base, check_node_key, nullptr, why, n);
}
