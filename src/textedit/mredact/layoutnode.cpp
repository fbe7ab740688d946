// The layout node: one visual line (a leaf) or the summary of the lines below
// it (an inner node). The key is five integers: bytes, characters, width,
// height and paragraph ends. Inner nodes hold the sums of their leaves, except
// `width`, which is the widest leaf below, and also count the leaves below
// that may be a zero byte's line (zero_count). Inner nodes are
// mTextLayoutInnerNode records, which sum the heights in 64 bits: millions of
// tall lines pass 2^31 pixels long before a text reaches 2 GiB.
//
// Searching (compareNode) descends by byte index, character index or y; a node
// that lies wholly before the sought item adds its key to the search record,
// so the leaf found comes with the sums of every line before it:
//  - an index equal to the end of a line belongs to the next line;
//  - a y equal to a line's bottom belongs to that line, any y <= 0 to the first.
//
// changeKey carries one line's change up to the root. A leaf's own key is set
// by the layout before the call and never changed here; each inner node on the
// way applies the differences, and where the changed line was the widest and
// became narrower (or was removed), looks once through its own children. The
// leaf adds the change of zero_count to every node above it.
#include "layout_internal.h"

mTextLayoutNodeClass gmTextLayoutNodeClass =
    te_class_table<mTextLayoutNodeClass>(mTextLayoutNodeClassConstructor);
mTextLayoutInnerNodeClass gmTextLayoutInnerNodeClass =
    te_class_table<mTextLayoutInnerNodeClass>(mTextLayoutInnerNodeClassConstructor);

static void mTextLayoutNode_resetKey(mTextLayoutNode* self) {
    self->str_count = 0;
    self->text_count = 0;
    self->width = 0;
    self->height = 0;
    if (self->base.level != 0) textlayout_inner(self)->height = 0;
    self->para_count = 0;
    self->zero_count = 0;
}

static BOOL mTextLayoutNode_isNullKey(mTextLayoutNode* self) { return self->str_count == 0; }

static void mTextLayoutNode_recompute(mTextLayoutNode* self, mCommArborNode* child) {
    mCommArborNode_recompute(&self->base, child);
    if (!child || self->base.level == 0) return;
    const mTextLayoutNode* c = te_node(child);
    self->str_count += c->str_count;
    self->text_count += c->text_count;
    textlayout_inner(self)->height += textlayout_node_height(c);
    self->para_count += c->para_count;
    self->zero_count += textlayout_zero_candidate(c);
    if (c->width > self->width) self->width = c->width;
}

static int mTextLayoutNode_compareNode(mTextLayoutNode* self, void* searchInfo) {
    auto* info = static_cast<mTextLayoutNodeSearchInfo*>(searchInfo);
    if (!info) return -1;
    uint32_t s = info->str_count + (uint32_t)self->str_count;
    uint32_t t = info->text_count + (uint32_t)self->text_count;
    int64_t y = info->y_count + textlayout_node_height(self);
    switch (info->type) {
        case TLNST_STR_INDEX:
            if (s > info->key.str_index) return 1;
            break;
        case TLNST_TEXT_INDEX:
            if (t > info->key.text_index) return 1;
            break;
        default:
            if (y >= info->key.pos.y_find) return 1;
            break;
    }
    info->str_count = s;
    info->text_count = t;
    info->y_count = y;
    return 0;
}

// The widest child of an inner node (0 without children).
static int widest_child(const mTextLayoutNode* node) {
    int w = 0;
    for (const mCommArborNode* c = node->base.children; c; c = c->next)
        if (te_cast<const mTextLayoutNode>(c)->width > w) w = te_cast<const mTextLayoutNode>(c)->width;
    return w;
}

// Whether a leaf was a possible zero byte's line before the change `d` to
// its key (the key already holds the new values).
static int zero_candidate_before(const mTextLayoutNode* leaf, const mTextLayoutNodeDiff* d) {
    return leaf->str_count - d->strdiff == 1 && d->old_width == 0 && leaf->para_count - d->paradiff == 0 ? 1 : 0;
}

// The count of possible zero byte's lines is carried up by the changed leaf
// itself: a change record holds differences only, from which an inner node
// could not tell whether the leaf's whole key made it one before or after.
static void pass_zero_change(mTextLayoutNode* leaf, int delta) {
    if (delta == 0) return;
    for (mCommArborNode* up = leaf->base.parent; up; up = up->parent) te_node(up)->zero_count += delta;
}

static void apply_diff(mTextLayoutNode* self, const mTextLayoutNodeDiff* d) {
    self->text_count += d->textdiff;
    self->str_count += d->strdiff;
    textlayout_inner(self)->height += d->hdiff;
    self->para_count += d->paradiff;
    if (d->new_width > d->old_width) {
        if (d->new_width > self->width) self->width = d->new_width;
    } else if (d->new_width < d->old_width && d->old_width == self->width) {
        self->width = widest_child(self);
    }
}

// pdiff null: a leaf was added (its whole key is added above it);
// MARBOR_DIFF_REMOVE: a leaf is being removed (its whole key is taken away);
// otherwise a change record, applied by every inner node up to the root.
static void mTextLayoutNode_changeKey(mTextLayoutNode* self, void* pdiff, int deltaChild) {
    mTextLayoutNodeDiff local;
    mTextLayoutNodeDiff* d = static_cast<mTextLayoutNodeDiff*>(pdiff);
    bool leaf = self->base.level == 0;
    if (!pdiff) {
        local = {self->str_count, self->text_count, self->height, 0, self->width, self->para_count};
        d = &local;
        if (leaf) pass_zero_change(self, textlayout_zero_candidate(self));
    } else if (pdiff == MARBOR_DIFF_REMOVE) {
        local = {-self->str_count, -self->text_count, -self->height, self->width, 0, -self->para_count};
        d = &local;
        if (leaf) pass_zero_change(self, -textlayout_zero_candidate(self));
    } else if (!leaf) {
        apply_diff(self, d);
    } else {
        pass_zero_change(self, textlayout_zero_candidate(self) - zero_candidate_before(self, d));
    }
    mCommArborNode_changeKey(&self->base, d, deltaChild);
}

mObjectClass* mTextLayoutNodeClassConstructor(mObjectClass* table) {
    gmCommArborNodeClass.base.classConstructor(table);
    mTextLayoutNodeClass* t = te_table<mTextLayoutNodeClass>(table);
    t->base.base.super = te_table<mObjectClass>(&gmCommArborNodeClass);
    t->base.base.typeName = "mTextLayoutNode";
    t->base.base.objSize = sizeof(mTextLayoutNode);
    t->base.resetKey = TE_THUNK(mCommArborNode, mTextLayoutNode_resetKey);
    t->base.compareNode = TE_THUNK(mCommArborNode, mTextLayoutNode_compareNode);
    t->base.recompute = TE_THUNK(mCommArborNode, mTextLayoutNode_recompute);
    t->base.changeKey = TE_THUNK(mCommArborNode, mTextLayoutNode_changeKey);
    t->base.isNullKey = TE_THUNK(mCommArborNode, mTextLayoutNode_isNullKey);
    return table;
}

// The inner nodes' class: the node's key operations on the larger record.
mObjectClass* mTextLayoutInnerNodeClassConstructor(mObjectClass* table) {
    gmTextLayoutNodeClass.base.base.classConstructor(table);
    mTextLayoutInnerNodeClass* t = te_table<mTextLayoutInnerNodeClass>(table);
    t->base.base.base.super = te_table<mObjectClass>(&gmTextLayoutNodeClass);
    t->base.base.base.typeName = "mTextLayoutInnerNode";
    t->base.base.base.objSize = sizeof(mTextLayoutInnerNode);
    return table;
}

static_assert(std::is_standard_layout_v<mTextLayoutNode> &&
              offsetof(mTextLayoutNode, str_count) == sizeof(mCommArborNode));
static_assert(std::is_standard_layout_v<mTextLayoutInnerNode> && offsetof(mTextLayoutInnerNode, node) == 0);
