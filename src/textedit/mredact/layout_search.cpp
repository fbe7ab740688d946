// Walks and searches over the layout's line tree.
//
// The searches never look for the total itself: an index equal to the total
// (or beyond it, clamped to it) lies beyond every line, and the tree then
// answers null, or the first leaf with the out-of-range flag, with the
// accumulators holding the totals. Callers that want the end of the text
// search for total - 1 and handle the end of the line found themselves.
#include "layout_internal.h"

// --- totals and the ends of the tree ----------------------------------------------------

int textlayout_get_str_count(mTextLayout* self) {
    mTextLayoutNode* root = textlayout_root(self);
    return root ? root->str_count : 0;
}

int textlayout_get_text_count(mTextLayout* self) {
    mTextLayoutNode* root = textlayout_root(self);
    return root ? root->text_count : 0;
}

long long textlayout_para_count(mTextLayout* self) {
    mTextLayoutNode* root = textlayout_root(self);
    return root ? root->para_count : 0;
}

int64_t textlayout_get_total_height(mTextLayout* self) {
    mTextLayoutNode* root = textlayout_root(self);
    return root ? textlayout_node_height(root) : 0;
}

mTextLayoutNode* textlayout_get_first_node(mTextLayout* self) {
    mCommArborNode* n = self ? self->base.rootNode : nullptr;
    while (n && n->level != 0) n = n->children;
    return n ? te_node(n) : nullptr;
}

mTextLayoutNode* textlayout_get_last_node(mTextLayout* self) {
    mCommArborNode* n = self ? self->base.rootNode : nullptr;
    while (n && n->level != 0) {
        if (n->childArray && n->numChildren > 0) {
            n = n->childArray[n->numChildren - 1];
            continue;
        }
        n = n->children;
        while (n && n->next) n = n->next;
    }
    return n ? te_node(n) : nullptr;
}

mCommArborLeafIterator textlayout_leaf_iterator(mTextLayout* self, mTextLayoutNode* leaf) {
    mCommArborLeafIterator it;
    tvkInitObjectArgs(&it, &gmCommArborLeafIteratorClass, 2, te_cast<mCommArbor>(self),
                      leaf ? &leaf->base : (mCommArborNode*)nullptr);
    return it;
}

// --- searches ---------------------------------------------------------------------------

static mTextLayoutNode* tree_search(mTextLayout* self, mTextLayoutNodeSearchInfo* info, int search_flags) {
    mCommArborNode* n = klass(&self->base)->search(&self->base, info, search_flags);
    return n ? te_node(n) : nullptr;
}

mTextLayoutNode* search_textlayout_node_by_strindex(mTextLayout* self, mTextLayoutNodeSearchInfo* info, int index,
                                                    int search_flags) {
    if (!self || !info) return nullptr;
    *info = mTextLayoutNodeSearchInfo{};
    info->type = TLNST_STR_INDEX;
    uint32_t total = (uint32_t)textlayout_get_str_count(self);
    if (total == 0) return textlayout_get_first_node(self);
    info->key.str_index = (uint32_t)index <= total ? (uint32_t)index : total;
    return tree_search(self, info, search_flags);
}

mTextLayoutNode* search_textlayout_node_by_textindex(mTextLayout* self, mTextLayoutNodeSearchInfo* info, int index,
                                                     int search_flags) {
    if (!self || !info) return nullptr;
    *info = mTextLayoutNodeSearchInfo{};
    info->type = TLNST_TEXT_INDEX;
    if (textlayout_get_str_count(self) == 0) return textlayout_get_first_node(self);
    int total = textlayout_get_text_count(self);
    int key = (uint32_t)index <= (uint32_t)total ? index : total;
    info->key.text_index = key < 0 ? 0 : (uint32_t)key;
    return tree_search(self, info, search_flags);
}

mTextLayoutNode* search_textlayout_node_by_pos(mTextLayout* self, mTextLayoutNodeSearchInfo* info, int x, int y,
                                               int search_flags) {
    if (!self || !info) return nullptr;
    *info = mTextLayoutNodeSearchInfo{};
    info->type = TLNST_TEXT_POS;
    info->key.pos.x_find = x;
    info->key.pos.y_find = y;
    if (textlayout_get_str_count(self) == 0) return textlayout_get_first_node(self);
    return tree_search(self, info, search_flags);
}
